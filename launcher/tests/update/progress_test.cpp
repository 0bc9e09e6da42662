/*
 * Checks that received_percent gives received over total as a percentage and that its JSON text is
 * the shortest form that reads back the same, keeping a trailing .0 on whole values such as 0 of
 * 5.
 */
#include "update/progress.h"

#include <gtest/gtest.h>

#include "core/json.h"

namespace qv::update {

TEST(SelfUpdateProgress, PercentKeepsItsFractionAndPrintsShortest) {
  const struct {
    std::uint64_t received, total;
    const char* text;
  } cases[] = {
      {250, 1000, "25.0"}, {500, 1000, "50.0"}, {1000, 1000, "100.0"}, {3, 8, "37.5"},
      {1, 3, "33.33333333333333"}, {2, 3, "66.66666666666666"},
      // Here the JSON library's own writer gives 20.359281437125748.
      {34, 167, "20.35928143712575"}, {0, 5, "0.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(to_text(ordered_json(received_percent(c.received, c.total))), c.text);
  }
}

}  // namespace qv::update
