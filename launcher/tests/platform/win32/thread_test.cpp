/*
 * Checks that run_on_thread_with_stack runs its callable on a thread whose stack spans at least
 * the size asked.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/thread.h"

namespace qv::platform {
namespace {

TEST(ThreadTest, TheStackIsAsLargeAsAsked) {
  ULONG_PTR low = 0, high = 0;
  ASSERT_TRUE(run_on_thread_with_stack(8u << 20, [&] { ::GetCurrentThreadStackLimits(&low, &high); }));
  EXPECT_GE(high - low, 8u << 20);
}

}  // namespace
}  // namespace qv::platform
