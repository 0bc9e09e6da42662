#include "games/hashed_download.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "platform/memory.h"

namespace qv {
namespace {

// The hashing is woken once this much is waiting, not for every piece the
// transfer hands over (16 KiB to a few hundred), so the two threads rarely
// meet on the lock.
constexpr std::size_t wake_after = 1024 * 1024;

// Room below this faults in too quickly to be worth a thread.
constexpr std::uint64_t ready_from = 4 * 1024 * 1024;
// The room is readied this much at a time, so a stop never waits long.
constexpr std::size_t ready_step = 4 * 1024 * 1024;

}  // namespace

HashedDownload::HashedDownload() {
  try {
    hasher_ = std::thread([this] { hash_in_background(); });
  } catch (const std::system_error&) {
    // No thread to spare: append hashes on the transfer's own thread.
  }
}

HashedDownload::~HashedDownload() {
  stop_readying();
  if (!hasher_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  hasher_.join();
}

bool HashedDownload::reserve(std::uint64_t size) {
  if (!bytes_.reserve(size)) return false;
  if (size >= ready_from && !readier_.joinable()) {
    try {
      readier_ = std::thread([this, data = bytes_.data(), size = bytes_.capacity()] { ready_in_background(data, size); });
    } catch (const std::system_error&) {
      // No thread to spare: the appends fault the room in themselves.
    }
  }
  return true;
}

void HashedDownload::ready_in_background(const char* data, std::size_t size) {
  for (std::size_t done = 0; done < size && !stop_readying_.load(std::memory_order_relaxed); done += ready_step)
    if (!platform::prepare_for_writing(data + done, std::min(ready_step, size - done))) return;
}

void HashedDownload::stop_readying() {
  if (!readier_.joinable()) return;
  stop_readying_ = true;
  readier_.join();
}

bool HashedDownload::append(std::string_view piece) {
  // A buffer that must grow may move its bytes: the readying and the
  // hashing have to be done with them first.
  const bool grows = bytes_.size() + piece.size() > bytes_.capacity();
  if (grows) stop_readying();
  if (!hasher_.joinable()) {
    if (!bytes_.append(piece)) return false;
    hash_.add(piece);
    return true;
  }
  if (grows) wait_until_hashed();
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
  stop_readying();
  if (hasher_.joinable()) wait_until_hashed();
  return HashedBytes{std::move(bytes_), hash_.digest()};
}

}  // namespace qv
