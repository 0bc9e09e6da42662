// runtime/blocking_pool.h — the pool of threads for work that blocks: a
// libcurl transfer, waiting for an installer or uninstaller, a system tool.
//
// These jobs wait (on the network, on another program) rather than compute,
// and one that never ends (a stalled peer, an installer that never exits)
// keeps its thread. So no job ever waits behind another: a job finds an
// idle thread or gets a new one, up to a high cap (`most`), and only past
// that cap waits its turn in the queue. Threads beyond the `kept` ones are
// retired once idle for `idle_limit`.
//
// The `kept` threads are made when the pool is made (at start-up, see
// start_runtime) and live until the process ends, so a process limit met
// later still leaves that many to run jobs. A thread that cannot be made
// fails only the job that needed it, with the system's text, never with an
// exception; every other job goes on. Any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "core/result.h"

namespace qv {

struct BlockingPoolLimits {
  std::size_t kept;                     // made at once, never retired
  std::size_t most;                     // threads at most; past it jobs queue
  std::chrono::milliseconds idle_limit;  // idle this long, a thread beyond `kept` ends
};

// The process's pool: a burst of stalled transfers or installers is far
// below the cap, and an idle thread costs little while it waits.
inline constexpr BlockingPoolLimits BLOCKING_POOL_LIMITS{32, 512, std::chrono::seconds(5)};

// One queued piece of work. Exactly one of the two is called, once.
class BlockingJob {
 public:
  virtual ~BlockingJob() = default;
  virtual void run() = 0;                 // on a pool thread
  virtual void refuse(Failure why) = 0;   // on the submitting thread: the job cannot run
};

class BlockingPool {
 public:
  // How a thread is made: runs the function on a new detached thread, or
  // fails with the system's text.
  using StartThread = std::function<Result<Unit>(std::function<void()>)>;

  // Makes up to `limits.kept` threads now, fewer when the system refuses
  // some. A pool with threads serves until the process ends: it is never
  // destroyed.
  BlockingPool(BlockingPoolLimits limits, StartThread start_thread);
  BlockingPool(const BlockingPool&) = delete;
  BlockingPool& operator=(const BlockingPool&) = delete;

  // Hands the job to an idle thread, or to a new one while the pool is
  // below its cap; at the cap it waits for the first thread to come free.
  // When the new thread cannot be made, the job is refused with the
  // system's text for the failure.
  void submit(std::unique_ptr<BlockingJob> job);

  std::size_t threads() const;       // alive now, busy or idle
  std::size_t idle_threads() const;  // waiting for a job now

 private:
  void serve();

  const BlockingPoolLimits limits_;
  const StartThread start_thread_;
  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::unique_ptr<BlockingJob>> queue_;
  std::size_t threads_ = 0;
  std::size_t idle_ = 0;  // threads waiting for a job
};

// The process's pool with BLOCKING_POOL_LIMITS, made on first use
// (start_runtime makes it at start-up) and never destroyed.
BlockingPool& blocking_pool();

}  // namespace qv
