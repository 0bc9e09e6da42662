/*
 * Expands the registry-style "%NAME%" references in a text by asking the lookup for each name. It
 * returns unknown references and unpaired "%" unchanged.
 */
#include "core/expand_variables.h"

namespace qv {

std::string expand_percent_variables(std::string_view text, const VariableLookup& lookup) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const std::size_t open = text.find('%');
    const std::size_t close = open == std::string_view::npos ? open : text.find('%', open + 1);
    // With no closing "%" left, the rest of the text is copied unchanged after the loop.
    if (close == std::string_view::npos) break;
    out.append(text.substr(0, open));
    const std::string_view name = text.substr(open + 1, close - open - 1);
    const auto value = name.empty() ? std::nullopt : lookup(name);
    if (value)
      out.append(*value);
    else
      out.append(text.substr(open, close - open + 1));
    // Scanning resumes after the closing "%". Example: "x%A%y%" with A=1 gives "x1y%", and a kept
    // unknown "%B%" never lends its closing "%" to a later reference.
    text.remove_prefix(close + 1);
  }
  out.append(text);
  return out;
}

}  // namespace qv
