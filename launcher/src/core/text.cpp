/*
 * Validates and trims UTF-8 without allocating. decode_at reads one well-formed sequence forward,
 * and decode_before finds the sequence that ends at a given offset. With these, trim_unicode_space
 * strips white space from both ends and stops at the first byte that is not space or is not valid.
 * The other functions are byte-wise ASCII helpers.
 */
#include "core/text.h"

#include <cstddef>
#include <optional>

namespace qv {
namespace {

struct Decoded {
  char32_t code_point;
  std::size_t length;
};

// The code point starting at `at`, or nothing when the bytes there are not
// one well-formed UTF-8 sequence.
std::optional<Decoded> decode_at(std::string_view s, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  // s[at] is read unchecked; every caller passes an `at` below s.size().
  const unsigned char lead = byte(at);
  if (lead < 0x80) return Decoded{lead, 1};
  std::size_t length;
  char32_t cp;
  char32_t min;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, cp = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, cp = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, cp = lead & 0x07, min = 0x10000;
  } else {
    return std::nullopt;
  }
  if (at + length > s.size()) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (byte(at + i) & 0x3F);
  }
  // The minimum refuses overlong forms: C0 80 would decode to 0, which is below 0x80. Surrogates
  // and values past U+10FFFF are refused too.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  return Decoded{cp, length};
}

// Start of the code point that ends just before `end`, if the bytes there
// form one.
std::optional<Decoded> decode_before(std::string_view s, std::size_t end) {
  for (std::size_t length = 1; length <= 4 && length <= end; ++length) {
    const std::size_t at = end - length;
    // Continuation bytes are stepped over. The first lead byte found decides the result and must
    // decode to a sequence that ends exactly at `end`: for "é" (C3 A9) with end 2, A9 is skipped
    // and C3 decodes with length 2.
    if ((static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) continue;
    auto d = decode_at(s, at);
    if (d && d->length == length) return d;
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

bool is_control_character(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

std::string_view trim_unicode_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    auto d = decode_at(text, begin);
    if (!d || !is_unicode_space(d->code_point)) break;
    begin += d->length;
  }
  std::size_t end = text.size();
  // end > begin keeps the two scans from crossing, so text that is all space yields an empty view.
  while (end > begin) {
    auto d = decode_before(text, end);
    if (!d || !is_unicode_space(d->code_point)) break;
    end -= d->length;
  }
  return text.substr(begin, end - begin);
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (ascii_lower(text[i]) != ascii_lower(prefix[i])) return false;
  return true;
}

bool is_blank(std::string_view text) { return trim_unicode_space(text).empty(); }

// An empty string counts as valid.
bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    auto d = decode_at(bytes, at);
    if (!d) return false;
    at += d->length;
  }
  return true;
}

}  // namespace qv
