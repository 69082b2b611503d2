#include "ostrellib/core/Md5Pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "ostrellib/core/Md5.h"

namespace {

using ostrellib::core::Md5Context;
using ostrellib::core::Md5Pipeline;

std::vector<uint8_t> Pattern(std::size_t size) {
  std::vector<uint8_t> bytes(size);
  uint32_t state = 0x9E3779B9u;
  for (uint8_t& b : bytes) {
    state = state * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(state >> 24);
  }
  return bytes;
}

std::string Hex(const uint8_t digest[16]) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (int i = 0; i < 16; ++i) {
    hex += kDigits[digest[i] >> 4];
    hex += kDigits[digest[i] & 15];
  }
  return hex;
}

std::string DirectMd5(const std::vector<uint8_t>& bytes) {
  Md5Context context;
  context.Update(bytes.data(), static_cast<int32_t>(bytes.size()));
  context.Final();
  return Hex(context.Digest());
}

// Small blocks, so that the cases stay quick under the sanitizers.
constexpr std::size_t kBlock = 4096;
constexpr std::size_t kBlocks = 4;

// Sizes around the block size and far beyond the blocks that may be out at
// once (the producer then waits for blocks to come back), fed in pieces that
// straddle the blocks' ends.
TEST(Md5Pipeline, GivesTheDigestOfTheWholeStreamInOrder) {
  const std::size_t sizes[] = {0, 1, 63, kBlock - 1, kBlock, kBlock + 1, 3 * kBlock + 17,
                               (kBlocks * 50 + 3) * kBlock + 1001};
  const std::size_t pieces[] = {1, 77, 5000, 10 * kBlock};
  for (std::size_t size : sizes) {
    const std::vector<uint8_t> bytes = Pattern(size);
    const std::string expected = DirectMd5(bytes);
    for (std::size_t piece : pieces) {
      if (piece == 1 && size > 4 * kBlock) {
        continue;  // byte by byte only where it stays quick
      }
      Md5Pipeline pipeline(kBlock, kBlocks);
      for (std::size_t at = 0; at < size; at += piece) {
        pipeline.Update(bytes.data() + at, std::min(piece, size - at));
      }
      uint8_t digest[16];
      pipeline.Final(digest);
      EXPECT_EQ(Hex(digest), expected) << size << " bytes in pieces of " << piece;
      // Only a stream that fills a block starts the hashing thread.
      EXPECT_EQ(pipeline.UsedHashingThread(), size >= kBlock) << size;
    }
  }
}

// The threads of this process.
std::size_t ThreadCount() {
  using std::filesystem::directory_iterator;
  return static_cast<std::size_t>(std::distance(directory_iterator("/proc/self/task"), directory_iterator()));
}

// A pipeline dropped while blocks are still being hashed (a transfer that
// failed) waits for them; nothing is left running on it (the sanitizer
// builds see a thread that would still touch the dropped pipeline).
TEST(Md5Pipeline, DroppedWithBlocksOutEndsCleanly) {
  const std::vector<uint8_t> bytes = Pattern(kBlocks * kBlock * 4);
  const std::size_t threadsBefore = ThreadCount();
  for (int i = 0; i < 20; ++i) {
    Md5Pipeline pipeline(kBlock, kBlocks);
    pipeline.Update(bytes.data(), bytes.size());
    ASSERT_TRUE(pipeline.UsedHashingThread());
  }
  // The kernel takes a joined thread off the list a moment after the join
  // returns: look again for a while before calling one left over.
  std::size_t threadsAfter = ThreadCount();
  for (int look = 0; look < 500 && threadsAfter > threadsBefore; ++look) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    threadsAfter = ThreadCount();
  }
  EXPECT_LE(threadsAfter, threadsBefore);
}

} // namespace
