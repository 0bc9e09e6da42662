#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/input_order.h"

namespace qv::shell {

// A script of what happens: "k<x>" a key given, "p<x>" a press or release,
// "m<x>" a pointer move, "seen" the page has seen the event passed on last,
// "quit" the page gives up. `passed` is every event passed on to the view,
// in the order it went; `merged` the moves dropped for a later one.
TEST(InputOrder, EachEventWaitsUntilThePageHasSeenTheOneBefore) {
  const struct {
    const char* name;
    std::vector<std::string> script;
    std::vector<std::string> passed;
    std::vector<std::string> merged;
    bool waiting_at_end;
  } cases[] = {
      {"a page that keeps up gets each at once", {"pa", "seen", "kb", "seen", "mc", "seen"}, {"pa", "kb", "mc"}, {},
       false},
      {"a click waits for the keys before it", {"k1", "k2", "pdown", "seen"}, {"k1", "k2"}, {}, true},
      {"... and goes once they are seen", {"k1", "k2", "pdown", "seen", "seen"}, {"k1", "k2", "pdown"}, {}, true},
      {"a key waits for the move, press and release before it",
       {"mto", "pdown", "pup", "k1", "seen", "seen"}, {"mto", "pdown", "pup"}, {}, true},
      {"keys typed after a held click keep their order",
       {"kid", "pfield", "kpw", "seen", "seen", "seen"}, {"kid", "pfield", "kpw"}, {}, false},
      {"held moves in a row are merged into the last",
       {"k1", "m1", "m2", "m3", "seen", "seen"}, {"k1", "m3"}, {"m1", "m2"}, false},
      {"a move is not merged across a press", {"k1", "m1", "pdown", "m2", "seen", "seen", "seen"},
       {"k1", "m1", "pdown", "m2"}, {}, true},
      {"the move waited for is not merged", {"m1", "m2", "seen"}, {"m1", "m2"}, {}, true},
      {"a report with nothing passed on changes nothing", {"seen", "k1", "pclick"}, {"k1"}, {}, true},
      {"giving up lets everything go in order", {"k1", "pdown", "k2", "pup", "quit"}, {"k1", "pdown", "k2", "pup"},
       {}, false},
      {"after giving up the next event goes at once", {"k1", "k2", "quit", "pclick"}, {"k1", "k2", "pclick"}, {},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InputOrder<std::string> order;
    std::vector<std::string> passed, merged;
    for (const std::string& step : c.script) {
      std::vector<std::string> released;
      if (step == "seen") released = order.seen();
      else if (step == "quit") released = order.give_up();
      else {
        const InputKind kind = step[0] == 'k' ? InputKind::key : step[0] == 'm' ? InputKind::move : InputKind::press;
        if (order.admit(kind, step, merged)) passed.push_back(step);
      }
      passed.insert(passed.end(), released.begin(), released.end());
    }
    EXPECT_EQ(passed, c.passed);
    EXPECT_EQ(merged, c.merged);
    EXPECT_EQ(order.is_waiting(), c.waiting_at_end);
  }
}

}  // namespace qv::shell
