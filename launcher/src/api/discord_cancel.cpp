#include "api/discord_cancel.h"

#include <mutex>

namespace qv {
namespace {

struct Slot {
  std::mutex mutex;
  std::unique_ptr<CancelHandle> handle;
};

Slot& discord_cancel() {
  static Slot* const slot = new Slot();  // never destroyed
  return *slot;
}

}  // namespace

void put_discord_cancel(std::unique_ptr<CancelHandle> handle) {
  std::unique_ptr<CancelHandle> dropped;
  {
    std::lock_guard lock(discord_cancel().mutex);
    dropped = std::exchange(discord_cancel().handle, std::move(handle));
  }
  // Dropped outside the lock: waking only posts, but nothing need run under it.
}

void fire_discord_cancel() {
  std::unique_ptr<CancelHandle> taken;
  {
    std::lock_guard lock(discord_cancel().mutex);
    taken = std::move(discord_cancel().handle);
  }
  if (taken) taken->fire();
}

void clear_discord_cancel(std::uint64_t own_id) {
  std::unique_ptr<CancelHandle> dropped;
  std::lock_guard lock(discord_cancel().mutex);
  if (discord_cancel().handle && discord_cancel().handle->id() == own_id) dropped = std::move(discord_cancel().handle);
}

}  // namespace qv
