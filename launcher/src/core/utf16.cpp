/*
 * Converts between UTF-16 and UTF-8 by way of scalar values. UTF-16 units are paired into code
 * points and encoded by encode_utf8; UTF-8 is decoded by decode_utf8 and split back into units.
 * The LE variants add the byte order on top.
 */
#include "core/utf16.h"

#include "core/text.h"
#include "core/utf8.h"

namespace qv {

std::string utf8_from_utf16(std::u16string_view units) {
  std::u32string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char32_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size()) {
      const char32_t low = units[i + 1];
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        out.push_back(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    out.push_back(u >= 0xD800 && u <= 0xDFFF ? 0xFFFD : u);
  }
  return encode_utf8(out);
}

std::u16string utf16_from_utf8(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (const char32_t c : decode_utf8(text)) {
    if (c < 0x10000) {
      out.push_back(static_cast<char16_t>(c));
    } else {
      // The reverse: U+1F600 is 0xF600 past 0x10000, which splits into the units D83D and DE00.
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    }
  }
  return out;
}

std::string utf8_from_utf16le(std::string_view bytes) {
  std::u16string units(bytes.size() / 2, u'\0');  // an odd last byte is dropped
  for (std::size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  return utf8_from_utf16(units);
}

std::optional<std::string> utf16le_from_utf8(std::string_view text) {
  // The check comes first, so no U+FFFD is ever written; empty text gives an empty string, not
  // nothing.
  if (!is_valid_utf8(text)) return std::nullopt;
  std::string out;
  for (const char16_t u : utf16_from_utf8(text)) {
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
  }
  return out;
}

}  // namespace qv
