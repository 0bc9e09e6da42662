/*
 * Decodes UTF-8 into scalar values, with U+FFFD for each maximal invalid subpart, and encodes them
 * back; valid_utf8 runs the two in turn. lower_case decodes non-ASCII text and maps each value:
 * first the sigma rule, then the multi-value special table, then the single-value table. It then
 * encodes the result.
 */
#include "core/utf8.h"

#include <algorithm>

#include "core/text.h"
#include "core/unicode_tables.h"

namespace qv {
namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

bool in_ranges(const unicode::CodeRange* table, std::size_t count, char32_t c) {
  const auto* end = table + count;
  // upper_bound finds the first range that starts above c, so only the range before it can hold c.
  // This relies on the ranges not overlapping.
  const auto* it = std::upper_bound(table, end, c, [](char32_t v, const unicode::CodeRange& r) { return v < r.first; });
  return it != table && c <= (it - 1)->last;
}

bool is_cased(char32_t c) { return in_ranges(unicode::CASED, unicode::CASED_COUNT, c); }
bool is_case_ignorable(char32_t c) { return in_ranges(unicode::CASE_IGNORABLE, unicode::CASE_IGNORABLE_COUNT, c); }

// A capital sigma is final when a cased letter comes before it and none after
// it, looking through case-ignorable characters on both sides.
bool is_final_sigma(const std::u32string& text, std::size_t at) {
  bool cased_before = false;
  // Walks back over case-ignorable values; the first other value must be cased. In "ΟΔΟΣ" the Σ
  // has a cased letter before it and nothing after, so it becomes ς, while a lone "Σ" becomes σ.
  for (std::size_t i = at; i > 0;) {
    const char32_t c = text[--i];
    if (is_case_ignorable(c)) continue;
    cased_before = is_cased(c);
    break;
  }
  if (!cased_before) return false;
  for (std::size_t i = at + 1; i < text.size(); ++i) {
    const char32_t c = text[i];
    if (is_case_ignorable(c)) continue;
    return !is_cased(c);
  }
  return true;
}

const unicode::SpecialMapping* find_special(char32_t c) {
  for (std::size_t i = 0; i < unicode::LOWER_SPECIAL_COUNT; ++i)
    if (unicode::LOWER_SPECIAL[i].from == c) return &unicode::LOWER_SPECIAL[i];
  return nullptr;
}

char32_t simple_lower(char32_t c) {
  const auto* end = unicode::LOWER_SINGLE + unicode::LOWER_SINGLE_COUNT;
  const auto* it = std::lower_bound(unicode::LOWER_SINGLE, end, c,
                                    [](const unicode::CodeMapping& m, char32_t v) { return m.from < v; });
  return it != end && it->from == c ? it->to : c;
}

}  // namespace

std::u32string decode_utf8(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  size_t i = 0;
  const size_t n = bytes.size();
  auto byte = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
  while (i < n) {
    const unsigned char b = byte(i);
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    size_t need = 0;
    char32_t c = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    // C0, C1 and F5 to FF never start a valid sequence, so each of them, like a stray continuation
    // byte, becomes one U+FFFD for one byte. The E0 and F0 limits on the second byte refuse
    // overlong forms, and the F4 limit keeps values at or below U+10FFFF.
    if (b >= 0xC2 && b <= 0xDF) {
      need = 1;
      c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2;
      c = b & 0x0F;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3;
      c = b & 0x07;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      out.push_back(REPLACEMENT);
      ++i;
      continue;
    }
    size_t k = 1;
    for (; k <= need; ++k) {
      if (i + k >= n) break;
      const unsigned char t = byte(i + k);
      if (k == 1 ? (t < lo || t > hi) : (t < 0x80 || t > 0xBF)) break;
      c = (c << 6) | (t & 0x3F);
    }
    if (k <= need) {
      // The maximal subpart so far is one replacement; the byte that broke
      // the sequence starts afresh.
      out.push_back(REPLACEMENT);
      // For E2 82 41 the loop breaks at k = 2: E2 82 become one U+FFFD and "A" is read next. A
      // sequence cut off by the end of the input uses up the remaining bytes in the same way.
      i += k;
      continue;
    }
    out.push_back(c);
    i += need + 1;
  }
  return out;
}

std::string encode_utf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    // Values that are out of range or are surrogates are written as the three bytes of U+FFFD.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = REPLACEMENT;
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::string valid_utf8(std::string_view bytes) { return encode_utf8(decode_utf8(bytes)); }

std::string lower_case(std::string_view text) {
  // Paths and names are nearly always plain ASCII, which needs no decoding
  // (the process list lower-cases hundreds of paths at each refresh).
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    // Every byte is below 0x80 here, so it is already valid UTF-8 and only A to Z change.
    return ascii_lower(text);
  }
  const std::u32string chars = decode_utf8(text);
  std::u32string out;
  out.reserve(chars.size());
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const char32_t c = chars[i];
    if (c < 0x80) {
      out.push_back(c >= U'A' && c <= U'Z' ? c + 32 : c);
    } else if (c == 0x3A3) {
      out.push_back(is_final_sigma(chars, i) ? 0x3C2 : 0x3C3);
    } else if (const auto* special = find_special(c)) {
      // A special mapping can give up to three values, so out may become longer than chars.
      out.append(special->to, special->length);
    } else {
      out.push_back(simple_lower(c));
    }
  }
  return encode_utf8(out);
}

}  // namespace qv
