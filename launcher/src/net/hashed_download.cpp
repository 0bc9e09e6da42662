#include "net/hashed_download.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "platform/memory.h"

namespace qv {
namespace {

// The hashing is woken once this much is waiting, not for every piece the
// transfer hands over (16 KiB to a few hundred), so the two threads rarely
// meet on the lock.
constexpr std::size_t WAKE_AFTER = 1024 * 1024;

// Room below this faults in too quickly to be worth a thread.
constexpr std::uint64_t READY_FROM = 4 * 1024 * 1024;
// The room is readied this much at a time: the readying is woken once the
// bytes received leave this much of the window to fill, and a stop never
// waits long.
constexpr std::size_t READY_STEP = 4 * 1024 * 1024;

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
  stop(hasher_, stopping_, changed_);
}

void HashedDownload::stop(std::thread& thread, bool& flag, std::condition_variable& wakes_it) {
  if (!thread.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    flag = true;
  }
  wakes_it.notify_all();
  thread.join();
}

bool HashedDownload::reserve(std::uint64_t size) {
  if (!bytes_.reserve(size)) return false;
  if (size >= READY_FROM && !readier_.joinable()) {
    try {
      readier_ = std::thread([this, data = bytes_.data(), capacity = bytes_.capacity()] {
        ready_in_background(data, capacity);
      });
    } catch (const std::system_error&) {
      // No thread to spare: the appends fault the room in themselves.
    }
  }
  return true;
}

// Under mutex_. Whether a step of the window ahead of the bytes received is
// still to be readied (or the last, shorter one up to the end of the room).
bool HashedDownload::ready_wanted(std::size_t capacity) const {
  const std::size_t limit = capacity - published_ > READY_AHEAD ? published_ + READY_AHEAD : capacity;
  return readied_ < limit && (limit - readied_ >= READY_STEP || limit == capacity);
}

void HashedDownload::ready_in_background(const char* data, std::size_t capacity) {
  std::unique_lock lock(mutex_);
  while (true) {
    readying_waits_ = true;
    ready_more_.wait(lock, [&] { return stop_readying_ || ready_wanted(capacity); });
    readying_waits_ = false;
    if (stop_readying_) return;
    const std::size_t from = readied_;
    const std::size_t to = std::min({capacity, published_ + READY_AHEAD, from + READY_STEP});
    lock.unlock();
    const bool readied = platform::prepare_for_writing(data + from, to - from);
    lock.lock();
    // A system that cannot ready memory leaves it to the appends' faults.
    if (!readied) return;
    readied_ = to;
  }
}

void HashedDownload::stop_readying() { stop(readier_, stop_readying_, ready_more_); }

bool HashedDownload::append(std::string_view piece) {
  // A buffer that must grow may move its bytes: the readying and the
  // hashing have to be done with them first.
  const bool grows = bytes_.size() + piece.size() > bytes_.capacity();
  if (grows) stop_readying();
  if (!hasher_.joinable()) {
    if (!bytes_.append(piece)) return false;
    hash_.add(piece);
    if (readier_.joinable()) publish(false);
    return true;
  }
  if (grows) wait_until_hashed();
  if (!bytes_.append(piece)) return false;
  publish(false);
  return true;
}

void HashedDownload::publish(bool final_piece) {
  bool wake_hashing = false;
  bool wake_readying = false;
  {
    std::lock_guard lock(mutex_);
    base_ = bytes_.data();
    published_ = bytes_.size();
    wake_hashing = hasher_.joinable() && !hashing_ && (final_piece || published_ - hashed_ >= WAKE_AFTER);
    wake_readying = readying_waits_ && ready_wanted(bytes_.capacity());
  }
  if (wake_hashing) changed_.notify_all();
  if (wake_readying) ready_more_.notify_all();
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
