// core/byte_buffer.h — a download held in memory whose growth we decide:
// reserved once from an announced length, otherwise grown in bounded steps,
// and a request the memory cannot meet is an answer (false), never the end
// of the process. Pure; one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qv {

class ByteBuffer {
 public:
  // Past this size the buffer grows by at most this much at a time, so a
  // body of unknown length never asks for twice what it holds.
  static constexpr std::size_t GROWTH_STEP = 64 * 1024 * 1024;

  ByteBuffer() = default;
  ~ByteBuffer();
  ByteBuffer(ByteBuffer&& other) noexcept;
  ByteBuffer& operator=(ByteBuffer&& other) noexcept;
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;

  // Room for `capacity` bytes in all, exactly; nothing changes when the
  // buffer already has that much. False when the memory cannot give it
  // (the bytes held stay as they are).
  bool reserve(std::uint64_t capacity);
  // Adds the bytes, growing when they do not fit: doubling while small,
  // then by GROWTH_STEP. False when the memory cannot give the room; the
  // buffer then holds what it held before.
  bool append(std::string_view bytes);
  // The size `append` would grow the buffer to for `needed` bytes in all.
  static std::size_t grown_capacity(std::size_t capacity, std::size_t needed);

  std::string_view view() const { return {data_, size_}; }
  const char* data() const { return data_; }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  // Gives the memory back; the buffer is empty afterwards.
  void release();

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace qv
