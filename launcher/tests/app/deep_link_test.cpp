/*
 * Covers the deep-link path. parse_link finds the first argument after the program path that fits
 * the link grammar and yields its game id, and query_value extracts a query parameter's raw text.
 * The pending link is held by one process-wide store, shared by keep_deep_link, take_deep_link,
 * deep_link_take and on_second_instance. PendingLinkTest empties that store before each test.
 * RecordingHost logs every emit and window raise in order, so a test can compare the whole
 * sequence.
 */
#include "app/deep_link.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/second_instance.h"
#include "core/settings.h"

namespace qv {
namespace {

constexpr const char* EXE = "/opt/qv/qv-game";

// As the cases show, surrounding blanks (Unicode ones too) and surrounding quotes are stripped.
// Scheme and host must be exactly lowercase "qvgame" and "open", and slashes may follow before
// "?". The first game parameter must be 2 to 50 characters of lowercase letters, digits and '-',
// taken verbatim with no percent or plus decoding. Input that is not UTF-8 fails.
TEST(DeepLink, ParseLinkAcceptsTheGrammarAndNothingElse) {
  const std::string fifty(50, 'a'), fifty_one(51, 'a');
  const struct { std::string arg; std::optional<std::string> game; } cases[] = {
      {"qvgame://open?game=jx-birch", "jx-birch"},
      {"qvgame://open/?game=jx-birch", "jx-birch"},
      {"qvgame://open?ref=shop&game=jx-birch", "jx-birch"},
      {"  \"qvgame://open//?game=jx-birch\"  ", "jx-birch"},
      {"\xE3\x80\x80qvgame://open?game=jx-birch\xC2\xA0", "jx-birch"},  // Unicode blanks
      {"\"\"qvgame://open?game=jx-birch\"", "jx-birch"},
      {"qvgame://open?game=jx-birch&game=other", "jx-birch"},
      {"qvgame://open?game=ab", "ab"},
      {"qvgame://open?game=" + fifty, fifty},
      {"qvgame://open?game=0-9", "0-9"},
      {"QVGAME://open?game=jx-birch", std::nullopt},
      {"qvgame://Open?game=jx-birch", std::nullopt},
      {"qvgame://open?game=JX-Birch", std::nullopt},
      {"qvgame://open?game=jx%2Dbirch", std::nullopt},
      {"qvgame://open?game=jx+birch", std::nullopt},
      {"qvgame://open?game=a", std::nullopt},
      {"qvgame://open?game=" + fifty_one, std::nullopt},
      {"qvgame://open", std::nullopt},
      {"qvgame://open?game", std::nullopt},
      {"qvgame://open?game=", std::nullopt},
      {"qvgame://open?game=&game=jx-birch", std::nullopt},  // the first "game" counts
      {"qvgame://open?Game=jx-birch", std::nullopt},
      {"qvgame://?game=jx-birch", std::nullopt},
      {"qvgame:///?game=jx-birch", std::nullopt},
      {"qvgame://open/x?game=jx-birch", std::nullopt},
      {"qvgame://opener?game=jx-birch", std::nullopt},
      {"qvgame:open?game=jx-birch", std::nullopt},
      {"\" qvgame://open?game=jx-birch\"", std::nullopt},  // blanks inside the quotes stay
      {"qvgame://open?game=jx-birch\xFF", std::nullopt},   // not UTF-8
      {"qvgame://", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arg));
    // The executable path goes first because parse_link skips the first argument; a link alone in
    // that position is ignored, as the next test shows.
    const auto got = parse_link({EXE, c.arg});
    ASSERT_EQ(got.has_value(), c.game.has_value());
    if (got) {
      EXPECT_EQ(got->game, *c.game);
    }
  }
}

TEST(DeepLink, ParseLinkSkipsTheProgramPathAndTakesTheFirstValidArgument) {
  // Arguments that are not links, or are links with an invalid id such as "bad_id", are skipped,
  // and the search goes on. Once a valid link is found, the later ones are ignored.
  const struct { std::vector<std::string> args; std::optional<std::string> game; } cases[] = {
      {{"qvgame://open?game=path-itself"}, std::nullopt},
      {{EXE, "--api-base=x", "qvgame://open?game=bad_id", "qvgame://open?game=second", "qvgame://open?game=third"},
       "second"},
      {{EXE, "qvgame://open?game=first", "qvgame://open?game=second"}, "first"},
      {{EXE, "\xFF", "qvgame://open?game=after-bad-bytes"}, "after-bad-bytes"},
      {{}, std::nullopt},
      {{EXE}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const auto got = parse_link(c.args);
    ASSERT_EQ(got.has_value(), c.game.has_value());
    if (got) {
      EXPECT_EQ(got->game, *c.game);
    }
  }
}

TEST(DeepLink, QueryValueTakesTheFirstPieceUnchanged) {
  // The query is split on '&', and the first piece whose name is exactly the key wins. Everything
  // after its first '=' is returned unchanged, so "game=a=b" gives "a=b" and "game=" gives an
  // empty string. A bare "game" with no '=' gives nothing.
  const struct { std::string_view query; std::optional<std::string> want; } cases[] = {
      {"game=a=b", "a=b"},     {"x&game=1&game=2", "1"}, {"game", std::nullopt},
      {"&&game=&", ""},        {"", std::nullopt},       {"gam=e&game%3D=x", std::nullopt},
      {"game=a%20b+c", "a%20b+c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(query_value(c.query, "game"), c.want);
  }
}

class RecordingHost final : public Host {
 public:
  void emit(std::string_view event, const ordered_json& payload) override {
    events.push_back(std::string(event) + " " + to_text(payload));
  }
  void bring_window_forward() override { events.push_back("forward"); }
  void quit() override { events.push_back("quit"); }
  std::vector<std::string> events;
};

// PENDING_DEEP_LINK lives for the process; each test starts by emptying it.
class PendingLinkTest : public ::testing::Test {
 protected:
  // Drains any link left by an earlier test in the same process.
  PendingLinkTest() { (void)take_deep_link(); }

  std::string take() {
    const auto answer = deep_link_take(ctx_);
    EXPECT_TRUE(answer.ok());
    // The answer is turned into JSON text, which is "null" when nothing is pending.
    return answer ? to_text(*answer) : "";
  }

  Settings settings_;
  RecordingHost host_;
  CommandContext ctx_{settings_, host_};
};

TEST_F(PendingLinkTest, TakeAnswersNullThenTheLinkOnceThenNull) {
  EXPECT_EQ(take(), "null");
  keep_deep_link({"jx-birch"});
  // Taking returns the link and clears it, so the next take is null again.
  EXPECT_EQ(take(), R"({"action":"open","game":"jx-birch"})");
  EXPECT_EQ(take(), "null");
}

TEST_F(PendingLinkTest, ALaterCopyBringsTheWindowForwardAndItsLinkReplacesAnUntakenOne) {
  on_second_instance(host_, {EXE, "qvgame://open?game=first"}, "/somewhere");
  on_second_instance(host_, {EXE, "qvgame://open?game=second"}, "/somewhere");
  // Each later copy raises the window, then emits the deep-link event with a null payload; the
  // link itself is fetched with a take. The second link replaces the untaken first, so only
  // "second" comes back.
  EXPECT_EQ(host_.events,
            (std::vector<std::string>{"forward", "qv://deep-link null", "forward", "qv://deep-link null"}));
  EXPECT_EQ(take(), R"({"action":"open","game":"second"})");
  EXPECT_EQ(take(), "null");
}

TEST_F(PendingLinkTest, ALaterCopyWithoutALinkOnlyBringsTheWindowForward) {
  keep_deep_link({"kept"});
  // A copy with no link, or with an invalid id (uppercase "X"), only raises the window; the kept
  // link survives both.
  on_second_instance(host_, {EXE}, "/");
  on_second_instance(host_, {EXE, "qvgame://open?game=X"}, "/");
  EXPECT_EQ(host_.events, (std::vector<std::string>{"forward", "forward"}));
  EXPECT_EQ(take(), R"({"action":"open","game":"kept"})");
}

}  // namespace
}  // namespace qv
