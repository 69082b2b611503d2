// The Adler-32 checksum against zlib's, over random buffers fed in random pieces.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

#include "ostrellib/geomath/Adler32.h"

namespace {

TEST(Adler32Test, EqualsZlibOverRandomBuffersSplitAtRandomPoints) {
  std::mt19937 random(1950);
  std::uniform_int_distribution<int> byteOf(0, 255);
  for (int round = 0; round < 300; ++round) {
    // Every tenth buffer is all 0xFF: the largest sums within a block.
    const size_t size = round < 20 ? static_cast<size_t>(round) : random() % 20001;
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes) {
      b = round % 10 == 9 ? 0xFF : static_cast<uint8_t>(byteOf(random));
    }
    uint32_t state = kAdler32Initial;
    size_t done = 0;
    while (done < size) {
      // Pieces of 1 byte, of under 16, of whole blocks and beyond.
      const size_t limits[] = {1, 15, 100, 5552, 12000};
      const size_t piece = std::min<size_t>(size - done, 1 + random() % limits[random() % 5]);
      Adler32Update(state, bytes.data() + done, piece);
      done += piece;
    }
    const uLong expected = adler32(adler32(0, nullptr, 0), bytes.data(), static_cast<uInt>(size));
    ASSERT_EQ(state, expected) << "size " << size;
    uint32_t whole = kAdler32Initial;
    ASSERT_EQ(Adler32Update(whole, bytes.data(), size), expected) << "size " << size;
  }
}

TEST(Adler32Test, EmptyAndNullBuffers) {
  const uint8_t text[] = {'W', 'i', 'k', 'i', 'p', 'e', 'd', 'i', 'a'};
  uint32_t state = kAdler32Initial;
  EXPECT_EQ(Adler32Update(state, text, sizeof text), 0x11E60398u);
  EXPECT_EQ(Adler32Update(state, text, 0), 0x11E60398u);  // zero bytes change nothing
  EXPECT_EQ(state, 0x11E60398u);
  EXPECT_EQ(Adler32Update(state, nullptr, 5), 1u);  // a null buffer starts again
  EXPECT_EQ(state, 1u);
}

} // namespace
