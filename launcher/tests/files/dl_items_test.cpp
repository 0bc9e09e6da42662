/*
 * Checks read_dl_items, which turns a parsed JSON array into download items or fails with a
 * message naming the first problem.
 */
#include "files/dl_items.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {

// An item is either an object with string "url" and "name", in any key order and ignoring other
// keys, or a two-element array of url then name. The items keep the array's order, and an empty
// array is accepted.
TEST(ReadDlItems, AcceptsBothShapesInOrder) {
  const json value = json::parse(R"([
      {"url": "https://h/a.png", "name": "a", "extra": 1},
      ["https://h/b.png", "b"],
      {"name": "c", "url": "https://h/c.png"}])");
  auto items = read_dl_items(value, false);
  ASSERT_TRUE(items) << items.failure().message;
  ASSERT_EQ(items->size(), 3u);
  EXPECT_EQ((*items)[0].url, "https://h/a.png");
  EXPECT_EQ((*items)[0].name, "a");
  EXPECT_EQ((*items)[1].url, "https://h/b.png");
  EXPECT_EQ((*items)[1].name, "b");
  EXPECT_EQ((*items)[2].url, "https://h/c.png");
  EXPECT_TRUE(read_dl_items(json::array(), false));
}

// A top-level value that is not an array, or an item of the wrong type, names both types. Too few
// array elements names the count expected, while too many gives a different message. The second
// argument alone makes a well-formed object fail with the duplicate-field message.
TEST(ReadDlItems, RefusesEveryOtherShapeNamingTheType) {
  const struct {
    const char* value;
    bool duplicates;
    const char* reason;
  } cases[] = {
      {R"({"url":"u","name":"n"})", false, "invalid type: map, expected a sequence of struct DlItem"},
      {R"("u")", false, "invalid type: string, expected a sequence of struct DlItem"},
      {R"(["u"])", false, "invalid type: string, expected struct DlItem"},
      {R"([null])", false, "invalid type: null, expected struct DlItem"},
      {R"([7])", false, "invalid type: number, expected struct DlItem"},
      {R"([{"url":"u"}])", false, "missing field `name` of struct DlItem"},
      {R"([{"name":"n"}])", false, "missing field `url` of struct DlItem"},
      {R"([{"url":1,"name":"n"}])", false, "invalid type: number, expected a string in struct DlItem"},
      {R"([{"url":"u","name":null}])", false, "invalid type: null, expected a string in struct DlItem"},
      {R"([[]])", false, "invalid length 0, expected struct DlItem with 2 elements"},
      {R"([["u"]])", false, "invalid length 1, expected struct DlItem with 2 elements"},
      {R"([["u","n","x"]])", false, "invalid length 3, expected fewer elements in array"},
      {R"([["u",2]])", false, "invalid type: number, expected a string in struct DlItem"},
      {R"([{"url":"u","name":"n"}])", true, "duplicate field in struct DlItem"},
      // The first bad item is the one reported.
      {R"([{"url":"u","name":"n"},["u"],7])", false, "invalid length 1, expected struct DlItem with 2 elements"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // Each case must fail, and the message is compared exactly, so its wording is part of the
    // contract.
    auto items = read_dl_items(json::parse(c.value), c.duplicates);
    ASSERT_FALSE(items);
    EXPECT_EQ(items.failure().message, c.reason);
  }
}

}  // namespace qv
