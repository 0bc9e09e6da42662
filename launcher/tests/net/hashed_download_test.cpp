#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/minisign.h"
#include "net/hashed_download.h"

namespace qv {

// The hashing runs beside the appends, and so does the readying of room set
// aside (4 MiB and more), a window ahead of the bytes; where the buffer must
// grow (no length announced, or one that was too small) it moves the bytes,
// and the bytes and their digest must still be exactly those handed over, in
// order.
TEST(HashedDownload, DigestIsOfExactlyTheBytesHandedOver) {
  const struct {
    const char* name;
    std::uint64_t reserved;
    std::size_t pieces;
    std::size_t piece_size;
  } cases[] = {
      {"announced length", 6u << 20, 384, 16 * 1024},
      {"no length: grows all the way", 0, 700, 9973},
      {"announced too short", 1u << 20, 300, 16 * 1024},
      {"announced too short, grown while readied", 5u << 20, 400, 16 * 1024},
      {"announced past the readied window, then too short", 40u << 20, 2600, 16 * 1024},
      {"one piece", 5, 1, 5},
      {"nothing at all", 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string all;
    HashedDownload download;
    if (c.reserved != 0) {
      ASSERT_TRUE(download.reserve(c.reserved));
    }
    for (std::size_t i = 0; i < c.pieces; ++i) {
      std::string piece(c.piece_size, '\0');
      for (std::size_t k = 0; k < piece.size(); ++k) piece[k] = static_cast<char>((i * 131 + k * 7) & 0xff);
      all += piece;
      ASSERT_TRUE(download.append(piece));
      ASSERT_EQ(download.size(), all.size());
    }
    const HashedBytes done = download.finish();
    minisign::FileHash expected;
    expected.add(all);
    EXPECT_EQ(done.bytes.view(), all);
    EXPECT_EQ(done.digest, expected.digest());
  }
}

}  // namespace qv
