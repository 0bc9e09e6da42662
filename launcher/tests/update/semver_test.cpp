/*
 * Tests parse_semver, to_text and compare on semantic version text: which strings are read, how
 * each prints back, and how versions order. Any number of leading lowercase v characters are
 * dropped before reading, and the rest must follow the strict grammar exactly.
 */
#include "update/semver.h"

#include <gtest/gtest.h>

namespace qv::update {

TEST(SemVer, ReadsStrictVersionsAndPrintsThemBack) {
  const struct {
    const char* text;
    const char* printed;  // nullptr: refused
  } cases[] = {
      {"1.0.16", "1.0.16"},
      {"v1.0.17", "1.0.17"},
      {"vvv2.3.4", "2.3.4"},
      {"0.0.0", "0.0.0"},
      {"1.2.3-rc.1", "1.2.3-rc.1"},
      {"1.2.3-x-y.0", "1.2.3-x-y.0"},
      {"1.2.3+build.007", "1.2.3+build.007"},
      {"1.2.3-alpha+exp.sha.5114f85", "1.2.3-alpha+exp.sha.5114f85"},
      {"18446744073709551615.0.0", "18446744073709551615.0.0"},
      {"V1.0.0", nullptr},
      {"1.0", nullptr},
      {"1.0.0.0", nullptr},
      {"01.0.0", nullptr},
      {"1.00.0", nullptr},
      {"1.0.0-01", nullptr},
      {"1.0.0-", nullptr},
      {"1.0.0-a..b", nullptr},
      {"1.0.0+", nullptr},
      {"1.0.0+a_b", nullptr},
      {"1.0.0 ", nullptr},
      {" 1.0.0", nullptr},
      {"1.-1.0", nullptr},
      {"18446744073709551616.0.0", nullptr},
      {"", nullptr},
      {"v", nullptr},
  };
  // A null printed entry means the text must be refused. The others must read and print back
  // exactly, so build text such as 007 keeps its zeros. The largest major accepted is the uint64
  // maximum, and one more is refused.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto v = parse_semver(c.text);
    if (c.printed == nullptr) {
      EXPECT_FALSE(v.has_value());
    } else {
      ASSERT_TRUE(v.has_value());
      EXPECT_EQ(to_text(*v), c.printed);
    }
  }
}

TEST(SemVer, OrdersByNumbersThenPreReleaseThenBuild) {
  // Each row is strictly below the next.
  const char* ascending[] = {
      "0.9.9",
      "1.0.0-alpha",
      "1.0.0-alpha.1",
      "1.0.0-alpha.beta",
      "1.0.0-beta",
      "1.0.0-beta.2",
      "1.0.0-beta.11",
      "1.0.0-rc.1",
      "1.0.0-rc.1+b1",
      "1.0.0",
      "1.0.0+2",
      "1.0.0+7",
      "1.0.0+007",  // same value as 7, told apart by text so the order stays total
      "1.0.0+10",
      "1.0.0+10.1",
      "1.0.0+a",
      "1.0.0+b",
      "1.0.1",
      "1.0.16",
      "1.0.17",
      "1.1.0",
      "2.0.0",
      "10.0.0",
  };
  // Every pair is compared both ways and with itself, so the expected result is just the order of
  // the two row indexes, i <=> j.
  for (size_t i = 0; i < std::size(ascending); ++i) {
    for (size_t j = 0; j < std::size(ascending); ++j) {
      SCOPED_TRACE(std::string(ascending[i]) + " vs " + ascending[j]);
      const auto a = parse_semver(ascending[i]), b = parse_semver(ascending[j]);
      ASSERT_TRUE(a && b);
      EXPECT_EQ(compare(*a, *b), i <=> j);
      // Equality must hold only on the diagonal, so build 7 and build 007 must also differ under
      // ==.
      EXPECT_EQ(*a == *b, i == j);
    }
  }
}

TEST(SemVer, LeadingVDoesNotChangeTheVersion) {
  EXPECT_EQ(compare(*parse_semver("v1.0.17"), *parse_semver("1.0.17")), std::strong_ordering::equal);
  EXPECT_EQ(without_leading_v("vv1.0"), "1.0");
  // All the v characters are stripped, leaving an empty string when nothing follows them.
  EXPECT_EQ(without_leading_v("vvv"), "");
}

}  // namespace qv::update
