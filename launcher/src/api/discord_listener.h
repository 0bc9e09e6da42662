// api/discord_listener.h — the Discord sign-in's one-off HTTP listener on
// the loopback address, waiting for the browser's redirect. Runtime only:
// everything here awaits on the listener's strand, no thread blocks.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "api/discord_cancel.h"
#include "core/result.h"
#include "runtime/runtime.h"

namespace qv {

// What the browser's callback brought back (query values, decoded).
struct DiscordCallback {
  std::optional<std::string> ticket;
  std::optional<std::string> error;
};

enum class WaitEnd { callback, cancelled, timed_out };

struct WaitOutcome {
  WaitEnd end = WaitEnd::timed_out;
  DiscordCallback callback;  // for WaitEnd::callback
};

struct ListenerLimits {
  std::chrono::steady_clock::duration wait = std::chrono::seconds(300);  // for the callback, overall
  std::chrono::steady_clock::duration read = std::chrono::seconds(5);    // per connection, from its accept
};

class DiscordListener {
 public:
  // Binds 127.0.0.1 on a port the system picks. Failure texts:
  // "เปิดช่องรับผลการเข้าสู่ระบบไม่ได้: <system text>" when it cannot be bound,
  // the system's text alone when the bound port cannot be read.
  static Result<std::shared_ptr<DiscordListener>> open();

  std::uint16_t port() const { return port_; }

  // A cancel handle for this listener's wait; firing or dropping it ends
  // the wait as cancelled (also when fired before the wait starts, or while
  // a connection is being read: it is noticed when waiting resumes).
  std::unique_ptr<CancelHandle> cancel_handle();

  // Accepts connections one at a time until one brings "/qv-callback?…",
  // the time limit passes or the handle fires. The time limit holds however
  // connections come: a connection's read ends at it too, and connections
  // still queued then are not taken. Each connection gets one
  // request read (whole first line, at most 8192 bytes, within the read
  // limit; otherwise it is closed unanswered), the 404 reply for any other
  // target, or the result page for the callback. The listener is closed when
  // the wait ends, so later connections are refused.
  Task<WaitOutcome> wait(ListenerLimits limits);

  ~DiscordListener();

  struct State;  // the strand, the listener and the cancel signal

 private:
  explicit DiscordListener(std::shared_ptr<State> state, std::uint16_t port);
  std::shared_ptr<State> state_;
  std::uint16_t port_;
};

}  // namespace qv
