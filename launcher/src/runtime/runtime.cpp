/*
 * Creates the process's io_context on first use and keeps it running on detached workers, one per
 * logical processor. It also runs detached coroutines on it, ending the process when one throws.
 * start_runtime forces both the context and the blocking pool into existence.
 */
#include "runtime/runtime.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <thread>

#include "platform/thread.h"

namespace qv {

asio::io_context& runtime() {
  // Never destroyed: the process ends with _exit while workers may still run.
  static asio::io_context* const context = [] {
    auto* ctx = new asio::io_context();
    // The work guard keeps run() from returning while the context has no pending work, so workers
    // stay between tasks.
    static auto* const keep_alive = new asio::executor_work_guard<asio::io_context::executor_type>(ctx->get_executor());
    (void)keep_alive;
    unsigned workers = std::thread::hardware_concurrency();
    // hardware_concurrency answers 0 when the count is unknown.
    if (workers == 0) workers = 1;
    unsigned started = 0;
    // Only the last refusal's text is kept, for the message below.
    std::string refused;
    for (unsigned i = 0; i < workers; ++i) {
      auto made = platform::start_detached_thread([ctx] { ctx->run(); });
      if (made) ++started;
      else refused = made.failure().message;
    }
    if (started == 0) {
      std::fprintf(stderr, "internal failure: no worker of the runtime could be started: %s\n", refused.c_str());
      std::abort();
    }
    return ctx;
  }();
  return *context;
}

void start_runtime() {
  (void)runtime();
  (void)blocking_pool();
}

void spawn_detached(Task<void> task) {
  asio::co_spawn(runtime(), std::move(task), [](const std::exception_ptr& error) {
    // A null exception pointer means the coroutine finished normally.
    if (!error) return;
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "internal failure in a task: %s\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "internal failure in a task\n");
    }
    std::abort();
  });
}

}  // namespace qv
