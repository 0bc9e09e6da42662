/*
 * Holds a malloc-owned byte block whose growth is explicit: `reserve` sets an exact size, `append`
 * grows by `grown_capacity`, and every allocation failure returns false, leaving the buffer's
 * contents unchanged. Moves transfer the block and leave the source empty, and `release` or the
 * destructor frees it.
 */
#include "core/byte_buffer.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

namespace qv {

ByteBuffer::~ByteBuffer() { std::free(data_); }

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
  // Without this check, a self-move would free the block and then adopt the freed pointer.
  if (this != &other) {
    std::free(data_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

bool ByteBuffer::reserve(std::uint64_t capacity) {
  if (capacity <= capacity_) return true;
  // A 64-bit request larger than size_t can hold, as on a 32-bit build, is refused before the
  // narrowing cast.
  if (capacity > std::numeric_limits<std::size_t>::max()) return false;
  // realloc, not a new block and a copy: large blocks are moved by the
  // system's page tables where it can, so growing never holds two copies.
  void* grown = std::realloc(data_, static_cast<std::size_t>(capacity));
  // On failure realloc leaves the old block intact, so the data and the capacity stay as they
  // were.
  if (grown == nullptr) return false;
  data_ = static_cast<char*>(grown);
  capacity_ = static_cast<std::size_t>(capacity);
  return true;
}

std::size_t ByteBuffer::grown_capacity(std::size_t capacity, std::size_t needed) {
  if (needed <= capacity) return capacity;
  // Worked example: an empty buffer grows to 64 KiB first, 100 KiB doubles to 200 KiB, and 64 MiB
  // grows to 128 MiB, then 192 MiB. The result is never less than `needed`.
  const std::size_t step = capacity < GROWTH_STEP ? std::max<std::size_t>(capacity, 64 * 1024) : GROWTH_STEP;
  // When adding the step would overflow, the exact need is asked for instead.
  if (capacity > std::numeric_limits<std::size_t>::max() - step) return needed;
  return std::max(needed, capacity + step);
}

bool ByteBuffer::append(std::string_view bytes) {
  if (bytes.empty()) return true;
  // The check compares against what is left before the maximum, so the sum below cannot wrap.
  if (bytes.size() > std::numeric_limits<std::size_t>::max() - size_) return false;
  const std::size_t needed = size_ + bytes.size();
  if (needed > capacity_ && !reserve(grown_capacity(capacity_, needed))) return false;
  std::memcpy(data_ + size_, bytes.data(), bytes.size());
  size_ = needed;
  return true;
}

void ByteBuffer::release() {
  std::free(data_);
  data_ = nullptr;
  size_ = capacity_ = 0;
}

}  // namespace qv
