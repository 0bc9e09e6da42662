// platform/temporary_name.h — the name of the temporary file that
// replace_file_atomically writes beside its target before the rename:
// "." + name + "." + 16 lower-case hex digits + ".tmp". One rule for making
// the name and for knowing it again, in the system's own characters (narrow
// on Linux, UTF-16 on Windows). Pure; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qv::platform {

// Random bytes behind the hex digits of a temporary name.
inline constexpr std::size_t TEMPORARY_NAME_RANDOM_BYTES = 8;

template <class Char>
std::basic_string<Char> temporary_name(std::basic_string_view<Char> name, std::basic_string_view<Char> hex) {
  std::basic_string<Char> out(1, Char('.'));
  out.append(name);
  out.push_back(Char('.'));
  out.append(hex);
  for (const char c : std::string_view(".tmp")) out.push_back(Char(c));
  return out;
}

// True when `candidate` is a temporary name of `name` by the rule above.
template <class Char>
bool is_temporary_name(std::basic_string_view<Char> candidate, std::basic_string_view<Char> name) {
  constexpr std::size_t digits = 2 * TEMPORARY_NAME_RANDOM_BYTES;
  constexpr std::string_view tail = ".tmp";
  if (candidate.size() != 1 + name.size() + 1 + digits + tail.size()) return false;
  if (candidate[0] != Char('.') || candidate.substr(1, name.size()) != name) return false;
  std::size_t at = 1 + name.size();
  if (candidate[at++] != Char('.')) return false;
  for (std::size_t i = 0; i < digits; ++i, ++at) {
    const Char c = candidate[at];
    if (!((c >= Char('0') && c <= Char('9')) || (c >= Char('a') && c <= Char('f')))) return false;
  }
  for (const char c : tail)
    if (candidate[at++] != Char(c)) return false;
  return true;
}

}  // namespace qv::platform
