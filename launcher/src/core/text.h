// core/text.h — small rules on UTF-8 text that several modules share. Pure;
// any thread.
#pragma once

#include <string>
#include <string_view>

namespace qv {

// True for the code points with the Unicode White_Space property (the ASCII
// blanks and controls 9-13, U+0085, U+00A0, U+1680, U+2000-U+200A, U+2028,
// U+2029, U+202F, U+205F, U+3000).
bool is_unicode_space(char32_t c);

// True for the control characters: U+0000-U+001F, U+007F-U+009F.
bool is_control_character(char32_t c);

// The text without white space at either end. Bytes that are not valid UTF-8
// are never white space, so a broken sequence stays in the result.
std::string_view trim_unicode_space(std::string_view text);

// ASCII letters lower-cased and every other byte kept: for the words of
// protocols (schemes, header names, drive letters), which neither the
// locale nor Unicode's rules may change.
char ascii_lower(char c);
std::string ascii_lower(std::string_view text);

// True when `text` begins with `prefix`, ASCII letters compared without case.
bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view prefix);

// True for text that is empty or only white space.
bool is_blank(std::string_view text);

// True when the bytes are well-formed UTF-8 (no overlong forms, no encoded
// surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

}  // namespace qv
