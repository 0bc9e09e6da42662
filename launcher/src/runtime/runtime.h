// runtime/runtime.h — the asynchronous runtime the task commands run on, and
// the blocking pool beside it.
//
// The runtime is one asio io_context run by one worker per logical processor,
// created on first use and never destroyed. Task commands are coroutines on
// it: they await, never block. Anything that blocks a thread (a libcurl
// transfer, waiting for an installer, a system tool) goes through
// run_blocking, which runs it on a thread of its own outside the runtime, so
// a two-core machine never starves the timers or the loopback listener.
#pragma once

#include <functional>
#include <memory>
#include <thread>
#include <type_traits>
#include <utility>

#include <asio.hpp>

namespace qv {

template <class T>
using Task = asio::awaitable<T>;

// The shared runtime; its workers start on the first call.
asio::io_context& runtime();

// Runs a coroutine detached on the runtime: nobody waits for it or cancels
// it. An exception escaping it is a bug and ends the process.
void spawn_detached(Task<void> task);

// Runs `work` on a thread of the blocking pool and resumes the caller on its
// own executor with the result. The work owns what it captures.
template <class F>
auto run_blocking(F work) -> Task<std::invoke_result_t<F&>> {
  using T = std::invoke_result_t<F&>;
  static_assert(!std::is_void_v<T>, "run_blocking needs a value; return qv::Unit");
  auto executor = co_await asio::this_coro::executor;
  // The initiation below is copied around by asio's coroutine machinery,
  // which GCC 12 gets wrong for captures that own memory (a std::string is
  // freed from the wrong place). It therefore carries only a raw pointer;
  // the pool thread takes ownership of the work.
  F* owned = new F(std::move(work));
  co_return co_await asio::async_initiate<decltype(asio::use_awaitable), void(T)>(
      [owned, executor](auto handler) {
        std::thread([owned, executor, handler = std::move(handler)]() mutable {
          T value = [owned] {
            std::unique_ptr<F> taken(owned);
            return (*taken)();
          }();
          auto target = asio::get_associated_executor(handler, executor);
          asio::post(target, [handler = std::move(handler), value = std::move(value)]() mutable {
            std::move(handler)(std::move(value));
          });
        }).detach();
      },
      asio::use_awaitable);
}

}  // namespace qv
