/*
 * Checks that valid_utf8 replaces bad bytes and that lower_case uses full Unicode mappings.
 */
#include "core/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {

// A sequence cut short counts as one bad part. An overlong form, an encoded surrogate or a value
// above the Unicode range is bad from its first byte, so each byte gets its own replacement.
TEST(ValidUtf8, ReplacesEachMaximalBadSubpart) {
  const std::string R = "\xEF\xBF\xBD";
  const struct {
    std::string in, want;
  } cases[] = {
      {"abc", "abc"},
      {"ก", "ก"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"a\xff" "b", "a" + R + "b"},
      {"\xE0\xB8", R},                   // cut short: one replacement
      {"\xE0\xB8" "a", R + "a"},
      {"\xC0\xAF", R + R},               // overlong
      {"\xED\xA0\x80", R + R + R},       // a surrogate
      {"\xF4\x90\x80\x80", R + R + R + R},  // above U+10FFFF
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(valid_utf8(c.in), c.want);
  }
}

TEST(LowerCase, FullUnicodeMappings) {
  EXPECT_EQ(lower_case("PNG"), "png");
  EXPECT_EQ(lower_case("\xC3\x89"), "\xC3\xA9");      // É
  EXPECT_EQ(lower_case("\xCE\xA9"), "\xCF\x89");      // Ω
  EXPECT_EQ(lower_case("\xC4\xB0"), "i\xCC\x87");     // İ: two scalar values
  EXPECT_EQ(lower_case("ก1-_"), "ก1-_");
}

}  // namespace qv
