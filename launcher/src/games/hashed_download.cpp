#include "games/hashed_download.h"

#include <algorithm>
#include <exception>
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

void HashedDownload::reserve(std::uint64_t size) {
  try {
    bytes_.reserve(static_cast<std::size_t>(size));
  } catch (const std::exception&) {
    // The library's only way to say no; the bytes will find room as they come.
  }
}

void HashedDownload::append(std::string_view piece) {
  if (!hasher_.joinable()) {
    bytes_.append(piece);
    hash_.add(piece);
    return;
  }
  // A buffer that must grow moves its bytes: the hashing has to be done
  // with them first.
  if (bytes_.size() + piece.size() > bytes_.capacity()) wait_until_hashed();
  bytes_.append(piece);
  publish(false);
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
  HashedBytes out{std::move(bytes_), hash_.digest()};
  bytes_.clear();
  return out;
}

}  // namespace qv
