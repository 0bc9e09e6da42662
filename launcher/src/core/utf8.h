// core/utf8.h — UTF-8 text as outside data brings it: decoding with
// replacement, lower-casing. Pure; any thread. (White space: core/text.h.)
#pragma once

#include <string>
#include <string_view>

namespace qv {

// The scalar values of `bytes`; each invalid UTF-8 sequence (its maximal
// subpart) becomes U+FFFD, so no byte is lost silently and none survives bad.
std::u32string decode_utf8(std::string_view bytes);
std::string encode_utf8(std::u32string_view text);

// `bytes` with every invalid sequence replaced by U+FFFD.
std::string valid_utf8(std::string_view bytes);

// Full Unicode lower-casing by the tables compiled in (never the C
// locale, so every platform answers the same): U+0130 becomes two scalar
// values, a capital sigma ending a word becomes the final form.
std::string lower_case(std::string_view text);

}  // namespace qv
