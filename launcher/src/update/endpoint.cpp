/*
 * Walks the endpoint once from left to right. At each position it tries an opening mark, then a
 * known name, then a closing mark. If all three match, the whole placeholder is replaced by the
 * name's value; if not, the single character is copied. Unknown names, and marks with no closing,
 * therefore pass through unchanged.
 */
#include "update/endpoint.h"

#include <utility>

namespace qv::update {
namespace {

// Folds only ASCII A–Z, which is enough for the hex digits of the encoded braces.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The length of the opening or closing mark at `at` ("{{" or "%7B%7B"), 0 when none.
size_t mark_at(std::string_view s, size_t at, std::string_view plain, std::string_view encoded) {
  if (s.substr(at).starts_with(plain)) return plain.size();
  // Near the end, substr returns a shorter view, so the size check refuses a cut-off mark.
  if (equals_ignoring_case(s.substr(at, encoded.size()), encoded)) return encoded.size();
  return 0;
}

}  // namespace

std::string expand_endpoint(std::string_view endpoint, std::string_view current_version) {
  const std::pair<std::string_view, std::string_view> values[] = {
      {"current_version", current_version}, {"target", "windows"}, {"arch", "x86_64"}, {"bundle_type", "nsis"}};
  std::string out;
  size_t at = 0;
  while (at < endpoint.size()) {
    bool replaced = false;
    // Example: "a{{arch}}b" gives "ax86_64b", and so does "a%7b%7Barch%7D%7db". But in "{{archx}}"
    // the name matches and no closing follows, so '{' is copied and the scan moves one character
    // on.
    if (const size_t open = mark_at(endpoint, at, "{{", "%7B%7B")) {
      for (const auto& [name, value] : values) {
        const size_t after_name = at + open + name.size();
        if (endpoint.substr(at + open, name.size()) != name) continue;
        if (const size_t close = mark_at(endpoint, after_name, "}}", "%7D%7D")) {
          out += value;
          at = after_name + close;
          replaced = true;
          break;
        }
      }
    }
    // No placeholder starts here: copy one character, so each pass moves forward.
    if (!replaced) out += endpoint[at++];
  }
  return out;
}

}  // namespace qv::update
