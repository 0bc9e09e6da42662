#include "update/zip_reader.h"

#include <zlib.h>

#include <algorithm>

namespace qv::update {
namespace {

constexpr std::uint32_t END_MARK = 0x06054b50;
constexpr std::uint32_t DIRECTORY_MARK = 0x02014b50;
constexpr std::uint32_t LOCAL_MARK = 0x04034b50;
constexpr size_t END_SIZE = 22;
constexpr size_t DIRECTORY_SIZE = 46;
constexpr size_t LOCAL_SIZE = 30;

Failure damaged() { return fail("the update archive is damaged"); }
Failure unsupported() { return fail("the update archive uses zip features that are not supported"); }

// Little-endian reads that the caller has bounds-checked.
std::uint16_t u16(std::string_view s, size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8);
}
std::uint32_t u32(std::string_view s, size_t at) {
  return static_cast<std::uint32_t>(u16(s, at)) | static_cast<std::uint32_t>(u16(s, at + 2)) << 16;
}

bool fits(std::string_view s, std::uint64_t at, std::uint64_t length) {
  return at <= s.size() && length <= s.size() - at;
}

// The output buffer starts at this and doubles as output really arrives, up
// to the announced size: the announcement is read from the archive and may
// lie.
constexpr size_t FIRST_OUTPUT = 64 * 1024;

Result<std::string> inflate_raw(std::string_view data, std::uint32_t size) {
  std::string out(std::min<size_t>(size, FIRST_OUTPUT), '\0');
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return damaged();
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  int rc = Z_OK;
  for (;;) {
    z.next_out = reinterpret_cast<Bytef*>(out.data()) + z.total_out;
    z.avail_out = static_cast<uInt>(out.size() - z.total_out);
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_BUF_ERROR) break;
    // Room left over means the stream wants input that is not there; a
    // full buffer at the announced size means more output than announced.
    if (z.avail_out != 0 || out.size() == size) break;
    out.resize(std::min<size_t>(size_t{size}, out.size() * 2));
  }
  const bool whole = rc == Z_STREAM_END && z.total_out == size;
  inflateEnd(&z);
  if (!whole) return damaged();
  return out;
}

}  // namespace

Result<std::vector<ZipEntry>> zip_entries(std::string_view archive) {
  if (archive.size() < END_SIZE) return damaged();
  // The end record sits in the last 22 bytes plus a comment of at most 65535.
  const size_t lowest = archive.size() > END_SIZE + 0xFFFF ? archive.size() - END_SIZE - 0xFFFF : 0;
  size_t end = archive.size() - END_SIZE;
  for (;; --end) {
    if (u32(archive, end) == END_MARK && end + END_SIZE + u16(archive, end + 20) == archive.size()) break;
    if (end == lowest) return damaged();
  }
  const std::uint16_t disk = u16(archive, end + 4), directory_disk = u16(archive, end + 6);
  const std::uint16_t count_here = u16(archive, end + 8), count = u16(archive, end + 10);
  const std::uint32_t directory_size = u32(archive, end + 12), directory_offset = u32(archive, end + 16);
  if (disk != 0 || directory_disk != 0 || count_here != count) return unsupported();
  if (count == 0xFFFF || directory_size == 0xFFFFFFFF || directory_offset == 0xFFFFFFFF) return unsupported();
  if (!fits(archive, directory_offset, directory_size) || directory_offset + std::uint64_t{directory_size} > end)
    return damaged();

  std::vector<ZipEntry> entries;
  size_t at = directory_offset;
  const size_t directory_end = directory_offset + size_t{directory_size};
  for (std::uint16_t i = 0; i < count; ++i) {
    if (at + DIRECTORY_SIZE > directory_end || u32(archive, at) != DIRECTORY_MARK) return damaged();
    ZipEntry e;
    e.flags = u16(archive, at + 8);
    e.method = u16(archive, at + 10);
    e.crc32 = u32(archive, at + 16);
    e.compressed_size = u32(archive, at + 20);
    e.size = u32(archive, at + 24);
    const size_t variable = size_t{u16(archive, at + 28)} + u16(archive, at + 30) + u16(archive, at + 32);
    e.local_header_offset = u32(archive, at + 42);
    if (e.compressed_size == 0xFFFFFFFF || e.size == 0xFFFFFFFF || e.local_header_offset == 0xFFFFFFFF)
      return unsupported();
    at += DIRECTORY_SIZE + variable;
    if (at > directory_end) return damaged();
    entries.push_back(e);
  }
  return entries;
}

Result<std::string> zip_entry_content(std::string_view archive, const ZipEntry& entry) {
  if ((entry.flags & 0x0001) != 0) return unsupported();  // encrypted
  if (entry.size > MAX_ENTRY_SIZE) return fail("the update archive holds an entry too large to unpack");
  if (entry.method != 0 && entry.method != 8) return unsupported();
  const size_t at = entry.local_header_offset;
  if (!fits(archive, at, LOCAL_SIZE) || u32(archive, at) != LOCAL_MARK) return damaged();
  // The local header's own sizes may be zero (written after the data); the
  // directory's are the ones that count.
  const std::uint64_t data_at = at + LOCAL_SIZE + std::uint64_t{u16(archive, at + 26)} + u16(archive, at + 28);
  if (!fits(archive, data_at, entry.compressed_size)) return damaged();
  const std::string_view data = archive.substr(static_cast<size_t>(data_at), entry.compressed_size);

  std::string content;
  if (entry.method == 0) {
    if (entry.compressed_size != entry.size) return damaged();
    content.assign(data);
  } else {
    auto inflated = inflate_raw(data, entry.size);
    if (!inflated) return inflated.failure();
    content = std::move(*inflated);
  }
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes at most a uInt per call; sizes here stay below 4 GiB anyway.
  crc = crc32(crc, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size()));
  if (crc != entry.crc32) return damaged();
  return content;
}

}  // namespace qv::update
