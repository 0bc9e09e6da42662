/*
 * Applies Windows' file-name rules to one component: refused characters, device names and name
 * lengths. Each check works on decoded code points; the UTF-8 overloads first decode and then call
 * the code-point versions. Lengths are counted in the chosen system's units, so a cut made with
 * `characters_within` never splits a character.
 */
#include "core/file_name.h"

#include <algorithm>
#include <string>

#include "core/text.h"
#include "core/utf8.h"

namespace qv {
namespace {

// ASCII only: device words match letters in any case, but no other character folds into them.
char32_t ascii_upper(char32_t c) { return c >= U'a' && c <= U'z' ? c - U'a' + U'A' : c; }

bool is_device_word(std::u32string_view word) {
  std::u32string upper;
  for (const char32_t c : word) upper += ascii_upper(c);
  if (upper == U"CON" || upper == U"PRN" || upper == U"AUX" || upper == U"NUL") return true;
  // Only a four-character word can be COM or LPT with a number; "COM0" fails the digit test below.
  if (upper.size() != 4 || (upper.substr(0, 3) != U"COM" && upper.substr(0, 3) != U"LPT")) return false;
  const char32_t n = upper[3];
  // Besides 1-9, the superscripts ¹ ² ³ also count as device numbers.
  return (n >= U'1' && n <= U'9') || n == U'\u00B9' || n == U'\u00B2' || n == U'\u00B3';
}

std::size_t units_of(char32_t c, NameMeasure measure) {
  // A code point above U+FFFF needs a UTF-16 surrogate pair, so it counts as two units; UTF-8
  // counts 1 to 4 bytes.
  if (measure == NameMeasure::utf16_units) return c > 0xFFFF ? 2 : 1;
  return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

}  // namespace

bool is_refused_in_file_name(char32_t c) {
  switch (c) {
    case U'<': case U'>': case U':': case U'"': case U'/': case U'\\': case U'|': case U'?': case U'*':
      return true;
    default:
      return is_control_character(c);
  }
}

std::optional<std::size_t> windows_device_name_length(std::u32string_view part) {
  // Windows opens the device whatever follows the first "." (or a ":") and
  // whatever blanks stand before it: "nul.jpg" writes into nothing.
  std::size_t end = std::min(part.find_first_of(U".:"), part.size());
  while (end > 0 && part[end - 1] == U' ') --end;
  // Example: "COM1 .png" stops at the ".", trims the blank to "COM1", and returns 4.
  if (!is_device_word(part.substr(0, end))) return std::nullopt;
  return end;
}

bool is_windows_device_name(std::string_view part) {
  return windows_device_name_length(decode_utf8(part)).has_value();
}

std::size_t name_length(std::u32string_view text, NameMeasure measure) {
  std::size_t length = 0;
  for (const char32_t c : text) length += units_of(c, measure);
  return length;
}

std::size_t name_length(std::string_view text, NameMeasure measure) { return name_length(decode_utf8(text), measure); }

std::size_t characters_within(std::u32string_view text, NameMeasure measure, std::size_t most) {
  std::size_t used = 0, count = 0;
  for (const char32_t c : text) {
    used += units_of(c, measure);
    // Example: "ab😀" in UTF-16 with most 3 gives 2: the emoji would bring the count to 4.
    if (used > most) break;
    ++count;
  }
  return count;
}

}  // namespace qv
