#include "runtime/blocking_pool.h"

#include <utility>

#include "platform/thread.h"

namespace qv {

BlockingPool::BlockingPool(std::size_t size, StartThread start_thread)
    : size_(size), start_thread_(std::move(start_thread)) {
  std::lock_guard lock(mutex_);
  while (threads_ < size_)
    if (!add_thread()) break;
}

Result<Unit> BlockingPool::add_thread() {
  auto started = start_thread_([this] { serve(); });
  if (!started) {
    last_failure_ = started.failure().message;
    return started;
  }
  ++threads_;
  return Unit{};
}

void BlockingPool::submit(std::unique_ptr<BlockingJob> job) {
  {
    std::lock_guard lock(mutex_);
    // A pool that could make no thread at start-up tries again: the limit
    // may have passed.
    if (threads_ > 0 || add_thread()) {
      queue_.push_back(std::move(job));
      ready_.notify_one();
      return;
    }
  }
  job->refuse(fail(last_failure_));
}

std::size_t BlockingPool::threads() const {
  std::lock_guard lock(mutex_);
  return threads_;
}

void BlockingPool::serve() {
  while (true) {
    std::unique_ptr<BlockingJob> job;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [&] { return !queue_.empty(); });
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    job->run();
  }
}

BlockingPool& blocking_pool() {
  // Never destroyed: its threads serve until the process ends.
  static auto* const pool = new BlockingPool(BLOCKING_POOL_THREADS, platform::start_detached_thread);
  return *pool;
}

}  // namespace qv
