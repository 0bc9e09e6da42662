/*
 * Checks that a launch handover, an argument list plus a working folder, survives encode_handover
 * and the two-step read: handover_body_length on the fixed-size header, then decode_handover_body
 * on the rest. Also checks that arguments are cut from the end to fit MAX_HANDOVER_BODY, and that
 * read_handover sorts bytes received so far into incomplete, whole or refused.
 */
#include "core/handover_message.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

std::optional<Handover> round_trip(const Handover& h) {
  const std::string message = encode_handover(h);
  // The length the header announces must equal exactly what follows it; a mismatch returns
  // nullopt, so the comparison with the input then fails.
  const auto length = handover_body_length(std::string_view(message).substr(0, HANDOVER_HEADER));
  if (!length || *length != message.size() - HANDOVER_HEADER) return std::nullopt;
  return decode_handover_body(std::string_view(message).substr(HANDOVER_HEADER));
}

TEST(HandoverMessage, CarriesEveryArgumentAndTheFolder) {
  const Handover cases[] = {
      {{"/opt/qv/qv-game", "qvgame://open?game=jx-birch", "", "two words"}, "/home/u/some folder"},
      {{"/opt/qv/qv-game"}, ""},
      {{}, "/"},
      {{"/p", "\xFF\xFE not text", "\xE0\xB8\x81"}, "/tmp"},
  };
  for (const auto& h : cases) {
    SCOPED_TRACE(h.cwd);
    EXPECT_EQ(round_trip(h), h);
  }
}

TEST(HandoverMessage, StaysUnderTheLimitByLeavingOutTrailingArguments) {
  // The third argument alone fills the whole body limit. It is left out, and so is every argument
  // after it, "after" included, while the first two and the folder are kept.
  const Handover h{{"/p", "qvgame://open?game=ab", std::string(MAX_HANDOVER_BODY, 'x'), "after"}, "/w"};
  const auto got = round_trip(h);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->args, (std::vector<std::string>{"/p", "qvgame://open?game=ab"}));
  EXPECT_EQ(got->cwd, "/w");
}

TEST(HandoverMessage, RefusesWhatNoLaterCopySends) {
  EXPECT_FALSE(handover_body_length(std::string("\x00\x04\x00\x01", 4)));  // one byte over the limit
  // With the last byte zero the header announces exactly the limit, which is still accepted.
  EXPECT_TRUE(handover_body_length(std::string("\x00\x04\x00\x00", 4)));
  EXPECT_FALSE(handover_body_length("abc"));
  EXPECT_FALSE(decode_handover_body(""));
  EXPECT_FALSE(decode_handover_body(std::string("/w\0/p", 5)));  // last text not ended
}

TEST(HandoverMessage, AReaderWaitsForTheWholeMessageAndRefusesWhatCannotBecomeOne) {
  using State = HandoverRead::State;
  const std::string whole = encode_handover({{"/p", "a"}, "/w"});
  // The over-limit header is refused before any body arrives. In the last case the header
  // announces two bytes, and their text has no ending NUL.
  const struct { const char* name; std::string received; State want; } cases[] = {
      {"nothing yet", "", State::incomplete},
      {"part of the header", whole.substr(0, 3), State::incomplete},
      {"part of the body", whole.substr(0, whole.size() - 1), State::incomplete},
      {"all of it", whole, State::whole},
      {"more than announced", whole + "x", State::refused},
      {"announced over the limit", std::string("\x7f\0\0\0x", 5), State::refused},
      {"a body that does not decode", std::string("\0\0\0\2ab", 6), State::refused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = read_handover(c.received);
    EXPECT_EQ(read.state, c.want);
    if (c.want == State::whole) {
      EXPECT_EQ(read.handover, (Handover{{"/p", "a"}, "/w"}));
    }
  }
}

}  // namespace
}  // namespace qv
