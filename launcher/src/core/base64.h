// core/base64.h — base64 in the standard alphabet (padded) and the URL-safe
// one (without "="). Pure; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv {

std::string encode_base64(std::string_view bytes);          // standard, "=" padded
std::string encode_base64_url_nopad(std::string_view bytes);  // "-" and "_", no "="

// Strict decoding of the standard alphabet: the trailing "=" are required
// where the length calls for them, non-zero left-over bits and any other
// byte (white space and every byte from 0x80 on included) are refused.
// Nothing when refused.
std::optional<std::string> decode_base64(std::string_view text);

}  // namespace qv
