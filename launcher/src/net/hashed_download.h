// net/hashed_download.h — a download held in memory (a game's installer,
// the launcher's update package) and hashed while it arrives, on a core of
// its own, so that once the last byte is in only the signature is left to
// check. One writer thread (the transfer's) appends; the hashing runs
// beside it, and so does the readying of the memory set aside for an
// announced length, which would otherwise cost the transfer a fault for
// each fresh page it writes. Any thread.
//
// Memory: an announced length is only a server's word. The room set aside
// for it is address space; what is backed by memory at any moment is the
// bytes received and at most READY_AHEAD beyond them, however large the
// announced length and however slowly the bytes come.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <thread>

#include "core/byte_buffer.h"
#include "core/minisign.h"

namespace qv {

struct HashedBytes {
  ByteBuffer bytes;
  minisign::Digest digest;  // BLAKE2b-512 of exactly `bytes`
};

class HashedDownload {
 public:
  // How far ahead of the bytes received the room set aside is readied: far
  // enough that the transfer never waits for it, near enough that a length
  // announced and never sent costs next to nothing.
  static constexpr std::size_t READY_AHEAD = 32 * 1024 * 1024;

  HashedDownload();
  ~HashedDownload();  // stops the hashing; whatever arrived is dropped
  HashedDownload(const HashedDownload&) = delete;
  HashedDownload& operator=(const HashedDownload&) = delete;

  // Sets room aside for `size` bytes, exactly and once, so that far the
  // bytes never move, and readies it a window ahead of the appends. False
  // when the address space cannot give it. Before the first append.
  bool reserve(std::uint64_t size);
  // Adds the next piece of the body; beyond the room set aside the buffer
  // grows in bounded steps (ByteBuffer). False when the memory cannot hold
  // it: the download cannot go on.
  bool append(std::string_view piece);
  std::size_t size() const { return bytes_.size(); }

  // Waits for the hashing to catch up and hands over the bytes with their
  // digest. Once; the download is empty afterwards.
  HashedBytes finish();

 private:
  void hash_in_background();
  void publish(bool final_piece);
  void wait_until_hashed();
  void ready_in_background(const char* data, std::size_t capacity);
  bool ready_wanted(std::size_t capacity) const;
  void stop_readying();
  // Sets `flag` under the lock, wakes the thread and joins it, when it runs.
  void stop(std::thread& thread, bool& flag, std::condition_variable& wakes_it);

  ByteBuffer bytes_;  // written by the appending thread only
  minisign::FileHash hash_;

  // Shared with the hashing and the readying threads, under mutex_: the
  // bytes [base_ + hashed_, base_ + published_) are ready to hash and do not
  // move until they are hashed (a growing buffer waits for the hashing
  // first); [0, readied_) of the room set aside is backed by memory.
  std::mutex mutex_;
  std::condition_variable changed_;     // the hashing's
  std::condition_variable ready_more_;  // the readying's
  const char* base_ = nullptr;
  std::size_t published_ = 0;
  std::size_t hashed_ = 0;
  std::size_t readied_ = 0;
  bool stopping_ = false;
  bool hashing_ = false;  // the thread is between taking a span and giving it back
  bool stop_readying_ = false;
  bool readying_waits_ = false;
  std::thread hasher_;   // not running when no thread could be made: then append hashes itself
  std::thread readier_;  // only for room worth it, and only when a thread could be made; joined
                         // before the bytes could move or go
};

}  // namespace qv
