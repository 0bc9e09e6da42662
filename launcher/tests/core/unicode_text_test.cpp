/*
 * Checks the text helpers that decode UTF-16LE bytes to UTF-8, encode back, lower-case by full
 * Unicode mappings and trim Unicode white space. Decoding and lower-casing repair bad input with a
 * replacement character, while encoding refuses it.
 */
#include "core/text.h"
#include "core/utf16.h"
#include "core/utf8.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// Each value is narrowed to char, so cases can hold NUL and bytes above 127.
std::string bytes(std::initializer_list<int> list) {
  std::string out;
  for (int b : list) out.push_back(static_cast<char>(b));
  return out;
}

// A trailing odd byte is dropped, and each unpaired surrogate gives one replacement. In "two highs
// then low" only the first high is lone, because the second pairs with the low. The NUL case uses
// the two-argument constructor, since a literal would end at the zero.
TEST(UnicodeText, Utf16DecodingDropsAnOddByteAndReplacesUnpairedSurrogates) {
  struct Case {
    const char* name;
    std::string in;
    std::string want;
  } cases[] = {
      {"plain", bytes({'A', 0, 'b', 0}), "Ab"},
      {"odd last byte ignored", bytes({'A', 0, 'b'}), "A"},
      {"Thai", bytes({0x40, 0x0E}), "\xE0\xB9\x80"},
      {"pair", bytes({0x3D, 0xD8, 0x00, 0xDE}), "\xF0\x9F\x98\x80"},
      {"lone high", bytes({0x3D, 0xD8, 'x', 0}), "\xEF\xBF\xBDx"},
      {"lone high at end", bytes({'x', 0, 0x3D, 0xD8}), "x\xEF\xBF\xBD"},
      {"lone low", bytes({0x00, 0xDE, 'y', 0}), "\xEF\xBF\xBDy"},
      {"two highs then low", bytes({0x3D, 0xD8, 0x3D, 0xD8, 0x00, 0xDE}), "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
      {"NUL kept", bytes({'a', 0, 0, 0}), std::string("a\0", 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utf8_from_utf16le(c.in), c.want);
  }
}

TEST(UnicodeText, Utf16EncodingRoundTripsAndRefusesInvalidUtf8) {
  for (const std::string text : {"", "Demo", "เกม", "\xF0\x9F\x98\x80 x"}) {
    SCOPED_TRACE(text);
    const auto encoded = utf16le_from_utf8(text);
    ASSERT_TRUE(encoded);
    EXPECT_EQ(utf8_from_utf16le(*encoded), text);
  }
  // Bad UTF-8 yields an empty result, not a repaired one.
  EXPECT_FALSE(utf16le_from_utf8("\xC0\xAF"));        // overlong
  EXPECT_FALSE(utf16le_from_utf8("\xED\xA0\x80"));    // encoded surrogate
  EXPECT_FALSE(utf16le_from_utf8("\xE0\xB9"));        // cut short
}

// One capital may become two scalar values, and capital sigma takes its final form only after a
// letter at the end of a word.
TEST(UnicodeText, LowerCasingFollowsTheUnicodeTables) {
  struct Case {
    const char* name;
    std::string in;
    std::string want;
  } cases[] = {
      {"ASCII", "C:\\GAMES\\Demo.EXE", "c:\\games\\demo.exe"},
      {"Latin-1", "\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"},                     // ÉTÉ
      {"Cyrillic", "\xD0\x98\xD0\x93\xD0\xA0\xD0\x90", "\xD0\xB8\xD0\xB3\xD1\x80\xD0\xB0"},  // ИГРА
      {"dotted capital I becomes two", "\xC4\xB0", "i\xCC\x87"},
      {"Kelvin sign", "\xE2\x84\xAA", "k"},
      {"Deseret beyond the BMP", "\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},
      {"final sigma", "\xCE\x9F\xCE\xA3", "\xCE\xBF\xCF\x82"},                  // ΟΣ → ος
      {"inner sigma", "\xCE\xA3\xCE\x9F", "\xCF\x83\xCE\xBF"},                  // ΣΟ → σο
      {"lone sigma", "\xCE\xA3", "\xCF\x83"},
      {"Thai unchanged", "เกม", "เกม"},
      {"invalid byte", "A\xFF", "a\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lower_case(c.in), c.want);
  }
}

// Only Unicode white space is trimmed, and only at the ends, so a zero-width space stays and a
// lone NUL is not blank.
TEST(UnicodeText, TrimsUnicodeWhiteSpaceOnly) {
  struct Case {
    const char* name;
    std::string in;
    std::string want;
  } cases[] = {
      {"ASCII blanks", " \t a b \r\n", "a b"},
      {"no-break and ideographic spaces", "\xC2\xA0x\xE3\x80\x80", "x"},
      {"next line", "\xC2\x85x", "x"},
      {"zero width space is not white space", "\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},
      {"all blank", " \xE2\x80\x83 ", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(trim_unicode_space(c.in), c.want);
  }
  EXPECT_TRUE(is_blank(""));
  EXPECT_TRUE(is_blank("\xE2\x80\xA8"));
  EXPECT_FALSE(is_blank(std::string("\0", 1)));
}

}  // namespace
}  // namespace qv
