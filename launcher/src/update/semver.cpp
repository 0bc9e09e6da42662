/*
 * Parses, prints and orders semantic versions. parse_semver drops leading "v" characters, cuts off
 * the "+" build part, then the "-" pre-release part, and reads exactly three dot-separated
 * numbers. compare checks major, minor and patch, then the pre-release part, then the build part.
 * Both identifier lists go through compare_identifiers. to_text rebuilds the text from the fields.
 */
#include "update/semver.h"

#include <algorithm>
#include <charconv>

namespace qv::update {
namespace {

bool is_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

bool has_leading_zero(std::string_view digits) { return digits.size() > 1 && digits[0] == '0'; }

// Rejects an empty string, any non-digit and a leading zero ("0" passes, "00" does not).
// from_chars also fails on a value above the uint64 range, so an over-long number gives nothing
// rather than wrapping.
std::optional<std::uint64_t> read_number(std::string_view s) {
  if (!is_digits(s) || has_leading_zero(s)) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (error != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// Keeps empty pieces: "1..2" gives "1", "", "2", and "" gives one empty piece. The callers' checks
// then reject those pieces.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = s.find(sep, start);
    parts.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

// True for the pre-release part, so "rc.01" is rejected there. Build parts keep "01", which is why
// compare_numeric needs its length tie-break.
std::optional<std::vector<std::string>> read_identifiers(std::string_view s, bool numeric_without_zeros) {
  std::vector<std::string> out;
  for (std::string_view id : split(s, '.')) {
    if (!is_identifier(id)) return std::nullopt;
    if (numeric_without_zeros && is_digits(id) && has_leading_zero(id)) return std::nullopt;
    out.emplace_back(id);
  }
  return out;
}

// Numeric identifiers by value: a shorter digit string (once leading zeros
// are gone) is the smaller number, without any overflow.
std::strong_ordering compare_numeric(std::string_view a, std::string_view b) {
  // An all-zero string trims to empty. So "0" and "000" compare equal by value and fall through to
  // the raw-length rule.
  const auto trim = [](std::string_view s) {
    const size_t first = s.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view{} : s.substr(first);
  };
  const std::string_view ta = trim(a), tb = trim(b);
  // After trimming, more digits means a bigger number: "10" against "9" is 2 digits against 1, so
  // greater.
  if (ta.size() != tb.size()) return ta.size() <=> tb.size();
  if (const auto by_value = ta.compare(tb) <=> 0; by_value != 0) return by_value;
  return a.size() <=> b.size();  // "7" below "007": equal value, still different versions
}

std::strong_ordering compare_identifiers(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // A numeric identifier ranks below an alphanumeric one, and two alphanumeric ones compare by
    // ASCII bytes.
    const bool na = is_digits(a[i]), nb = is_digits(b[i]);
    std::strong_ordering c = std::strong_ordering::equal;
    if (na && nb) c = compare_numeric(a[i], b[i]);
    else if (na != nb) c = na ? std::strong_ordering::less : std::strong_ordering::greater;
    else c = a[i].compare(b[i]) <=> 0;
    if (c != 0) return c;
  }
  // When every shared identifier is equal, the longer list ranks above: "rc.1" above "rc".
  return a.size() <=> b.size();
}

void append_identifiers(std::string& out, char lead, const std::vector<std::string>& ids) {
  for (size_t i = 0; i < ids.size(); ++i) {
    // The lead character goes only before the first identifier, and an empty list appends nothing.
    out += i == 0 ? lead : '.';
    out += ids[i];
  }
}

}  // namespace

// An all-"v" input gives an empty view, which parse_semver then rejects.
std::string_view without_leading_v(std::string_view text) {
  const size_t first = text.find_first_not_of('v');
  return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

std::optional<SemVer> parse_semver(std::string_view text) {
  std::string_view rest = without_leading_v(text);
  SemVer v;
  // The "+" is cut first so that a "-" inside the build part ("1.0.0+b-2") is not taken as the
  // start of a pre-release.
  if (const size_t plus = rest.find('+'); plus != std::string_view::npos) {
    auto build = read_identifiers(rest.substr(plus + 1), false);
    if (!build) return std::nullopt;
    v.build = std::move(*build);
    rest = rest.substr(0, plus);
  }
  // Only the first remaining dash splits the text, so "1.0.0-rc-1" gives the pre-release ["rc-1"].
  if (const size_t dash = rest.find('-'); dash != std::string_view::npos) {
    auto pre = read_identifiers(rest.substr(dash + 1), true);
    if (!pre) return std::nullopt;
    v.pre = std::move(*pre);
    rest = rest.substr(0, dash);
  }
  const auto numbers = split(rest, '.');
  if (numbers.size() != 3) return std::nullopt;
  const auto major = read_number(numbers[0]), minor = read_number(numbers[1]), patch = read_number(numbers[2]);
  if (!major || !minor || !patch) return std::nullopt;
  v.major = *major;
  v.minor = *minor;
  v.patch = *patch;
  return v;
}

std::string to_text(const SemVer& version) {
  std::string out = std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
                    std::to_string(version.patch);
  append_identifiers(out, '-', version.pre);
  append_identifiers(out, '+', version.build);
  return out;
}

std::strong_ordering compare(const SemVer& a, const SemVer& b) {
  if (const auto c = a.major <=> b.major; c != 0) return c;
  if (const auto c = a.minor <=> b.minor; c != 0) return c;
  if (const auto c = a.patch <=> b.patch; c != 0) return c;
  // A version with no pre-release ranks above one that has one: 1.0.0 is above 1.0.0-rc.1.
  if (a.pre.empty() != b.pre.empty()) return a.pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  if (const auto c = compare_identifiers(a.pre, b.pre); c != 0) return c;
  // No build part ranks below any: an empty list is a prefix of every list.
  return compare_identifiers(a.build, b.build);
}

}  // namespace qv::update
