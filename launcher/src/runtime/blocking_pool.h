// runtime/blocking_pool.h — the pool of threads for work that blocks: a
// libcurl transfer, waiting for an installer or uninstaller, a system tool.
//
// The threads are made once, when the pool is made (at start-up, see
// start_runtime), and live until the process ends; jobs wait in one queue,
// first come, first served. Making threads up front means a process limit
// met later never keeps a job from running, and a failure to make one is a
// failure text, never an exception.
//
// The size: these jobs wait (on the network, on another program) rather than
// compute, so the pool is sized by how many may wait at once, not by the
// processors. The page's largest burst is one release read per catalogue
// game every ten minutes beside a few installs (a download, then an
// installer that may run for minutes), uninstalls, picture downloads and the
// launcher update. No job waits for another job, so the queue always drains
// as jobs end; a burst beyond the pool only waits its turn. Only jobs that
// never end (an installer that never exits, a download that stalls without
// a limit) keep their threads, and it takes a pool's worth of them to stop
// blocking work. Any thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "core/result.h"

namespace qv {

inline constexpr std::size_t BLOCKING_POOL_THREADS = 32;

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

  // Makes up to `size` threads now, fewer when the system refuses some. A
  // pool with threads serves until the process ends: it is never destroyed.
  BlockingPool(std::size_t size, StartThread start_thread);
  BlockingPool(const BlockingPool&) = delete;
  BlockingPool& operator=(const BlockingPool&) = delete;

  // Queues the job. When the pool has no thread (all were refused) it tries
  // to make one now; when that fails too, the job is refused with the
  // system's text for the failure.
  void submit(std::unique_ptr<BlockingJob> job);

  std::size_t threads() const;

 private:
  Result<Unit> add_thread();  // with mutex_ held
  void serve();

  const std::size_t size_;
  const StartThread start_thread_;
  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::unique_ptr<BlockingJob>> queue_;
  std::size_t threads_ = 0;
  std::string last_failure_;
};

// The process's pool of BLOCKING_POOL_THREADS threads, made on first use
// (start_runtime makes it at start-up) and never destroyed.
BlockingPool& blocking_pool();

}  // namespace qv
