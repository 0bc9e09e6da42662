#include "core/text.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base64.h"

namespace qv {

using namespace std::literals;

TEST(Text, TrimDropsUnicodeWhiteSpaceOnlyAtTheEnds) {
  const struct {
    std::string in, want;
  } cases[] = {
      {"  a b \n", "a b"},
      {"\t\r\n\v\f", ""},
      {"\u3000\u00a0x\u2028\u0085", "x"},  // ideographic, no-break, line separator, NEL
      {"\u200bx", "\u200bx"},              // zero-width space is not White_Space
      {"x\xa0", "x\xa0"},                  // a lone continuation byte is not U+00A0
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(trim_unicode_space(c.in), c.want);
  }
}

TEST(Text, Utf8RefusesMalformedSequences) {
  const struct {
    std::string in;
    bool ok;
  } cases[] = {
      {"plain", true},          {"t\xc3\xbcr", true},      {"\xf0\x9f\x8e\xae", true},
      {"\xc3", false},          {"\xc0\xaf", false},        {"\xed\xa0\x80", false},
      {"\xf4\x90\x80\x80", false}, {"\xff", false},         {"\x80", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(is_valid_utf8(c.in), c.ok);
  }
}

TEST(Text, AsciiLowerCasingLeavesEveryOtherByte) {
  // A single-byte locale would lower-case the bytes of "É" or "Ü" as letters
  // of its own, breaking the UTF-8 they belong to.
  EXPECT_EQ(ascii_lower("HTTPS://Café.ÉXAMPLE/Ü"), "https://café.Éxample/Ü");
  EXPECT_EQ(ascii_lower(std::string("A\0Z@[`{", 8)), std::string("a\0z@[`{", 8));
  const struct {
    const char* text;
    const char* prefix;
    bool starts;
  } cases[] = {
      {"HTTPS://x", "https://", true}, {"hTtPs://", "https://", true}, {"https:/", "https://", false},
      {"http://x", "https://", false}, {"\xc3\x89x", "\xc3\xa9", false}, {"", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(starts_with_ignoring_ascii_case(c.text, c.prefix), c.starts);
  }
}

TEST(Base64, StrictStandardDecoding) {
  const struct {
    std::string in;
    std::optional<std::string> want;
  } cases[] = {
      {"", ""},
      {"YQ==", "a"},
      {"YWI=", "ab"},
      {"YWJj", "abc"},
      {"+/8=", "\xfb\xff"},
      {"YQ", std::nullopt},     // padding required
      {"YR==", std::nullopt},   // left-over bits not zero
      {"YW I=", std::nullopt},  // no white space inside
      {"YWJj\n", std::nullopt},
      {"-_8=", std::nullopt},   // URL-safe alphabet refused
      {"YQ==YQ==", std::nullopt},
      {"Y=Q=", std::nullopt},   // "=" only at the end
      {"=YQ=", std::nullopt},
      {"YQ=A", std::nullopt},
      {"YQ===", std::nullopt},
      // Bytes from 0x80 on are no letter of the alphabet, "é" no "//".
      {"\x80" "AAA", std::nullopt},
      {"\xff" "AAA", std::nullopt},
      {"\xc3\xa9" "AA", std::nullopt},
      {"\x80w==", std::nullopt},  // read as "/w==" by a lax decoder,
      {"YQ=\xbd", std::nullopt},
      {"YW\0j"s, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(decode_base64(c.in), c.want);
  }
  EXPECT_EQ(encode_base64("\xfb\xff"), "+/8=");
  EXPECT_EQ(encode_base64_url_nopad("\xfb\xff"), "-_8");
}

}  // namespace qv
