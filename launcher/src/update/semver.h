// update/semver.h — semantic versions as the launcher's updater reads,
// orders and prints them. Pure; any thread.
//
// A version is major.minor.patch with an optional "-" pre-release and "+"
// build part (strict: numbers without leading zeros, identifiers of ASCII
// letters, digits and "-", none empty). Leading "v" characters are dropped
// before reading, since the maker's release process writes "v1.0.17".
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::update {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre;    // pre-release identifiers, in order
  std::vector<std::string> build;  // build identifiers, in order

  bool operator==(const SemVer&) const = default;
};

// The text without its leading "v" characters ("vv1.2.3" gives "1.2.3").
std::string_view without_leading_v(std::string_view text);

// Reads a version after dropping leading "v" characters; nothing when the
// rest is not exactly one strict semantic version.
std::optional<SemVer> parse_semver(std::string_view text);

// The version printed back: "1.0.17", "2.0.0-rc.1+b7".
std::string to_text(const SemVer& version);

// The updater's order. Major, minor, patch numerically; then the
// pre-release part by the usual rule (none ranks above any; identifiers in
// turn, numeric ones by value and below alphanumeric ones, those by ASCII
// order; a longer list above its own prefix). Only when all that is equal do
// the build parts decide, as a last tie-break, so the order is total and
// agrees with ==: no build part ranks below any, then identifiers in turn as
// for pre-releases, two numeric identifiers of equal value by their length
// ("7" below "007").
std::strong_ordering compare(const SemVer& a, const SemVer& b);

}  // namespace qv::update
