// files/names.h — the names under which pictures are saved. Pure; any thread.
//
// Outside text (a game's display name, a picture's name and address) becomes
// one file-name component that the system takes as an ordinary file: no
// separator, no character Windows refuses (core/file_name.h), no device name,
// within the system's length limit (`limit`, the build's own unless a test
// gives another) with room for the " (k)" of a taken name and the
// extension, and the same name when formed again from a formed one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/file_name.h"

namespace qv {

// The longest " (k)" a taken name gets, for k up to the largest unsigned.
inline constexpr std::size_t MOST_NUMBER_UNITS = 3 + 10;
// The longest extension kept: none of a picture's comes near it.
inline constexpr std::size_t MOST_EXTENSION_UNITS = 16;

// Characters Windows refuses become "_"; then white space and "." are
// trimmed from both ends; at most the first 120 scalar values are kept, and
// fewer when more would pass `limit`; an empty result is "image". A result
// that Windows reads as a device gets "_" after its device part ("nul.x"
// becomes "nul_.x", "LPT1." becomes "LPT1_"), within the limits too.
// Invalid UTF-8 is read as U+FFFD.
std::string sanitize_file_name(std::string_view s, NameLimit limit = SYSTEM_NAME_LIMIT);

// The saved file's extension, taken from a picture address: the text up to
// its first "?", its last path component ("/" and "\" both separate; empty
// and "." components skipped), the text after its last "." (none when there
// is no "." or nothing before it), lower-cased. "jpg" when there is none.
// Characters Windows refuses become "_", as in a name, and only the first
// MOST_EXTENSION_UNITS units of `limit`'s measure are kept.
std::string picture_extension(std::string_view url, NameLimit limit = SYSTEM_NAME_LIMIT);

// The saved file's stem for the extension `ext` (from picture_extension),
// taken from a picture's name: the last path component without the text from
// its last "." on (whole when it has no "." or nothing before it), through
// sanitize_file_name with what `limit` leaves beside " (k)", "." and `ext`;
// "image" when the name has no last component (empty, ending in "..", a bare
// drive such as "C:").
std::string picture_stem(std::string_view name, std::string_view ext, NameLimit limit = SYSTEM_NAME_LIMIT);

// "<stem>.<ext>" for the first choice (k = 1), "<stem> (<k>).<ext>" after.
std::string numbered_file_name(std::string_view stem, std::string_view ext, unsigned k);

}  // namespace qv
