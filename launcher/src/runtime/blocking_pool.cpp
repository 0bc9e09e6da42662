#include "runtime/blocking_pool.h"

#include <utility>

#include "platform/thread.h"

namespace qv {

BlockingPool::BlockingPool(BlockingPoolLimits limits, StartThread start_thread)
    : limits_(limits), start_thread_(std::move(start_thread)) {
  std::lock_guard lock(mutex_);
  while (threads_ < limits_.kept) {
    if (!start_thread_([this] { serve(); })) break;
    ++threads_;
  }
}

void BlockingPool::submit(std::unique_ptr<BlockingJob> job) {
  std::unique_lock lock(mutex_);
  queue_.push_back(std::move(job));
  // Each idle thread takes one queued job; a job beyond them needs a thread
  // of its own.
  if (queue_.size() <= idle_) {
    ready_.notify_one();
    return;
  }
  if (threads_ >= limits_.most) return;
  // Made under the lock: the new thread takes the job once it may look.
  auto started = start_thread_([this] { serve(); });
  if (started) {
    ++threads_;
    return;
  }
  // Only this job needed the thread; others queued before it have theirs.
  std::unique_ptr<BlockingJob> refused = std::move(queue_.back());
  queue_.pop_back();
  lock.unlock();
  refused->refuse(started.failure());
}

std::size_t BlockingPool::threads() const {
  std::lock_guard lock(mutex_);
  return threads_;
}

std::size_t BlockingPool::idle_threads() const {
  std::lock_guard lock(mutex_);
  return idle_;
}

void BlockingPool::serve() {
  std::unique_lock lock(mutex_);
  while (true) {
    ++idle_;
    const bool has_job = ready_.wait_for(lock, limits_.idle_limit, [&] { return !queue_.empty(); });
    --idle_;
    if (!has_job) {
      if (threads_ > limits_.kept) {
        --threads_;
        return;
      }
      continue;
    }
    std::unique_ptr<BlockingJob> job = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    job->run();
    job.reset();
    lock.lock();
  }
}

BlockingPool& blocking_pool() {
  // Never destroyed: its threads serve until the process ends.
  static auto* const pool = new BlockingPool(BLOCKING_POOL_LIMITS, platform::start_detached_thread);
  return *pool;
}

}  // namespace qv
