// files/names.h — the names under which pictures are saved. Pure; any thread.
//
// Outside text (a game's display name, a picture's name and address) becomes
// one file-name component that Windows would accept and that never holds a
// separator, a control character, NUL or ":", nor names a device.
#pragma once

#include <string>
#include <string_view>

namespace qv {

// The nine characters < > : " / \ | ? * and every control character
// (U+0000-U+001F, U+007F-U+009F) become "_"; then white space and then "."
// are trimmed from both ends; the first 120 scalar values are kept; an empty
// result is "image". A result that Windows reads as a device (CON, PRN, AUX,
// NUL, COM1-9, LPT1-9 and COM/LPT with a superscript 1-3, in any letter
// case, alone or before a "." or blanks) gets "_" after that part: "nul.x"
// becomes "nul_.x", "LPT1." becomes "LPT1_". Invalid UTF-8 is read as U+FFFD.
std::string sanitize_file_name(std::string_view s);

// The saved file's extension, taken from a picture address: the text up to
// its first "?", its last path component ("/" and "\" both separate; empty
// and "." components skipped), the text after its last "." (none when there
// is no "." or nothing before it), lower-cased. "jpg" when there is none.
// Control characters and ":" become "_" so that none reaches a file name.
std::string picture_extension(std::string_view url);

// The saved file's stem, taken from a picture's name: the last path
// component without the text from its last "." on (whole when it has no "."
// or nothing before it), through sanitize_file_name; "image" when the name
// has no last component (empty, ending in "..", a bare drive such as "C:").
std::string picture_stem(std::string_view name);

// "<stem>.<ext>" for the first choice (k = 1), "<stem> (<k>).<ext>" after.
std::string numbered_file_name(std::string_view stem, std::string_view ext, unsigned k);

}  // namespace qv
