#include "app/dispatch.h"

#include <gtest/gtest.h>

#include <future>
#include <optional>

#include "support/test_env.h"

namespace qv {
namespace {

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
  static SilentHost host;
  static Settings settings = [] {
    Settings s = compiled_settings();
    s.api_base = "https://127.0.0.1:9/api";  // nothing listens: no request leaves the machine
    return s;
  }();
  static const CommandContext ctx{settings, host};
  auto parsed = parse_json_noting_duplicates(args_text);
  EXPECT_TRUE(parsed) << args_text;
  auto answered = std::make_shared<std::promise<Answer>>();
  auto future = answered->get_future();
  const bool handled = dispatch_command(ctx, name, std::move(*parsed), [answered](Answer a) { answered->set_value(std::move(a)); });
  if (!handled) return {false, std::nullopt};
  return {true, future.get()};
}

TEST(Dispatch, ArgumentsAreReadByKindInTableOrder) {
  test::TestEnv env;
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

TEST(Dispatch, TheTableHoldsTheEighteenCommandsEachRunningAsTheRulesSay) {
  const struct {
    const char* name;
    qv::Run run;
  } rows[] = {
      {"qv_api", qv::Run::task},           {"qv_get", qv::Run::task},
      {"qv_has_session", qv::Run::at_once}, {"qv_discord_login", qv::Run::task},
      {"qv_discord_cancel", qv::Run::at_once}, {"game_local", qv::Run::at_once},
      {"game_launch", qv::Run::at_once},    {"game_close", qv::Run::task},
      {"game_remote", qv::Run::task},       {"game_install", qv::Run::task},
      {"game_uninstall", qv::Run::task},    {"games_hide_shortcuts", qv::Run::at_once},
      {"download_files", qv::Run::task},    {"reveal_path", qv::Run::at_once},
      {"app_version", qv::Run::at_once},    {"deep_link_take", qv::Run::at_once},
      {"launcher_update_check", qv::Run::task}, {"launcher_update_install", qv::Run::task},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto kind = command_kind(row.name);
    ASSERT_TRUE(kind);
    EXPECT_EQ(kind->run, row.run);
  }
  EXPECT_FALSE(command_kind("App_version"));
}

TEST(Dispatch, NamesAreExactAndAppVersionAnswersTheBuildsVersion) {
  for (const char* name : {"APP_VERSION", "app_version ", "appVersion", "", "qv_api2"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(call(name, "{}").handled);
  }
  EXPECT_EQ(command_not_found("x").message, "command x not found");
  const Outcome version = call("app_version", R"({"ignored":true})");
  ASSERT_TRUE(version.handled && *version.answer);
  EXPECT_EQ(to_text(**version.answer), "\"1.0.16\"");
}

TEST(Dispatch, DuplicateKeysInsideItemsAreNoticed) {
  auto parsed = parse_json_noting_duplicates(R"({"args":{"game":"G","items":[{"url":"a","url":"b","name":"n"}]}})");
  ASSERT_TRUE(parsed);
  const JsonWithDuplicates args = arguments_of(std::move(*parsed), "args");
  EXPECT_EQ(args.members_with_duplicate_keys, (std::map<std::string, std::set<std::string>>{{"items", {}}}));
  EXPECT_EQ(args.value["game"], "G");
  const JsonWithDuplicates none = arguments_of(JsonWithDuplicates{json::object(), {}}, "args");
  EXPECT_TRUE(none.value.is_object() && none.value.empty());
}

}  // namespace
}  // namespace qv
