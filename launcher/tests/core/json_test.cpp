/*
 * Checks the JSON layer. to_text writes generic values with sorted keys and records in insertion
 * order, and replaces invalid UTF-8 with U+FFFD. The three parsers, parse_json,
 * parse_json_noting_duplicates and parse_json_unique_keys, agree on trailing bytes and on the
 * MAX_JSON_DEPTH nesting limit. The test also covers the map of where duplicate keys occur and the
 * shortest writing of fractional numbers.
 */
#include "core/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>

namespace qv {

TEST(Json, GenericValuesSortKeysRecordsKeepFieldOrder) {
  json generic;
  generic["success"] = false;
  generic["code"] = "OFFLINE";
  generic["message"] = "x";
  // A generic json keeps its keys sorted, so "code" comes before "success" whatever order they
  // were set in; ordered_json below keeps the order of assignment.
  EXPECT_EQ(to_text(as_answer(generic)), R"({"code":"OFFLINE","message":"x","success":false})");
  ordered_json record;
  record["installed"] = true;
  record["version"] = nullptr;
  record["dir"] = "d";
  EXPECT_EQ(to_text(record), R"({"installed":true,"version":null,"dir":"d"})");
}

TEST(Json, InvalidUtf8IsReplacedNotThrown) {
  EXPECT_EQ(to_text(json(std::string("a\xff" "b"))), "\"a\xEF\xBF\xBD" "b\"");
}

TEST(Json, DuplicateKeysAreNotedWhereTheyOccur) {
  using Places = std::map<std::string, std::set<std::string>>;
  const std::string long_name(100000, 'n');
  // Keys of the expected map are top-level member names; each set holds the names one level below
  // where a duplicate sits deeper. A duplicate in the member's own object only adds the member,
  // with an empty set. Arrays are no level, and anything deeper is noted under the second-level
  // name, so d.e.f.g is noted as "e".
  const struct {
    const char* name;
    std::string text;
    bool valid;
    Places noted;
    bool unique;
  } cases[] = {
      {"none", R"({"a":1,"b":2})", true, {}, true},
      {"at the top", R"({"a":1,"a":2})", true, {{"a", {}}}, false},
      {"one level in", R"({"args":{"game":"g","game":"h"}})", true, {{"args", {}}}, false},
      {"two levels in", R"({"args":{"items":[{"url":"u","url":"v"}]}})", true, {{"args", {"items"}}}, false},
      {"in an array of the top", R"({"items":[{"name":"n","name":"m"}]})", true, {{"items", {}}}, false},
      {"every place once, each under its member",
       R"({"a":{"b":{"x":1,"x":2,"x":3},"c":{"y":[{"z":1,"z":1}]},"b":{"x":1,"x":1}},"d":{"e":{"f":{"g":1,"g":1}}}})",
       true, {{"a", {"b", "c"}}, {"d", {"e"}}}, false},
      {"a member given twice gathers both", R"({"a":{"b":{"x":1,"x":1}},"a":{"c":{"y":1,"y":1}}})", true,
       {{"a", {"b", "c"}}}, false},
      {"long names, kept whole", "{\"" + long_name + "\":{\"" + long_name + "b\":{\"x\":1,\"x\":1}}}", true,
       {{long_name, {long_name + "b"}}}, false},
      {"same keys in other objects", R"({"a":{"x":1},"b":{"x":1},"c":[{"x":1},{"x":1}]})", true, {}, true},
      {"no top-level object: refused, nothing to note", R"([{"k":1,"k":2}])", true, {}, false},
      {"array of distinct objects", R"([{"k":1},{"k":2}])", true, {}, true},
      {"not JSON", R"({"a":)", false, {}, false},
      {"empty", "", false, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = parse_json_noting_duplicates(c.text);
    ASSERT_EQ(parsed.has_value(), c.valid);
    if (parsed) {
      EXPECT_EQ(parsed->members_with_duplicate_keys, c.noted);
      EXPECT_EQ(parsed->value, *parse_json(c.text));
    }
    // A top-level array has no member to note duplicates under, yet parse_json_unique_keys still
    // refuses its duplicate keys.
    EXPECT_EQ(parse_json_unique_keys(c.text).has_value(), c.unique);
  }
}

TEST(Json, EveryParserTakesOnlyWhiteSpaceAfterTheValue) {
  const std::string value = R"({"session":"abc","sig":"00"})";
  using namespace std::string_literals;
  const struct {
    const char* name;
    std::string text;
    bool read;
  } cases[] = {
      {"nothing", value, true},
      {"JSON white space", " \t\r\n" + value + " \t\r\n", true},
      {"a NUL", value + "\0"s, false},
      {"a NUL and more", value + "\0{\"session\":\"other\"}"s, false},
      {"white space, then a NUL", value + " \0 "s, false},
      {"a NUL before the value", "\0"s + value, false},
      {"a NUL inside a text", "{\"session\":\"a\0b\"}"s, false},
      {"an escaped NUL inside a text is a character", R"({"session":"a\u0000b"})", true},
      {"a letter", value + "x", false},
      {"a second value", value + value, false},
      {"a closing brace", value + "}", false},
      {"a control character", value + "\x01", false},
      {"a vertical tab", value + "\x0b", false},
      {"a form feed", value + "\x0c", false},
      {"a no-break space", value + "\xc2\xa0", false},
      {"a byte-order mark", value + "\xef\xbb\xbf", false},
      {"a byte that is not UTF-8", value + "\xff", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_json(c.text).has_value(), c.read);
    EXPECT_EQ(parse_json_noting_duplicates(c.text).has_value(), c.read);
    EXPECT_EQ(parse_json_unique_keys(c.text).has_value(), c.read);
  }
}

TEST(Json, EveryParserRefusesNestingPastTheLimit) {
  // `depth` containers, alternating arrays and objects, around a 1.
  const auto nested = [](int depth) {
    std::string open, close;
    for (int i = 0; i < depth; ++i) {
      open += i % 2 == 0 ? "[" : "{\"k\":";
      close.insert(0, i % 2 == 0 ? "]" : "}");
    }
    return open + "1" + close;
  };
  const struct {
    const char* name;
    std::string text;
    bool read;
  } cases[] = {
      {"at the limit", nested(MAX_JSON_DEPTH), true},
      {"one past it", nested(MAX_JSON_DEPTH + 1), false},
      {"far past it, as a deep server answer is", std::string(200000, '[') + std::string(200000, ']'), false},
      {"past it inside a member", "{\"id\":" + nested(MAX_JSON_DEPTH) + ",\"cmd\":\"x\"}", false},
      {"brackets in a text are no nesting", "[\"" + std::string(1000, '[') + "\"]", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_json(c.text).has_value(), c.read);
    EXPECT_EQ(parse_json_noting_duplicates(c.text).has_value(), c.read);
    EXPECT_EQ(parse_json_unique_keys(c.text).has_value(), c.read);
  }
  // What is read can be written and copied at the limit.
  EXPECT_EQ(to_text(as_answer(*parse_json(nested(MAX_JSON_DEPTH)))), nested(MAX_JSON_DEPTH));
}

}  // namespace qv

namespace qv {

TEST(Json, NumbersWithAFractionAreWrittenShortest) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {25.0, "25.0"}, {100.0, "100.0"}, {0.0, "0.0"}, {-0.0, "-0.0"}, {37.5, "37.5"},
      {1.0 / 3.0 * 100.0, "33.33333333333333"}, {34.0 / 167.0 * 100.0, "20.35928143712575"},
      {1e21, "1e+21"}, {0.1, "0.1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // number_text writes the shortest text that reads back as the same double. It keeps ".0" on
    // whole values and the sign of -0.0, and uses exponent form for 1e21.
    EXPECT_EQ(number_text(c.value), c.text);
    EXPECT_EQ(to_text(json(c.value)), c.text);
  }
  ordered_json record;
  record["p"] = 34.0 / 167.0 * 100.0;
  record["list"] = {1, 2.5, "x", nullptr, true};
  // NaN has no JSON form and is written as null; a whole integer in the list stays without ".0",
  // while 2.5 keeps its fraction.
  record["n"] = std::nan("");
  EXPECT_EQ(to_text(record), R"({"p":20.35928143712575,"list":[1,2.5,"x",null,true],"n":null})");
  // Construction from an initialiser list also sorts keys, and the invalid byte is replaced inside
  // a value too.
  EXPECT_EQ(to_text(json{{"b", 1}, {"a", "\xff"}}), "{\"a\":\"\xEF\xBF\xBD\",\"b\":1}");
}

}  // namespace qv
