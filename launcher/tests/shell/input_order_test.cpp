#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "shell/input_order.h"

namespace qv::shell {

// A script of what happens, as the window plays it: "k<x>" a key given,
// "p<x>" a press or release, "m<x>" a pointer move, "w<x>" a wheel step,
// "seen" the page answers the question out, "quit" the page gives up. After
// each step the page is asked when the rule says so. `passed` is every event
// passed on to the view, in the order it went; `merged` the moves dropped
// for a later one.
TEST(InputOrder, AKeyOrClickWaitsOnlyForWhatTheOtherQueueMustBringFirst) {
  const struct {
    const char* name;
    std::vector<std::string> script;
    std::vector<std::string> passed;
    std::vector<std::string> merged;
    bool holding_at_end;
  } cases[] = {
      {"a page that keeps up gets each at once", {"pa", "seen", "kb", "seen", "mc", "seen"}, {"pa", "kb", "mc"}, {},
       false},
      {"keys go at once, one after another", {"k1", "k2", "k3"}, {"k1", "k2", "k3"}, {}, false},
      {"a click waits for the keys on their way", {"k1", "k2", "pdown", "seen"}, {"k1", "k2"}, {}, true},
      {"... until the page has seen the last, one answer per key the view sends",
       {"k1", "k2", "pdown", "seen", "seen"}, {"k1", "k2", "pdown"}, {}, false},
      {"a key waits for the press and release before it", {"pdown", "pup", "k1", "seen"}, {"pdown", "pup"}, {},
       true},
      {"... and goes once both are seen", {"pdown", "pup", "k1", "seen", "seen"}, {"pdown", "pup", "k1"}, {}, false},
      {"a key does not wait for moves, only for the release before them",
       {"pdown", "pup", "m1", "m2", "k1", "seen", "seen"}, {"pdown", "pup", "m1", "m2", "k1"}, {}, false},
      {"keys and moves go side by side", {"k1", "m1", "k2", "m2"}, {"k1", "m1", "k2", "m2"}, {}, false},
      {"keys typed after a held click wait behind it",
       {"kid", "pfield", "kpw", "seen"}, {"kid", "pfield"}, {}, true},
      {"... and go once it is seen", {"kid", "pfield", "kpw", "seen", "seen"}, {"kid", "pfield", "kpw"}, {}, false},
      {"moves behind a held press stay behind it, merged into the last",
       {"k1", "pdown", "m1", "m2", "m3", "seen"}, {"k1", "pdown", "m3"}, {"m1", "m2"}, false},
      {"a move is not merged across a release", {"k1", "pdown", "m1", "pup", "m2", "seen"},
       {"k1", "pdown", "m1", "pup", "m2"}, {}, false},
      {"wheel steps never wait for the page", {"k1", "m1", "w1", "w2"}, {"k1", "m1", "w1", "w2"}, {}, false},
      {"wheel steps after a held click wait behind it", {"k1", "k2", "pdown", "w1", "w2", "seen"}, {"k1", "k2"}, {},
       true},
      {"... and go with it", {"k1", "k2", "pdown", "w1", "w2", "seen", "seen"}, {"k1", "k2", "pdown", "w1", "w2"},
       {}, false},
      {"giving up lets everything go in order", {"k1", "pdown", "k2", "pup", "quit"}, {"k1", "pdown", "k2", "pup"},
       {}, false},
      {"after giving up the next event goes at once, whatever answers come late",
       {"k1", "k2", "pdown", "quit", "seen", "pup"}, {"k1", "k2", "pdown", "pup"}, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InputOrder<std::string> order;
    std::deque<InputOrder<std::string>::Question> asked;
    std::vector<std::string> passed, merged;
    for (const std::string& step : c.script) {
      std::vector<std::string> released;
      if (step == "seen") {
        ASSERT_FALSE(asked.empty()) << "no question out";
        order.seen(asked.front());
        asked.pop_front();
        released = order.release();
      } else if (step == "quit") {
        released = order.give_up();
      } else {
        const InputKind kind = step[0] == 'k'   ? InputKind::key
                               : step[0] == 'm' ? InputKind::move
                               : step[0] == 'w' ? InputKind::wheel
                                                : InputKind::pointer;
        if (order.admit(kind, step, merged)) passed.push_back(step);
      }
      passed.insert(passed.end(), released.begin(), released.end());
      if (order.needs_asking()) asked.push_back(order.ask());
    }
    EXPECT_EQ(passed, c.passed);
    EXPECT_EQ(merged, c.merged);
    EXPECT_EQ(order.is_holding(), c.holding_at_end);
  }
}

}  // namespace qv::shell
