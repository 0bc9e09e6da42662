#include "core/byte_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace qv {

constexpr std::size_t MIB = 1024 * 1024;

// Doubling while small, then never more than one step beyond what is held:
// a body of unknown length must not ask for twice its size at 2 GiB.
TEST(ByteBuffer, GrowsByDoublingThenInBoundedSteps) {
  const struct {
    const char* name;
    std::size_t capacity, needed, want;
  } cases[] = {
      {"fits already", 100, 80, 100},
      {"empty: a first block", 0, 10, 64 * 1024},
      {"small: doubles", 1 * MIB, 1 * MIB + 1, 2 * MIB},
      {"just under a step: doubles", 63 * MIB, 63 * MIB + 1, 126 * MIB},
      {"a step: one step more", 64 * MIB, 64 * MIB + 1, 128 * MIB},
      {"2 GiB: one step more, not 4 GiB", 2048 * MIB, 2048 * MIB + 1, 2112 * MIB},
      {"a piece larger than a step", 2048 * MIB, 2200 * MIB, 2200 * MIB},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ByteBuffer::grown_capacity(c.capacity, c.needed), c.want);
  }
}

TEST(ByteBuffer, HoldsExactlyWhatWasAppendedAndSaysNoToWhatMemoryCannotGive) {
  ByteBuffer buffer;
  ASSERT_TRUE(buffer.reserve(10));
  EXPECT_EQ(buffer.capacity(), 10u);  // exactly the announced length
  std::string all;
  for (int i = 0; i < 5000; ++i) {
    const std::string piece(static_cast<std::size_t>(i % 97) + 1, static_cast<char>(i));
    ASSERT_TRUE(buffer.append(piece));
    all += piece;
  }
  EXPECT_EQ(buffer.view(), all);

  // No system gives this much: an answer, and the bytes held stay.
  EXPECT_FALSE(buffer.reserve(std::numeric_limits<std::uint64_t>::max() / 2));
  EXPECT_EQ(buffer.view(), all);

  ByteBuffer moved = std::move(buffer);
  EXPECT_EQ(moved.view(), all);
  EXPECT_EQ(buffer.size(), 0u);
  moved.release();
  EXPECT_EQ(moved.size(), 0u);
  EXPECT_EQ(moved.capacity(), 0u);
}

}  // namespace qv
