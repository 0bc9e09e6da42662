#include "games/install_progress.h"

namespace qv {

std::string_view phase_name(InstallPhase phase) {
  switch (phase) {
    case InstallPhase::download: return "download";
    case InstallPhase::verify: return "verify";
    case InstallPhase::install: return "install";
    case InstallPhase::done: return "done";
  }
  // Reached only for a value outside the four named phases, such as one cast from a number; it
  // reads as "done".
  return "done";
}

void emit_progress(Host& host, std::string_view game, InstallPhase phase, std::uint64_t received,
                   std::uint64_t total) {
  ordered_json payload;
  payload["game"] = game;
  payload["phase"] = phase_name(phase);
  payload["received"] = received;
  payload["total"] = total;
  host.emit("qv://progress", payload);
}

DownloadThrottle::DownloadThrottle(Clock clock) : clock_(std::move(clock)), last_time_(clock_()) {}

bool DownloadThrottle::is_due(std::uint64_t received) {
  constexpr std::uint64_t min_bytes = 512 * 1024;
  // The first test keeps the subtraction from wrapping. For example, 524288 bytes past the last
  // event returns false, while 524289 goes on to read the clock.
  if (received < last_received_ || received - last_received_ <= min_bytes) return false;
  const auto now = clock_();
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - last_time_).count();
  if (elapsed <= 120) return false;
  last_received_ = received;
  last_time_ = now;
  return true;
}

}  // namespace qv
