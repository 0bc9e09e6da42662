#include "runtime/runtime.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace qv {

asio::io_context& runtime() {
  // Never destroyed: the process ends with _exit while workers may still run.
  static asio::io_context* const context = [] {
    auto* ctx = new asio::io_context();
    static auto* const keep_alive = new asio::executor_work_guard<asio::io_context::executor_type>(ctx->get_executor());
    (void)keep_alive;
    unsigned workers = std::thread::hardware_concurrency();
    if (workers == 0) workers = 1;
    for (unsigned i = 0; i < workers; ++i) std::thread([ctx] { ctx->run(); }).detach();
    return ctx;
  }();
  return *context;
}

void spawn_detached(Task<void> task) {
  asio::co_spawn(runtime(), std::move(task), [](const std::exception_ptr& error) {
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
