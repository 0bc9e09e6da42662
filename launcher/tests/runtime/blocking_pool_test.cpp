#include "runtime/blocking_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/thread.h"
#include "runtime/runtime.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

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

// Jobs that hold their threads until `open`; `running` counts those that
// have started, so a test can wait for them by order, not by time.
struct Gate {
  std::mutex m;
  std::condition_variable changed;
  int running = 0;
  bool opened = false;

  int hold(int value) {
    std::unique_lock lock(m);
    ++running;
    changed.notify_all();
    changed.wait(lock, [&] { return opened; });
    return value;
  }
  void wait_until_running(int n) {
    std::unique_lock lock(m);
    changed.wait(lock, [&] { return running >= n; });
  }
  void open() {
    std::lock_guard lock(m);
    opened = true;
    changed.notify_all();
  }
};

struct PoolJob {
  int value;
  bool held;  // waits at the gate
};

// Runs the jobs at once on `pool`; `between` runs on the awaiting side once
// every job has been submitted. Answers each job's result.
std::vector<Result<int>> run_all(BlockingPool& pool, const std::vector<PoolJob>& jobs, Gate& gate,
                                 const std::function<void()>& between = [] {}) {
  asio::io_context io;
  std::vector<Result<int>> out(jobs.size(), Result<int>(fail("not answered")));
  for (std::size_t i = 0; i < jobs.size(); ++i)
    asio::co_spawn(io, [&, i]() -> Task<void> {
      const PoolJob job = jobs[i];
      out[i] = co_await run_blocking_on(pool, [job, &gate] { return job.held ? gate.hold(job.value) : job.value; });
    }, asio::detached);
  asio::post(io, between);
  io.run();
  return out;
}

// Each job ran and gave its value.
void expect_values(const std::vector<Result<int>>& out, const std::vector<PoolJob>& jobs) {
  ASSERT_EQ(out.size(), jobs.size());
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(out[i]) << out[i].failure().message;
    EXPECT_EQ(*out[i], jobs[i].value);
  }
}

// Waits until `reached` holds for the pool; the deadline only ends a test
// that would otherwise hang.
bool eventually(const std::function<bool()>& reached) {
  for (const auto give_up = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < give_up;) {
    if (reached()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

// Waits for the pool to shrink to `n` threads; the retirement timer is the
// pool's.
bool shrinks_to(const BlockingPool& pool, std::size_t n) {
  return eventually([&] { return pool.threads() == n; });
}

TEST(BlockingPool, GrowsForJobsThatHoldTheirThreadsAndRetiresTheExtraOnesWhenIdle) {
  // 40 jobs that each wait for all 40 to be running: on a pool that queued
  // any of them behind the others they would never all start.
  auto* pool = new BlockingPool({4, 512, 20ms}, platform::start_detached_thread);  // never destroyed
  ASSERT_EQ(pool->threads(), 4u);
  Gate gate;
  std::vector<PoolJob> jobs;
  for (int i = 0; i < 40; ++i) jobs.push_back({i, true});
  const auto out = run_all(*pool, jobs, gate, [&] {
    gate.wait_until_running(40);
    gate.open();
  });
  expect_values(out, jobs);
  EXPECT_TRUE(shrinks_to(*pool, 4)) << pool->threads() << " threads left";
  // The kept threads still serve.
  Gate none;
  expect_values(run_all(*pool, {{7, false}}, none), {{7, false}});
}

TEST(BlockingPool, AThreadThatCannotBeMadeFailsOnlyItsOwnJob) {
  LimitedThreads limit;
  auto* pool = new BlockingPool({0, 512, 60s}, limit.starter());
  ASSERT_EQ(pool->threads(), 0u);
  Gate none;
  const auto refused = run_all(*pool, {{1, false}}, none);
  ASSERT_FALSE(refused[0]);
  EXPECT_EQ(refused[0].failure().message, "Resource temporarily unavailable");

  // Two threads can be made, a third cannot: the two held jobs run on, the
  // third fails at once with the system's text.
  *limit.allowed = 2;
  Gate gate;
  std::vector<Result<int>> third;
  const std::vector<PoolJob> held_jobs = {{10, true}, {11, true}};
  const auto held = run_all(*pool, held_jobs, gate, [&] {
    gate.wait_until_running(2);
    third = run_all(*pool, {{12, false}}, gate);
    gate.open();
  });
  ASSERT_FALSE(third[0]);
  EXPECT_EQ(third[0].failure().message, "Resource temporarily unavailable");
  expect_values(held, held_jobs);
  EXPECT_EQ(pool->threads(), 2u);
  // Now idle, they serve without a new thread. A job's answer can arrive
  // before its thread is back waiting, so wait for both to be.
  ASSERT_TRUE(eventually([&] { return pool->idle_threads() == 2; }));
  const std::vector<PoolJob> later = {{13, false}, {14, false}};
  expect_values(run_all(*pool, later, gate), later);
}

TEST(BlockingPool, PastTheCapJobsWaitTheirTurn) {
  auto* pool = new BlockingPool({0, 2, 60s}, platform::start_detached_thread);
  Gate gate;
  std::vector<PoolJob> jobs = {{0, true}, {1, true}};
  for (int i = 2; i < 6; ++i) jobs.push_back({i, false});
  const auto out = run_all(*pool, jobs, gate, [&] {
    gate.wait_until_running(2);
    gate.open();
  });
  expect_values(out, jobs);
  EXPECT_EQ(pool->threads(), 2u);
}

}  // namespace
}  // namespace qv
