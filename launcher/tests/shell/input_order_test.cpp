#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "shell/input_order.h"

namespace qv::shell {

// A script of what happens, as the window plays it: "k<x>" a key given,
// "p<x>" a press or release, "m<x>" a pointer move, "w<x>" a wheel step,
// "seen" the page answers the oldest question asked, "quit" the page gives
// up. After each step the page is asked about whatever went since the last
// question. `passed` is every event passed on to the view, in the order it
// went; `merged` the moves dropped for a later one.
TEST(InputOrder, AnEventGoesOnlyWhenTheViewCanSendItAtOnce) {
  const struct {
    const char* name;
    std::vector<std::string> script;
    std::vector<std::string> passed;
    std::vector<std::string> merged;
    bool holding_at_end;
  } cases[] = {
      {"a page that keeps up gets each at once", {"pa", "seen", "kb", "seen", "mc", "seen"}, {"pa", "kb", "mc"}, {},
       false},
      {"a key waits for the key before it", {"k1", "k2"}, {"k1"}, {}, true},
      {"... and goes once that is seen", {"k1", "k2", "seen"}, {"k1", "k2"}, {}, false},
      {"a click goes beside a key on its way", {"k1", "pdown"}, {"k1", "pdown"}, {}, false},
      {"a click waits for the keys held before it", {"k1", "k2", "pdown"}, {"k1"}, {}, true},
      {"... and goes right behind them", {"k1", "k2", "pdown", "seen"}, {"k1", "k2", "pdown"}, {}, false},
      {"a key waits for the release held before it", {"pdown", "pup", "k1", "seen"}, {"pdown", "pup", "k1"}, {},
       false},
      {"an answer about the keys does not let a release overtake its press",
       {"k1", "pdown", "pup", "seen"}, {"k1", "pdown"}, {}, true},
      {"keys and moves go side by side", {"k1", "m1", "k2", "m2", "seen"}, {"k1", "m1", "k2"}, {}, true},
      {"keys typed after a held click keep their order",
       {"kid", "kid2", "pfield", "kpw", "seen", "seen"}, {"kid", "kid2", "pfield", "kpw"}, {}, false},
      {"held moves in a row are merged into the last",
       {"m0", "m1", "m2", "m3", "seen"}, {"m0", "m3"}, {"m1", "m2"}, false},
      {"a move is not merged across a press", {"m0", "m1", "pdown", "m2", "seen", "seen", "seen"},
       {"m0", "m1", "pdown", "m2"}, {}, false},
      {"wheel steps never wait for the page", {"k1", "m1", "w1", "w2", "w3"}, {"k1", "m1", "w1", "w2", "w3"}, {},
       false},
      {"wheel steps after a held click wait behind it", {"k1", "k2", "pdown", "w1", "w2"}, {"k1"}, {}, true},
      {"... and go with it", {"k1", "k2", "pdown", "w1", "w2", "seen"}, {"k1", "k2", "pdown", "w1", "w2"}, {},
       false},
      {"an answer with nothing asked changes nothing", {"seen", "k1", "k2"}, {"k1"}, {}, true},
      {"giving up lets everything go in order", {"k1", "pdown", "k2", "pup", "quit"}, {"k1", "pdown", "k2", "pup"},
       {}, false},
      {"after giving up the next event goes at once, whatever answers come late",
       {"k1", "k2", "quit", "seen", "k3"}, {"k1", "k2", "k3"}, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InputOrder<std::string> order;
    std::deque<InputOrder<std::string>::Mark> asked;
    std::vector<std::string> passed, merged;
    for (const std::string& step : c.script) {
      std::vector<std::string> released;
      if (step == "seen") {
        order.seen(asked.empty() ? 0 : asked.front());
        if (!asked.empty()) asked.pop_front();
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
