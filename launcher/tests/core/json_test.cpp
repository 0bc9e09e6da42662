#include "core/json.h"

#include <gtest/gtest.h>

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

}  // namespace qv
