// games/install_progress.h — the "qv://progress" events of an install and
// the rule that thins out the download's events. Any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string_view>

#include "runtime/host.h"

namespace qv {

enum class InstallPhase { download, verify, install, done };

std::string_view phase_name(InstallPhase phase);  // "download", "verify", "install", "done"

// Emits {"game","phase","received","total"} under "qv://progress"; the page
// is the only listener and a lost event is harmless.
void emit_progress(Host& host, std::string_view game, InstallPhase phase, std::uint64_t received,
                   std::uint64_t total);

// Decides which pieces of a download are worth an event: only when more than
// 512 KiB arrived and more than 120 whole milliseconds passed since the last
// one (exactly 512 KiB or 120 ms do not count yet). The clock is read only
// once the byte test holds. Starts counting from its construction.
class DownloadThrottle {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  explicit DownloadThrottle(Clock clock = [] { return std::chrono::steady_clock::now(); });

  // True when an event with `received` bytes is due now; it then counts as sent.
  bool is_due(std::uint64_t received);

 private:
  Clock clock_;
  std::uint64_t last_received_ = 0;
  std::chrono::steady_clock::time_point last_time_;
};

}  // namespace qv
