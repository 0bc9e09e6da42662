// core/expand_variables.h — "%NAME%" references in a text replaced by
// variables' values, as Windows expands the registry's expandable strings.
// Pure; any thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// The value of a variable, nothing when it is not set.
using VariableLookup = std::function<std::optional<std::string>(std::string_view name)>;

// Each "%NAME%" whose name `lookup` knows becomes its value (an empty value
// too); one it does not know, "%%" among them, stays as written and the scan
// goes on after its closing "%"; a "%" without a partner stays. Values are
// not expanded again.
std::string expand_percent_variables(std::string_view text, const VariableLookup& lookup);

}  // namespace qv
