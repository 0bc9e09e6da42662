/*
 * Keeps at most one cancel handle in a process-wide slot guarded by a mutex. Each function swaps
 * the handle in or out under the lock. The handle fires, or is dropped, only after the lock is
 * released, so no wake runs while the lock is held.
 */
#include "api/discord_cancel.h"

#include <mutex>

namespace qv {
namespace {

struct Slot {
  std::mutex mutex;
  std::unique_ptr<CancelHandle> handle;
};

Slot& DISCORD_CANCEL() {
  static Slot* const slot = new Slot();  // never destroyed
  return *slot;
}

}  // namespace

void put_discord_cancel(std::unique_ptr<CancelHandle> handle) {
  std::unique_ptr<CancelHandle> dropped;
  {
    std::lock_guard lock(DISCORD_CANCEL().mutex);
    // The replaced handle moves into `dropped`, whose destructor fires it after the lock ends,
    // cancelling the older sign-in.
    dropped = std::exchange(DISCORD_CANCEL().handle, std::move(handle));
  }
  // Dropped outside the lock: waking only posts, but nothing need run under it.
}

void fire_discord_cancel() {
  std::unique_ptr<CancelHandle> taken;
  {
    std::lock_guard lock(DISCORD_CANCEL().mutex);
    taken = std::move(DISCORD_CANCEL().handle);
  }
  if (taken) taken->fire();
}

void clear_discord_cancel(std::uint64_t own_id) {
  std::unique_ptr<CancelHandle> dropped;
  std::lock_guard lock(DISCORD_CANCEL().mutex);
  // `dropped` is declared before the lock, so it is destroyed after the lock is released. Dropping
  // it fires a handle whose sign-in is already ending.
  if (DISCORD_CANCEL().handle && DISCORD_CANCEL().handle->id() == own_id) dropped = std::move(DISCORD_CANCEL().handle);
}

}  // namespace qv
