#include "runtime/blocking_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/thread.h"
#include "runtime/runtime.h"

namespace qv {
namespace {

// Makes threads while `allowed` says so; refuses the rest as a process
// limit would.
struct LimitedThreads {
  std::shared_ptr<std::atomic<int>> allowed = std::make_shared<std::atomic<int>>(0);
  BlockingPool::StartThread starter() const {
    return [allowed = allowed](std::function<void()> work) -> Result<Unit> {
      if (allowed->fetch_sub(1) <= 0) return fail("Resource temporarily unavailable");
      return platform::start_detached_thread(std::move(work));
    };
  }
};

Task<void> run_job(BlockingPool& pool, int value, std::atomic<int>& ran, Result<int>& out) {
  out = co_await run_blocking_on(pool, [value, &ran] {
    ++ran;
    return value;
  });
}

// Runs `values.size()` jobs at once on `pool` and waits for every answer.
std::vector<Result<int>> run_all(BlockingPool& pool, const std::vector<int>& values, std::atomic<int>& ran) {
  asio::io_context io;
  std::vector<Result<int>> out(values.size(), Result<int>(fail("not answered")));
  for (size_t i = 0; i < values.size(); ++i)
    asio::co_spawn(io, run_job(pool, values[i], ran, out[i]), asio::detached);
  io.run();
  return out;
}

TEST(BlockingPool, WithoutAThreadAJobFailsWithTheSystemsTextAndALaterOneRunsOnceThreadsCanBeMade) {
  LimitedThreads limit;
  auto* pool = new BlockingPool(4, limit.starter());  // never destroyed once it has threads
  ASSERT_EQ(pool->threads(), 0u);
  std::atomic<int> ran = 0;
  const auto refused = run_all(*pool, {1}, ran);
  ASSERT_FALSE(refused[0]);
  EXPECT_EQ(refused[0].failure().message, "Resource temporarily unavailable");
  EXPECT_EQ(ran, 0);

  *limit.allowed = 1;  // the limit has passed
  const auto served = run_all(*pool, {7}, ran);
  ASSERT_TRUE(served[0]);
  EXPECT_EQ(*served[0], 7);
  EXPECT_EQ(pool->threads(), 1u);
}

TEST(BlockingPool, JobsBeyondItsThreadsWaitTheirTurn) {
  LimitedThreads limit;
  *limit.allowed = 2;
  auto* pool = new BlockingPool(8, limit.starter());  // the system gave two of eight
  ASSERT_EQ(pool->threads(), 2u);
  // Two jobs hold both threads until every job has been queued.
  std::atomic<bool> release = false;
  std::atomic<int> ran = 0;
  asio::io_context io;
  std::vector<Result<int>> out(6, Result<int>(fail("not answered")));
  for (int i = 0; i < 2; ++i)
    asio::co_spawn(io, [&, i]() -> Task<void> {
      out[i] = co_await run_blocking_on(*pool, [&, i] {
        while (!release) std::this_thread::yield();
        ++ran;
        return i;
      });
    }, asio::detached);
  for (int i = 2; i < 6; ++i) asio::co_spawn(io, run_job(*pool, i, ran, out[i]), asio::detached);
  asio::post(io, [&] { release = true; });
  io.run();
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(out[i]);
    EXPECT_EQ(*out[i], i);
  }
  EXPECT_EQ(ran, 6);
}

}  // namespace
}  // namespace qv
