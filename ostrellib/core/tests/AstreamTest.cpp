/*
 * Checks a byte stream built from a chain of 4096-byte blocks, filled either by writing or by
 * attaching a file. Reading, skipping and moving consume bytes from the front and release finished
 * blocks, while peeking and checksums leave the content in place. A lazily attached file supplies
 * its later blocks only when a read reaches them, so the file must stay open and intact until the
 * last one is loaded.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>
#include <vector>

#include "ostrellib/core/Astream.h"
#include "ostrellib/core/Crc32.h"
#include "ostrellib/files/Afile.h"
#include "tests/support/TempFolder.h"

namespace {

std::vector<uint8_t> Pattern(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) {
    // The product alone repeats every 256 bytes, so equal blocks could be swapped unnoticed. The
    // second term shifts it: byte 0 is 0, byte 4096 is 16.
    bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  }
  return bytes;
}

std::string WriteTemp(const std::vector<uint8_t>& bytes) {
  // Static, so the folder object outlives this call and the returned path stays usable in the
  // test.
  static const lmv::testing::TempFolder folder;
  return folder.Write("astream.bin", std::string(bytes.begin(), bytes.end()));
}

TEST(Astream, AFullBlockAddsASecondOneAndReadingDeletesTheFirst) {
  Astream stream;
  const auto bytes = Pattern(4096);
  ASSERT_TRUE(stream.Write(bytes.data(), 4096));
  EXPECT_EQ(stream.Count(), 2u);
  // The new block is added as soon as the first is full, not at the next write, so the offset is
  // already back at 0.
  EXPECT_EQ(stream.WriteOffset(), 0);
  std::vector<uint8_t> out(5000);
  // The length goes in as the room available and comes out as the bytes delivered.
  int length = 5000;
  ASSERT_TRUE(stream.Read(out.data(), &length, false));
  EXPECT_EQ(length, 4096);
  out.resize(4096);
  EXPECT_EQ(out, bytes);
  EXPECT_EQ(stream.Count(), 1u);
  EXPECT_EQ(stream.Held(), 0u);
  length = 10;
  EXPECT_TRUE(stream.Read(out.data(), &length, false));
  EXPECT_EQ(length, 0);
}

TEST(Astream, PeekingLeavesEverythingAndSkipAndMoveConsume) {
  Astream stream;
  const auto bytes = Pattern(9000);
  stream.Write(bytes.data(), 9000);
  std::vector<uint8_t> first(6000), second(6000);
  int length = 6000;
  ASSERT_TRUE(stream.Read(first.data(), &length, true));
  length = 6000;
  ASSERT_TRUE(stream.Read(second.data(), &length, true));
  EXPECT_EQ(first, second);
  EXPECT_EQ(stream.Held(), 9000u);
  EXPECT_TRUE(stream.Skip(100));
  Astream destination;
  EXPECT_TRUE(stream.MoveTo(5000, &destination));
  EXPECT_FALSE(stream.MoveTo(1, nullptr));
  EXPECT_EQ(stream.Error(), Astream::kErrorNotAllowed);
  EXPECT_EQ(destination.Held(), 5000u);
  // 9000 held, less 100 skipped and 5000 moved, leaves 3900; the refused move takes nothing.
  EXPECT_EQ(stream.Held(), 3900u);
  std::vector<uint8_t> moved(5000);
  length = 5000;
  destination.Read(moved.data(), &length, false);
  EXPECT_TRUE(std::equal(moved.begin(), moved.end(), bytes.begin() + 100));
}

TEST(Astream, CrcContinuesAcrossCallsAndRefusesMoreThanHeld) {
  Astream stream;
  const auto bytes = Pattern(7000);
  stream.Write(bytes.data(), 7000);
  uint32_t whole = 0;
  ASSERT_TRUE(stream.Crc32(7000, &whole));
  EXPECT_EQ(whole, Crc32Update(0, bytes.data(), bytes.size()));
  uint32_t unchanged = 1234;
  EXPECT_TRUE(stream.Crc32(0, &unchanged));
  EXPECT_EQ(unchanged, 1234u);
  EXPECT_FALSE(stream.Crc32(7001, &unchanged));
  EXPECT_EQ(unchanged, 1234u);
  EXPECT_FALSE(stream.Crc32(1, nullptr));
  // Each result seeds the next call. The skip between them is needed because a checksum doesn't
  // consume what it covers.
  uint32_t parts = 0;
  stream.Crc32(3000, &parts);
  stream.Skip(3000);
  stream.Crc32(4000, &parts);
  EXPECT_EQ(parts, whole);
  // The well-known check value of the standard CRC-32.
  EXPECT_EQ(Crc32Update(0, "123456789", 9), 0xCBF43926u);
}

TEST(Astream, ALazyAttachLoadsBlocksInOrderAndDetachesAfterTheLast) {
  const auto bytes = Pattern(10000);
  const std::string path = WriteTemp(bytes);
  Afile file;
  ASSERT_TRUE(file.OpenRead(path.c_str()));
  Astream stream;
  ASSERT_TRUE(stream.AttachFile(&file, true, 0));
  EXPECT_EQ(stream.Held(), 10000u);
  // 10000 bytes split into 4096, 4096 and 1808.
  EXPECT_EQ(stream.Count(), 3u);
  auto* second = static_cast<AstreamBlok*>(stream.Head()->Next());
  EXPECT_NE(stream.HeadBlock()->Data(), nullptr);
  EXPECT_EQ(second->Data(), nullptr);
  EXPECT_EQ(static_cast<AstreamBlok*>(second->Next())->Data(), nullptr);
  // While a file is attached the stream refuses writes and a second attach; after the last block
  // is read, writing works again.
  EXPECT_FALSE(stream.Write("x", 1));
  EXPECT_EQ(stream.Error(), Astream::kErrorNotAllowed);
  EXPECT_FALSE(stream.AttachFile(&file, true, 0));
  std::vector<uint8_t> out(10000);
  int length = 10000;
  ASSERT_TRUE(stream.Read(out.data(), &length, false));
  EXPECT_EQ(out, bytes);
  EXPECT_EQ(stream.FileSource(), nullptr);
  EXPECT_TRUE(stream.Write("x", 1));
  // At the end of the file nothing is attached.
  Astream empty;
  EXPECT_TRUE(empty.AttachFile(&file, false, 0));
  EXPECT_EQ(empty.Held(), 0u);
  EXPECT_EQ(empty.FileSource(), nullptr);
  std::remove(path.c_str());
}

TEST(Astream, AFileTruncatedBeforeALazyLoadFailsWithError3) {
  const auto bytes = Pattern(10000);
  const std::string path = WriteTemp(bytes);
  Afile file;
  ASSERT_TRUE(file.OpenRead(path.c_str()));
  Astream stream;
  ASSERT_TRUE(stream.AttachFile(&file, true, 0));
  // The first block was loaded on attaching, so its 4096 bytes still arrive. The second would need
  // the file to reach byte 8192, and it now ends at 5000.
  ASSERT_EQ(truncate(path.c_str(), 5000), 0);
  std::vector<uint8_t> out(10000);
  int length = 10000;
  EXPECT_FALSE(stream.Read(out.data(), &length, false));
  EXPECT_EQ(length, 4096);
  EXPECT_EQ(stream.Error(), Astream::kErrorSource);
  Astream closed;
  Afile never;
  EXPECT_FALSE(closed.AttachFile(&never, false, 0));
  EXPECT_FALSE(closed.AttachFile(nullptr, false, 0));
  std::remove(path.c_str());
}

} // namespace
