#include "games/hashed_download.h"

#include <system_error>
#include <utility>

namespace qv {
namespace {

// The hashing is woken once this much is waiting, not for every piece the
// transfer hands over (16 KiB to a few hundred), so the two threads rarely
// meet on the lock.
constexpr std::size_t wake_after = 1024 * 1024;

}  // namespace

HashedDownload::HashedDownload() {
  try {
    hasher_ = std::thread([this] { hash_in_background(); });
  } catch (const std::system_error&) {
    // No thread to spare: append hashes on the transfer's own thread.
  }
}

HashedDownload::~HashedDownload() {
  if (!hasher_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  hasher_.join();
}

bool HashedDownload::reserve(std::uint64_t size) { return bytes_.reserve(size); }

bool HashedDownload::append(std::string_view piece) {
  if (!hasher_.joinable()) {
    if (!bytes_.append(piece)) return false;
    hash_.add(piece);
    return true;
  }
  // A buffer that must grow may move its bytes: the hashing has to be done
  // with them first.
  if (bytes_.size() + piece.size() > bytes_.capacity()) wait_until_hashed();
  if (!bytes_.append(piece)) return false;
  publish(false);
  return true;
}

void HashedDownload::publish(bool final_piece) {
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    base_ = bytes_.data();
    published_ = bytes_.size();
    wake = !hashing_ && (final_piece || published_ - hashed_ >= wake_after);
  }
  if (wake) changed_.notify_all();
}

void HashedDownload::wait_until_hashed() {
  publish(true);
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return hashed_ == published_ && !hashing_; });
}

void HashedDownload::hash_in_background() {
  std::unique_lock lock(mutex_);
  while (true) {
    changed_.wait(lock, [this] { return stopping_ || published_ != hashed_; });
    if (stopping_) return;
    const std::string_view span(base_ + hashed_, published_ - hashed_);
    hashing_ = true;
    lock.unlock();
    hash_.add(span);
    lock.lock();
    hashing_ = false;
    hashed_ += span.size();
    changed_.notify_all();
  }
}

HashedBytes HashedDownload::finish() {
  if (hasher_.joinable()) wait_until_hashed();
  return HashedBytes{std::move(bytes_), hash_.digest()};
}

}  // namespace qv
