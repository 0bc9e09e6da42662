// runtime/runtime.h — the asynchronous runtime the task commands run on, and
// the blocking pool beside it.
//
// The runtime is one asio io_context run by one worker per logical processor,
// created on first use and never destroyed. Task commands are coroutines on
// it: they await, never block. Anything that blocks a thread (a libcurl
// transfer, waiting for an installer, a system tool) goes through
// run_blocking, which runs it on the blocking pool (runtime/blocking_pool.h),
// so a two-core machine never starves the timers or the loopback listener.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <asio.hpp>

#include "core/result.h"
#include "runtime/blocking_pool.h"

namespace qv {

template <class T>
using Task = asio::awaitable<T>;

// The shared runtime; its workers start on the first call. When the system
// refuses some workers it runs with fewer; when it refuses all of them the
// process ends at once, since no command could ever be answered.
asio::io_context& runtime();

// Makes the runtime's workers and the blocking pool now. Start-up calls it
// once, so that a process limit met later cannot keep a command from running.
void start_runtime();

// Runs a coroutine detached on the runtime: nobody waits for it or cancels
// it. An exception escaping it is a bug and ends the process.
void spawn_detached(Task<void> task);

namespace detail {

// The work of one run_blocking call and the awaiting coroutine's handler.
template <class F, class T, class Handler, class Executor>
class PooledJob final : public BlockingJob {
 public:
  PooledJob(F* work, Handler handler, Executor executor)
      : work_(work), handler_(std::move(handler)), executor_(std::move(executor)) {}
  void run() override { finish(Result<T>((*work_)())); }
  void refuse(Failure why) override { finish(Result<T>(std::move(why))); }

 private:
  // The caller resumes on its own executor, never on the pool thread.
  void finish(Result<T> result) {
    work_.reset();
    auto target = asio::get_associated_executor(handler_, executor_);
    asio::post(target, [h = std::move(handler_), r = std::move(result)]() mutable { std::move(h)(std::move(r)); });
  }
  std::unique_ptr<F> work_;
  Handler handler_;
  Executor executor_;
};

}  // namespace detail

// Runs `work` on a thread of `pool` and resumes the caller on its own
// executor with the result; fails with the system's text when the pool
// cannot run it (it has no thread and none can be made). The work owns what
// it captures.
template <class F>
auto run_blocking_on(BlockingPool& pool, F work) -> Task<Result<std::invoke_result_t<F&>>> {
  using T = std::invoke_result_t<F&>;
  static_assert(!std::is_void_v<T>, "run_blocking needs a value; return qv::Unit");
  auto executor = co_await asio::this_coro::executor;
  using Executor = decltype(executor);
  // The initiation below is copied around by asio's coroutine machinery,
  // which GCC 12 gets wrong for captures that own memory (a std::string is
  // freed from the wrong place). It therefore carries only raw pointers;
  // the job takes ownership of the work. (All such workarounds: runtime/gcc12.md.)
  F* owned = new F(std::move(work));
  BlockingPool* on = &pool;
  co_return co_await asio::async_initiate<decltype(asio::use_awaitable), void(Result<T>)>(
      [owned, on, executor](auto handler) {
        using Job = detail::PooledJob<F, T, decltype(handler), Executor>;
        on->submit(std::make_unique<Job>(owned, std::move(handler), executor));
      },
      asio::use_awaitable);
}

// run_blocking_on the process's pool.
template <class F>
auto run_blocking(F work) -> Task<Result<std::invoke_result_t<F&>>> {
  co_return co_await run_blocking_on(blocking_pool(), std::move(work));
}

// The one way to read what run_blocking gives for work that answers a
// Result itself: a single Result. When the pool could not run the work, the
// pool's text alone; when the work failed, its text after `prefix` (the
// caller's wording, "could not start …: "). A plain function, applied to the
// awaited value: `unpooled(co_await run_blocking(work), "…: ")`.
template <class T>
Result<T> unpooled(Result<Result<T>> pooled, std::string_view prefix = {}) {
  if (!pooled) return pooled.failure();
  if (!*pooled) return fail(std::string(prefix) + pooled->failure().message);
  return std::move(*pooled);
}

}  // namespace qv
