#include "core/json.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qv {

TEST(Json, GenericValuesSortKeysRecordsKeepFieldOrder) {
  json generic;
  generic["success"] = false;
  generic["code"] = "OFFLINE";
  generic["message"] = "x";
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
  const struct {
    const char* text;
    bool valid;
    std::set<std::string> noted;
  } cases[] = {
      {R"({"a":1,"b":2})", true, {}},
      {R"({"a":1,"a":2})", true, {"a"}},
      {R"({"args":{"items":[{"url":"u","url":"v"}]}})", true, {"args", "args/items"}},
      {R"({"args":{"game":"g","game":"h"}})", true, {"args"}},
      {R"({"items":[{"name":"n","name":"m"}]})", true, {"items"}},
      {R"([{"k":1},{"k":2}])", true, {}},
      {R"({"a":)", false, {}},
      {"", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = parse_json_noting_duplicates(c.text);
    ASSERT_EQ(parsed.has_value(), c.valid);
    if (parsed) {
      EXPECT_EQ(parsed->members_with_duplicate_keys, c.noted);
    }
    EXPECT_EQ(parse_json_unique_keys(c.text).has_value(), c.valid && c.noted.empty());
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
    EXPECT_EQ(number_text(c.value), c.text);
    EXPECT_EQ(to_text(json(c.value)), c.text);
  }
  ordered_json record;
  record["p"] = 34.0 / 167.0 * 100.0;
  record["list"] = {1, 2.5, "x", nullptr, true};
  record["n"] = std::nan("");
  EXPECT_EQ(to_text(record), R"({"p":20.35928143712575,"list":[1,2.5,"x",null,true],"n":null})");
  EXPECT_EQ(to_text(json{{"b", 1}, {"a", "\xff"}}), "{\"a\":\"\xEF\xBF\xBD\",\"b\":1}");
}

}  // namespace qv
