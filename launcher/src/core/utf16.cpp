#include "core/utf16.h"

#include "core/text.h"
#include "core/utf8.h"

namespace qv {
namespace {

bool is_surrogate(char32_t u) { return u >= 0xD800 && u <= 0xDFFF; }

}  // namespace

std::string utf8_from_utf16le(std::string_view bytes) {
  std::u32string out;
  const std::size_t units = bytes.size() / 2;  // an odd last byte is dropped
  const auto unit = [&](std::size_t i) -> char32_t {
    return static_cast<unsigned char>(bytes[2 * i]) |
           (static_cast<char32_t>(static_cast<unsigned char>(bytes[2 * i + 1])) << 8);
  };
  for (std::size_t i = 0; i < units; ++i) {
    const char32_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
      const char32_t low = unit(i + 1);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        out.push_back(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    out.push_back(is_surrogate(u) ? 0xFFFD : u);
  }
  return encode_utf8(out);
}

std::optional<std::string> utf16le_from_utf8(std::string_view text) {
  if (!is_valid_utf8(text)) return std::nullopt;
  std::string out;
  const auto put = [&](char32_t u) {
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
  };
  for (const char32_t c : decode_utf8(text)) {
    if (c < 0x10000) {
      put(c);
    } else {
      put(0xD800 + ((c - 0x10000) >> 10));
      put(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  return out;
}

}  // namespace qv
