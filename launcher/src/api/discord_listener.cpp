#include "api/discord_listener.h"

#include <algorithm>

#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/awaitable_operators.hpp>

#include "api/discord_pages.h"
#include "api/request_reader.h"
#include "core/url.h"

namespace qv {
namespace {

using asio::ip::tcp;
using namespace asio::experimental::awaitable_operators;
constexpr auto USE_TUPLE = asio::experimental::as_tuple(asio::use_awaitable);
using Strand = asio::strand<asio::io_context::executor_type>;

Task<void> reply_and_close(tcp::socket& socket, std::string_view reply) {
  // Write and shutdown failures change nothing: the browser just shows less.
  co_await asio::async_write(socket, asio::buffer(reply), USE_TUPLE);
  std::error_code ignored;
  socket.shutdown(tcp::socket::shutdown_send, ignored);
  socket.close(ignored);
}

}  // namespace

struct DiscordListener::State {
  explicit State(Strand s) : strand(s), acceptor(s), cancel_signal(s) {
    cancel_signal.expires_at(asio::steady_timer::time_point::max());
  }
  Strand strand;
  tcp::acceptor acceptor;
  // Never expires by itself: a fired handle sets it to the past, so a wait
  // started after the firing still sees it.
  asio::steady_timer cancel_signal;
};

DiscordListener::DiscordListener(std::shared_ptr<State> state, std::uint16_t port)
    : state_(std::move(state)), port_(port) {}

DiscordListener::~DiscordListener() = default;

Result<std::shared_ptr<DiscordListener>> DiscordListener::open() {
  auto state = std::make_shared<State>(asio::make_strand(runtime()));
  std::error_code error;
  const tcp::endpoint loopback(asio::ip::make_address_v4("127.0.0.1"), 0);
  state->acceptor.open(loopback.protocol(), error);
  if (!error) state->acceptor.bind(loopback, error);
  if (!error) state->acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (error) return fail("เปิดช่องรับผลการเข้าสู่ระบบไม่ได้: " + error.message());
  const tcp::endpoint bound = state->acceptor.local_endpoint(error);
  if (error) return fail(error.message());
  return std::shared_ptr<DiscordListener>(new DiscordListener(std::move(state), bound.port()));
}

std::unique_ptr<CancelHandle> DiscordListener::cancel_handle() {
  // The handle may outlive the listener and fire from any thread: it keeps
  // the state only weakly, and touches the signal on the strand alone.
  return std::make_unique<CancelHandle>([strand = state_->strand, weak = std::weak_ptr<State>(state_)] {
    asio::post(strand, [weak] {
      if (const auto state = weak.lock()) state->cancel_signal.expires_at(asio::steady_timer::time_point::min());
    });
  });
}

// The wait itself, on the listener's strand. A plain coroutine function, not
// a lambda: GCC 12 destroys a coroutine lambda's captures twice when asio
// moves it (runtime/gcc12.md).
Task<WaitOutcome> wait_on_strand(std::shared_ptr<DiscordListener::State> state, ListenerLimits limits) {
  DiscordListener::State& s = *state;
  asio::steady_timer overall(s.strand);
  overall.expires_after(limits.wait);
  WaitOutcome outcome;
  for (;;) {
    // Checked before each wait: with connections queued, the accept is
    // ready at once and could win over a limit that has passed, for as long
    // as connections keep coming.
    if (overall.expiry() <= asio::steady_timer::clock_type::now()) {
      outcome.end = WaitEnd::timed_out;
      break;
    }
    auto event = co_await (s.cancel_signal.async_wait(USE_TUPLE) || overall.async_wait(USE_TUPLE) ||
                           s.acceptor.async_accept(USE_TUPLE));
    if (event.index() == 0) {
      outcome.end = WaitEnd::cancelled;
      break;
    }
    if (event.index() == 1) {
      outcome.end = WaitEnd::timed_out;
      break;
    }
    auto [accept_error, socket] = std::move(std::get<2>(event));
    if (accept_error) continue;  // the next connection may still be the browser
    // The read limit, but never past the overall one: a connection that
    // sends slowly would otherwise carry the wait beyond it.
    asio::steady_timer read_deadline(s.strand);
    read_deadline.expires_at(std::min(asio::steady_timer::clock_type::now() + limits.read, overall.expiry()));
    const auto request = co_await read_request(socket, read_deadline);
    if (!request) continue;  // closed unanswered
    const auto target = callback_target(*request);
    if (!target) {
      co_await reply_and_close(socket, NOT_FOUND_REPLY);
      continue;
    }
    const auto url = parse_url("http://127.0.0.1" + *target);
    outcome.end = WaitEnd::callback;
    outcome.callback = {url_query_value(url, "ticket"), url_query_value(url, "error")};
    const bool success = outcome.callback.ticket && !outcome.callback.error;
    co_await reply_and_close(socket, login_result_page(success ? LoginOutcome::success : LoginOutcome::failure,
                                                       discord_error_message(outcome.callback.error.value_or(""))));
    break;
  }
  std::error_code ignored;
  s.acceptor.close(ignored);
  co_return outcome;
}

Task<WaitOutcome> DiscordListener::wait(ListenerLimits limits) {
  co_return co_await asio::co_spawn(state_->strand, wait_on_strand(state_, limits), asio::use_awaitable);
}

}  // namespace qv
