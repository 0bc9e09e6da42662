// api/discord_cancel.h — DISCORD_CANCEL: the cancel handle of the Discord
// sign-in that is waiting. Any thread; the lock is held only to put in, take
// out or empty the handle, never while waiting.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace qv {

// The sending side of a one-shot signal. Firing it, or dropping it unfired,
// wakes the sign-in that owns the receiving side; once that sign-in has
// ended it fires into nothing.
class CancelHandle {
 public:
  // `wake` must not block; it is called at most once.
  explicit CancelHandle(std::function<void()> wake) : wake_(std::move(wake)), id_(next_id()) {}
  ~CancelHandle() { fire(); }
  CancelHandle(const CancelHandle&) = delete;
  CancelHandle& operator=(const CancelHandle&) = delete;

  void fire() {
    if (auto wake = std::exchange(wake_, nullptr)) wake();
  }

  // Unique for the process: an address could be reused by a later handle.
  std::uint64_t id() const { return id_; }

 private:
  static std::uint64_t next_id() {
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
  }
  std::function<void()> wake_;
  std::uint64_t id_;
};

// Puts `handle` into the slot; the handle that was there is dropped, which
// ends its sign-in as cancelled.
void put_discord_cancel(std::unique_ptr<CancelHandle> handle);

// Takes the handle out and fires it; nothing when the slot is empty.
void fire_discord_cancel();

// Empties the slot when it still holds the handle `own_id`. A sign-in that
// ends must not drop the handle of a newer one that replaced it: that would
// cancel the newer sign-in.
void clear_discord_cancel(std::uint64_t own_id);

}  // namespace qv
