// update/zip_reader.h — the entries of a zip archive held in memory, for an
// update package that arrives zipped. Pure; any thread.
//
// Only what update packages use: one-disk archives (no zip64), entries
// stored or deflated, none encrypted. Entry names are not read at all: an
// entry is known by its place in the archive, and what it holds is told
// from its bytes, so no name can steer where anything is written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace qv::update {

struct ZipEntry {
  std::uint16_t method = 0;  // 0 stored, 8 deflated
  std::uint16_t flags = 0;
  std::uint32_t crc32 = 0;
  std::uint32_t compressed_size = 0;
  std::uint32_t size = 0;
  std::uint32_t local_header_offset = 0;
};

// The central directory's entries, in order. Fails with
// "the update archive is damaged" when the end record or a directory entry
// lies outside the bytes or has the wrong mark, and with "the update archive
// uses zip features that are not supported" for split or zip64 archives.
Result<std::vector<ZipEntry>> zip_entries(std::string_view archive);

// Far above any installer of the launcher; an entry announcing more is not
// unpacked.
inline constexpr std::uint32_t MAX_ENTRY_SIZE = 1024u * 1024 * 1024;

// One entry's content, checked against its size and CRC-32. Memory grows
// with the output that really comes, never ahead of it to the announced
// size. Fails with "the update archive is damaged" (data outside the
// archive, a bad deflate stream, a wrong size or CRC), "the update archive
// uses zip features that are not supported" (encryption, another method) or
// "the update archive holds an entry too large to unpack" (more than
// MAX_ENTRY_SIZE announced).
Result<std::string> zip_entry_content(std::string_view archive, const ZipEntry& entry);

}  // namespace qv::update
