/*
 * Runs work on a pthread in two ways. run_on_thread_with_stack starts one with a chosen stack size
 * and joins it, so the work can stay in the caller's frame. start_detached_thread moves the work
 * to the heap and hands ownership to the detached thread, which deletes it when the work returns.
 */
#include "platform/thread.h"

#include <pthread.h>

#include <memory>

#include "platform/linux/posix.h"

namespace qv::platform {
namespace {

void* run_work(void* p) {
  (*static_cast<std::function<void()>*>(p))();
  return nullptr;
}

}  // namespace

bool run_on_thread_with_stack(std::size_t stack_bytes, std::function<void()> work) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  // A size the system refuses gives false without starting a thread.
  const bool sized = pthread_attr_setstacksize(&attr, stack_bytes) == 0;
  pthread_t thread;
  // &work points into this frame; that stays valid because the join below waits for the thread to
  // finish.
  const bool started = sized && pthread_create(&thread, &attr, run_work, &work) == 0;
  pthread_attr_destroy(&attr);
  if (!started) return false;
  pthread_join(thread, nullptr);
  return true;
}

Result<Unit> start_detached_thread(std::function<void()> work) {
  auto owned = std::make_unique<std::function<void()>>(std::move(work));
  pthread_attr_t attr;
  if (const int error = pthread_attr_init(&attr); error != 0) return fail(posix::error_text(error));
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  const int error = pthread_create(
      &thread, &attr,
      [](void* p) -> void* {
        std::unique_ptr<std::function<void()>> taken(static_cast<std::function<void()>*>(p));
        (*taken)();
        return nullptr;
      },
      owned.get());
  pthread_attr_destroy(&attr);
  if (error != 0) return fail(posix::error_text(error));
  // Released only once pthread_create has succeeded; on any earlier failure the unique_ptr still
  // frees the work.
  owned.release();  // the thread owns it now
  return Unit{};
}

}  // namespace qv::platform
