/*
 * Tests dispatch_command and its command table. The tests cover how each command reads its
 * arguments and which message a bad one yields, and that every table row has the expected Run and
 * Reach. They also check that names match exactly, and that parse_json_noting_duplicates with
 * arguments_of records repeated keys inside an argument. The call helper sends one command through
 * dispatch. It then blocks on a promise until the single answer arrives, whether given at once or
 * from a runtime thread.
 */
#include "app/dispatch.h"

#include <gtest/gtest.h>

#include <future>
#include <map>
#include <optional>
#include <set>

#include "build_settings.h"
#include "support/test_env.h"

namespace qv {
namespace {

// A Host that does nothing, for commands that may emit events, raise the window or quit.
class SilentHost final : public Host {
 public:
  void emit(std::string_view, const ordered_json&) override {}
  void bring_window_forward() override {}
  void quit() override {}
};

struct Outcome {
  bool handled;
  std::optional<Answer> answer;  // nothing when not handled
};

// Dispatches one call and waits for its one answer (task commands answer
// from a runtime thread).
Outcome call(std::string_view name, const char* args_text) {
  // Static storage builds these once for the whole test binary. It keeps the context alive while a
  // task command answers from another thread.
  static SilentHost host;
  static Settings settings = [] {
    Settings s = compiled_settings();
    s.api_base = "https://127.0.0.1:9/api";  // nothing listens: no request leaves the machine
    return s;
  }();
  static const CommandContext ctx{settings, host};
  auto parsed = parse_json_noting_duplicates(args_text);
  EXPECT_TRUE(parsed) << args_text;
  // The promise is held through a shared_ptr, so each copy of the callback keeps it alive on
  // whichever thread runs it.
  auto answered = std::make_shared<std::promise<Answer>>();
  auto future = answered->get_future();
  const bool handled = dispatch_command(ctx, name, std::move(*parsed), [answered](Answer a) { answered->set_value(std::move(a)); });
  // For a name dispatch does not handle, no answer is awaited.
  if (!handled) return {false, std::nullopt};
  // get() blocks until the callback calls set_value.
  return {true, future.get()};
}

TEST(Dispatch, ArgumentsAreReadByKindInTableOrder) {
  test::TestEnv env;
  // Failure messages follow one pattern: "invalid args `<key>` for command `<name>`: <reason>".
  // Missing, null and wrong-type values give different reasons. Optional keys accept null or
  // absence, and unknown keys such as "extra" are ignored. An array in place of the argument
  // object is read as missing keys.
  const struct {
    const char* name;
    const char* args;
    const char* failure;  // nullptr: the arguments were accepted and the body ran
  } cases[] = {
      {"qv_get", "{}", "invalid args `path` for command `qv_get`: missing required key path"},
      {"qv_get", R"({"path":null})", "invalid args `path` for command `qv_get`: null is not allowed for path"},
      {"qv_get", R"({"path":7})", "invalid args `path` for command `qv_get`: expected a string"},
      {"qv_api", R"({"path":"/qv/x","body":[1,"two"]})", nullptr},
      {"qv_api", R"({"path":"/qv/x","body":null})", nullptr},
      {"qv_api", R"({"path":"/qv/x"})", nullptr},
      {"game_local", R"({"productName":"P"})", nullptr},
      {"game_local", R"({"productName":"P","exe":null,"extra":{"x":1}})", nullptr},
      {"game_local", R"({"productName":"P","exe":3})",
       "invalid args `exe` for command `game_local`: expected a string or null"},
      // The first bad argument in reading order is the one reported.
      {"game_install", R"({"exe":3,"pubkey":1})", "invalid args `gameId` for command `game_install`: missing required key gameId"},
      {"game_install", R"({"gameId":"g","productName":"P","exe":3})",
       "invalid args `exe` for command `game_install`: expected a string or null"},
      {"game_install", R"({"gameId":"g","productName":"P","updater":"u"})",
       "invalid args `pubkey` for command `game_install`: missing required key pubkey"},
      {"games_hide_shortcuts", R"({"productNames":["a",1]})",
       "invalid args `productNames` for command `games_hide_shortcuts`: expected an array of strings"},
      {"games_hide_shortcuts", R"({"productNames":"a"})",
       "invalid args `productNames` for command `games_hide_shortcuts`: expected an array of strings"},
      {"download_files", R"({"items":[]})", "invalid args `game` for command `download_files`: missing required key game"},
      {"download_files", R"({"game":"G"})", "invalid args `items` for command `download_files`: missing required key items"},
      {"reveal_path", "[]", "invalid args `path` for command `reveal_path`: missing required key path"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.args);
    const Outcome out = call(c.name, c.args);
    ASSERT_TRUE(out.handled);
    if (c.failure != nullptr) {
      ASSERT_FALSE(*out.answer);
      EXPECT_EQ(out.answer->failure().message, c.failure);
    } else if (!*out.answer) {
      EXPECT_FALSE(out.answer->failure().message.starts_with("invalid args")) << out.answer->failure().message;
    }
  }
}

// Walks the table itself: a row added without a line here, a row gone, a
// name given twice, or a wrong Run or Reach (the offline fuzzer runs what the
// table says is answered at once on this machine) fails.
TEST(Dispatch, EachRowOfTheTableRunsAndReachesAsItsCommandDoes) {
  using enum qv::Run;
  using enum qv::Reach;
  // Expected Run and Reach per command name. The map is keyed by name, so the table's order does
  // not matter here.
  const std::map<std::string_view, CommandKind> want = {
      {"qv_api", {task, server}},
      {"qv_get", {task, server}},
      {"qv_has_session", {at_once, this_machine}},
      {"qv_discord_login", {task, server}},
      {"qv_discord_cancel", {at_once, this_machine}},
      {"game_local", {at_once, this_machine}},
      {"game_launch", {at_once, installed_games}},
      {"game_close", {task, installed_games}},
      {"game_remote", {task, server}},
      {"game_install", {task, server}},
      {"game_uninstall", {task, installed_games}},
      {"games_hide_shortcuts", {at_once, this_machine}},
      {"download_files", {task, server}},
      {"reveal_path", {at_once, desktop}},
      {"app_version", {at_once, this_machine}},
      {"deep_link_take", {at_once, this_machine}},
      {"launcher_update_check", {task, server}},
      {"launcher_update_install", {task, server}},
  };
  std::set<std::string_view> seen;
  for (const CommandRow& row : command_rows()) {
    SCOPED_TRACE(std::string(row.name));
    // insert reports false for a name already seen.
    EXPECT_TRUE(seen.insert(row.name).second) << "named twice";
    const auto it = want.find(row.name);
    ASSERT_NE(it, want.end()) << "a row this test does not know";
    EXPECT_EQ(row.kind.run, it->second.run);
    EXPECT_EQ(row.kind.reach, it->second.reach);
    // command_kind looks up by name and must agree with the row. The miss on "App_version" shows
    // the lookup is case-sensitive.
    const auto found = command_kind(row.name);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->reach, row.kind.reach);
  }
  for (const auto& [name, kind] : want) EXPECT_TRUE(seen.contains(name)) << name << " has no row";
  EXPECT_FALSE(command_kind("App_version"));
}

TEST(Dispatch, NamesAreExactAndAppVersionAnswersTheBuildsVersion) {
  // A different case, a trailing blank, camel case, an empty name and an extended name are all
  // left unhandled.
  for (const char* name : {"APP_VERSION", "app_version ", "appVersion", "", "qv_api2"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(call(name, "{}").handled);
  }
  EXPECT_EQ(command_not_found("x").message, "command x not found");
  const Outcome version = call("app_version", R"({"ignored":true})");
  ASSERT_TRUE(version.handled && *version.answer);
  // The answer is a JSON string. QV_BUILD_VERSION joins the literal by adjacent-literal
  // concatenation, so it must be a string literal.
  EXPECT_EQ(to_text(**version.answer), "\"" QV_BUILD_VERSION "\"");
}

TEST(Dispatch, DuplicateKeysInsideItemsAreNoticed) {
  // "url" is repeated inside one element of the "items" array.
  auto parsed = parse_json_noting_duplicates(R"({"args":{"game":"G","items":[{"url":"a","url":"b","name":"n"}]}})");
  ASSERT_TRUE(parsed);
  const JsonWithDuplicates args = arguments_of(std::move(*parsed), "args");
  // The record names "items" as the member whose value holds the repeated key, with an empty set
  // in this case. "game" has no repeat and is not listed.
  EXPECT_EQ(args.members_with_duplicate_keys, (std::map<std::string, std::set<std::string>>{{"items", {}}}));
  EXPECT_EQ(args.value["game"], "G");
  // When the object has no "args" key, the result is an empty object rather than null.
  const JsonWithDuplicates none = arguments_of(JsonWithDuplicates{json::object(), {}}, "args");
  EXPECT_TRUE(none.value.is_object() && none.value.empty());
}

}  // namespace
}  // namespace qv
