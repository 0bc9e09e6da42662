#include "api/discord_listener.h"

#include <gtest/gtest.h>

#include <future>
#include <string>

#include "api/discord_pages.h"

namespace qv {
namespace {

using asio::ip::tcp;
using namespace std::chrono_literals;

// Runs the listener's wait on the runtime; the test thread plays the browser
// with plain blocking sockets.
std::future<WaitOutcome> start_wait(std::shared_ptr<DiscordListener> listener, ListenerLimits limits) {
  auto promise = std::make_shared<std::promise<WaitOutcome>>();
  auto future = promise->get_future();
  spawn_detached([](std::shared_ptr<DiscordListener> l, ListenerLimits lim,
                    std::shared_ptr<std::promise<WaitOutcome>> p) -> Task<void> {
    p->set_value(co_await l->wait(lim));
  }(std::move(listener), limits, promise));
  return future;
}

struct Browser {
  asio::io_context io;
  tcp::socket socket{io};

  std::error_code connect(std::uint16_t port) {
    std::error_code error;
    socket.connect(tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), port), error);
    return error;
  }
  void send(std::string_view bytes) { asio::write(socket, asio::buffer(bytes)); }
  // Everything until the listener closes the connection.
  std::string reply() {
    std::string all;
    char buffer[4096];
    std::error_code error;
    while (!error) all.append(buffer, socket.read_some(asio::buffer(buffer), error));
    return all;
  }
};

std::shared_ptr<DiscordListener> open_listener() {
  auto opened = DiscordListener::open();
  if (!opened) ADD_FAILURE() << opened.failure().message;
  return *opened;
}

}  // namespace

// A request line in pieces: request_reader_test, whose stream shows each read.
TEST(DiscordListener, CallbackBringsTheDecodedTicket) {
  auto listener = open_listener();
  auto outcome = start_wait(listener, {});
  Browser browser;
  ASSERT_FALSE(browser.connect(listener->port()));
  browser.send("GET /qv-callback?ticket=a%2Bb+c HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  EXPECT_EQ(browser.reply(), login_result_page(LoginOutcome::success, ""));
  const WaitOutcome got = outcome.get();
  EXPECT_EQ(got.end, WaitEnd::callback);
  EXPECT_EQ(got.callback.ticket, "a+b c");
  EXPECT_EQ(got.callback.error, std::nullopt);
}

TEST(DiscordListener, OtherTargetsGetThe404AndWaitingGoesOn) {
  auto listener = open_listener();
  auto outcome = start_wait(listener, {});
  for (const char* request : {"GET /favicon.ico HTTP/1.1\r\n\r\n", "GET /QV-CALLBACK?ticket=t HTTP/1.1\r\n\r\n",
                              "GET /qv-callback HTTP/1.1\r\n\r\n", ""}) {
    SCOPED_TRACE(request);
    Browser browser;
    ASSERT_FALSE(browser.connect(listener->port()));
    if (*request) browser.send(request);
    else browser.socket.shutdown(tcp::socket::shutdown_send);  // closed at once: an empty request
    EXPECT_EQ(browser.reply(), NOT_FOUND_REPLY);
  }
  Browser browser;
  ASSERT_FALSE(browser.connect(listener->port()));
  browser.send("GET /qv-callback?ticket=t&error=EXPIRED HTTP/1.1\r\n\r\n");
  EXPECT_EQ(browser.reply(), login_result_page(LoginOutcome::failure, "ลิงก์เข้าสู่ระบบหมดอายุ — ลองใหม่อีกครั้ง"));
  const WaitOutcome got = outcome.get();
  EXPECT_EQ(got.end, WaitEnd::callback);
  EXPECT_EQ(got.callback.ticket, "t");
  EXPECT_EQ(got.callback.error, "EXPIRED");
}

TEST(DiscordListener, SilentClientIsDroppedAndALaterOneCompletes) {
  auto listener = open_listener();
  auto outcome = start_wait(listener, {std::chrono::seconds(300), 200ms});
  Browser silent;
  ASSERT_FALSE(silent.connect(listener->port()));
  EXPECT_EQ(silent.reply(), "");  // closed without an answer
  Browser browser;
  ASSERT_FALSE(browser.connect(listener->port()));
  browser.send("GET /qv-callback?x=1 HTTP/1.1\r\n\r\n");
  EXPECT_EQ(browser.reply(), login_result_page(LoginOutcome::failure, discord_error_message("")));
  const WaitOutcome got = outcome.get();
  EXPECT_EQ(got.end, WaitEnd::callback);
  EXPECT_EQ(got.callback.ticket, std::nullopt);
  EXPECT_EQ(got.callback.error, std::nullopt);
}

TEST(DiscordListener, FiredOrDroppedHandleCancelsAndThePortThenRefuses) {
  for (const bool drop : {false, true}) {
    SCOPED_TRACE(drop ? "dropped" : "fired");
    auto listener = open_listener();
    auto handle = listener->cancel_handle();
    auto outcome = start_wait(listener, {});
    if (drop) handle.reset();
    else handle->fire();
    EXPECT_EQ(outcome.get().end, WaitEnd::cancelled);
    Browser late;
    EXPECT_EQ(late.connect(listener->port()), asio::error::connection_refused);
  }
}

TEST(DiscordListener, FiredBeforeTheWaitStillCancels) {
  auto listener = open_listener();
  listener->cancel_handle()->fire();
  EXPECT_EQ(start_wait(listener, {}).get().end, WaitEnd::cancelled);
}

TEST(DiscordListener, TimeLimitEndsTheWait) {
  auto listener = open_listener();
  EXPECT_EQ(start_wait(listener, {100ms, 100ms}).get().end, WaitEnd::timed_out);
}

TEST(DiscordListener, SlowClientsDoNotCarryTheWaitPastItsLimit) {
  auto listener = open_listener();
  // A read limit far beyond the wait's: only the overall limit can end it,
  // with one slow client being read and two more queued behind it.
  auto outcome = start_wait(listener, {100ms, std::chrono::hours(1)});
  Browser slow[3];
  for (Browser& b : slow) {
    ASSERT_FALSE(b.connect(listener->port()));
    b.send("G");
  }
  // Not a measure of speed: the wait ends at 100 ms or after an hour.
  ASSERT_EQ(outcome.wait_for(60s), std::future_status::ready) << "the wait outlived its limit";
  EXPECT_EQ(outcome.get().end, WaitEnd::timed_out);
  for (Browser& b : slow) EXPECT_EQ(b.reply(), "");  // closed unanswered
}

TEST(DiscordListener, HandleOutlivingItsListenerKeepsNothingOpen) {
  auto listener = open_listener();
  const std::uint16_t port = listener->port();
  auto handle = listener->cancel_handle();
  listener.reset();
  // The handle holds the listener only weakly: its port closed with it.
  Browser late;
  EXPECT_EQ(late.connect(port), asio::error::connection_refused);
  handle->fire();
  handle.reset();
  // A later sign-in's listener is not reached by the stale handle.
  auto next = open_listener();
  auto outcome = start_wait(next, {});
  Browser browser;
  ASSERT_FALSE(browser.connect(next->port()));
  browser.send("GET /qv-callback?ticket=t HTTP/1.1\r\n\r\n");
  browser.reply();
  EXPECT_EQ(outcome.get().end, WaitEnd::callback);
}

}  // namespace qv
