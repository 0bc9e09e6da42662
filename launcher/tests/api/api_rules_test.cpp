/*
 * Checks the pure rules of the API bridge, each test driven by a table with SCOPED_TRACE naming
 * the failing row. Request paths are judged per method by is_api_path. Error replies and request
 * objects are compared as the compact, key-sorted text from to_text. A session is moved out of a
 * reply by remove_session_member, and rejects_session decides which reply codes make the session
 * unusable.
 */
#include "api/api_rules.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace std::literals;

// The rows pin down the rule. The path must begin with exactly "/qv/" (case counts, no leading
// "//"). No ".." may appear, and no encoded dot may appear before the query in either case, so
// even "/qv/a%2eb" fails. A query is allowed for get only, and encoded dots after "?" are allowed.
// A fragment, NUL, tab, CR/LF, DEL or U+0085 fails for both methods. A cut-off escape such as "%2"
// passes.
TEST(ApiPath, RefusesShortForeignAndClimbingPathsAndQueriesInPosts) {
  // post and get hold the expected result of is_api_path for that method.
  const struct {
    std::string_view path;
    bool post, get;
  } cases[] = {
      {"", false, false},
      {"/qv", false, false},
      {"/qv/", true, true},
      {"/qv/games", true, true},
      {"/QV/games", false, false},
      {"/qx/games", false, false},
      {"qv/games/", false, false},
      {"//qv/games", false, false},
      {"/qv/../admin", false, false},
      {"/qv/a..b", false, false},
      {"/qv/games..", false, false},
      {"/qv/games?x=1", false, true},
      {"/qv/?", false, true},
      {"/qv/games/a%2Fb/gallery", true, true},
      {"/qv/ข่าว", true, true},
      // An encoded dot before the query: a server that decodes first climbs.
      {"/qv/%2e%2e/%2e%2e/admin", false, false},
      {"/qv/.%2E/admin", false, false},
      {"/qv/%2E./admin", false, false},
      {"/qv/a%2eb", false, false},
      {"/qv/%2e", false, false},
      {"/qv/%2E%2e?x=1", false, false},
      {"/qv/%2", true, true},
      {"/qv/%2f%2E", false, false},
      {"/qv/a%2Fb%20c", true, true},
      {"/qv/games?q=%2e%2e", false, true},  // a query stays as it is
      {"/qv/games?q=.%2E&r=%2e", false, true},
      // What the HTTP library would send differs from what was checked.
      {"/qv/logout\0x"sv, false, false},
      {"/qv/games#top", false, false},
      {"/qv/games?x=1#top", false, false},
      {"/qv/a\tb", false, false},
      {"/qv/a\r\nHost: x", false, false},
      {"/qv/a\x7f", false, false},
      {"/qv/a\u0085", false, false},
  };
  for (const auto& c : cases) {
    // Labels any failure with the row's path, since both checks below share it.
    SCOPED_TRACE(c.path);
    EXPECT_EQ(is_api_path(c.path, ApiMethod::post), c.post);
    EXPECT_EQ(is_api_path(c.path, ApiMethod::get), c.get);
  }
}

// to_text writes keys in sorted order (code, message, success), adds no spaces, and leaves
// non-ASCII text unescaped. The texts must match byte for byte.
TEST(ApiErrorReply, KeysSortedAndExactTexts) {
  EXPECT_EQ(to_text(offline_reply()),
            R"({"code":"OFFLINE","message":"เชื่อมต่อ server ไม่ได้ — ตรวจสอบอินเทอร์เน็ตแล้วลองใหม่","success":false})");
  EXPECT_EQ(to_text(bad_response_reply()),
            R"({"code":"BAD_RESPONSE","message":"server ตอบกลับไม่ถูกต้อง — ลองใหม่อีกครั้ง","success":false})");
  EXPECT_EQ(to_text(error_reply("CANCELLED", "x")), R"({"code":"CANCELLED","message":"x","success":false})");
}

// Any body that is not an object (absent, null, array, text, number, false) becomes {}. A saved
// session is then added as "session". An object body keeps all its members, nested ones printed
// sorted. A saved session overwrites the page's own "session", and without one the page's value
// stays.
TEST(ApiRequestObject, OnlyAnObjectBodySurvivesAndTheSavedSessionWins) {
  const struct {
    const char* name;
    std::optional<json> body;
    std::optional<std::string> session;
    std::string want;
  } cases[] = {
      {"absent", std::nullopt, std::nullopt, "{}"},
      {"null", json(nullptr), "s1", R"({"session":"s1"})"},
      {"array", json::array({1, 2}), "s1", R"({"session":"s1"})"},
      {"text", json("hi"), std::nullopt, "{}"},
      {"number", json(3), std::nullopt, "{}"},
      {"false", json(false), std::nullopt, "{}"},
      {"object as given", json{{"z", 1}, {"a", {{"y", 2}, {"b", 3}}}}, std::nullopt, R"({"a":{"b":3,"y":2},"z":1})"},
      {"page's session replaced", json{{"session", "mine"}, {"x", 1}}, "saved", R"({"session":"saved","x":1})"},
      {"page's session kept without a saved one", json{{"session", "mine"}}, std::nullopt, R"({"session":"mine"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(to_text(request_object(c.body, c.session)), c.want);
  }
}

// A session is taken out only when the reply is an object whose "session" member is a text. Null,
// number or object values stay in place and nothing is returned. An array, even one holding
// "session", is not touched.
TEST(ApiReply, OnlyATextSessionIsTakenOut) {
  const struct {
    const char* name;
    json reply;
    std::optional<std::string> taken;
    std::string left;
  } cases[] = {
      {"text", json{{"success", true}, {"session", "abc"}}, "abc", R"({"success":true})"},
      {"null", json{{"session", nullptr}}, std::nullopt, R"({"session":null})"},
      {"number", json{{"session", 5}}, std::nullopt, R"({"session":5})"},
      {"object", json{{"session", {{"a", 1}}}}, std::nullopt, R"({"session":{"a":1}})"},
      {"absent", json{{"success", false}}, std::nullopt, R"({"success":false})"},
      {"not an object", json::array({"session"}), std::nullopt, R"(["session"])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy is made because remove_session_member changes its argument and the table is const.
    json reply = c.reply;
    EXPECT_EQ(remove_session_member(reply), c.taken);
    EXPECT_EQ(to_text(reply), c.left);
  }
}

// True only for a text "code" of exactly NO_SESSION or BANNED. Other case or a trailing space does
// not count, and "success": true does not prevent it. A number code, a missing code or a bare text
// reply gives false.
TEST(ApiReply, RejectsTheSessionOnlyForTheExactCodes) {
  const struct {
    json reply;
    bool want;
  } cases[] = {
      {json{{"code", "NO_SESSION"}}, true},
      {json{{"code", "BANNED"}, {"success", true}}, true},
      {json{{"code", "no_session"}}, false},
      {json{{"code", "BANNED "}}, false},
      {json{{"code", 1}}, false},
      {json{{"success", false}}, false},
      {json("NO_SESSION"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(to_text(c.reply));
    EXPECT_EQ(rejects_session(c.reply), c.want);
  }
}

}  // namespace
}  // namespace qv
