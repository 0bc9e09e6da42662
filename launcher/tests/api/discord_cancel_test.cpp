#include "api/discord_cancel.h"

#include <gtest/gtest.h>

namespace qv {

TEST(DiscordCancel, NewerSignInDropsTheOlderAndOnlyItsOwnHandleIsCleared) {
  int first = 0, second = 0;
  auto older = std::make_unique<CancelHandle>([&] { ++first; });
  const std::uint64_t older_id = older->id();
  put_discord_cancel(std::move(older));
  put_discord_cancel(std::make_unique<CancelHandle>([&] { ++second; }));
  EXPECT_EQ(first, 1);  // dropped: the older sign-in ends as cancelled
  EXPECT_EQ(second, 0);
  clear_discord_cancel(older_id);  // the older one ends: the newer one stays armed
  EXPECT_EQ(second, 0);
  fire_discord_cancel();
  EXPECT_EQ(second, 1);
  fire_discord_cancel();  // nothing left: nothing happens
  EXPECT_EQ(first + second, 2);
}

}  // namespace qv
