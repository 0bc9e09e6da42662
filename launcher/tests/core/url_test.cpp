/*
 * Checks that parse_url splits scheme, authority, path and query and drops the fragment, and that
 * url_query_value finds a form-decoded value by exact name.
 */
#include "core/url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qv {

TEST(ParseUrl, SplitsQueryFromPathAndFragment) {
  auto url = parse_url("http://127.0.0.1/qv-callback?ticket=a&x#frag?no");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme, "http");
  EXPECT_EQ(url->authority, "127.0.0.1");
  EXPECT_EQ(url->path, "/qv-callback");
  EXPECT_EQ(url->query, "ticket=a&x");
  EXPECT_EQ(parse_url("http://h/p")->query, std::nullopt);
  EXPECT_EQ(parse_url("http://h/p?")->query, "");
  // Refused here are a missing scheme, a single slash, an empty scheme, a scheme starting with a
  // digit and an empty authority.
  for (const char* bad : {"", "/qv-callback?x", "http:/h", "://h/", "1http://h/", "http:///p"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(parse_url(bad));
  }
}

// Plus becomes a space and %XX is decoded in names and values. Bad escapes stay as written, and
// decoded bytes that are not UTF-8 become the replacement character. The first "=" splits name
// from value, and names compare case-sensitively.
TEST(UrlQueryValue, FormDecodedFirstMatchWins) {
  const struct {
    std::string query, key;
    std::optional<std::string> want;
  } cases[] = {
      {"ticket=abc", "ticket", "abc"},
      {"ticket=a+b", "ticket", "a b"},
      {"ticket=a%2Bb", "ticket", "a+b"},
      {"ti%63ket=x", "ticket", "x"},  // the name is decoded before comparing
      {"ticket=1&ticket=2", "ticket", "1"},
      {"ticket=", "ticket", ""},
      {"ticket", "ticket", ""},
      {"&&ticket=x&", "ticket", "x"},
      {"error=EXPIRED&ticket=t", "error", "EXPIRED"},
      {"Ticket=x", "ticket", std::nullopt},
      {"tickets=x", "ticket", std::nullopt},
      {"", "ticket", std::nullopt},
      {"t=%E0%B8%81", "t", "ก"},
      {"t=%FF", "t", "\xEF\xBF\xBD"},
      {"t=%zz%4", "t", "%zz%4"},
      {"t=a=b", "t", "a=b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query + " / " + c.key);
    EXPECT_EQ(url_query_value(parse_url("http://127.0.0.1/qv-callback?" + c.query), c.key), c.want);
  }
  // A failed parse, or a URL with no query, simply gives no value.
  EXPECT_EQ(url_query_value(std::nullopt, "ticket"), std::nullopt);
  EXPECT_EQ(url_query_value(parse_url("http://127.0.0.1/qv-callback"), "ticket"), std::nullopt);
}

}  // namespace qv
