/*
 * Checks ArchiveReadBuffer on an archive with a stored and a compressed entry; the parameterised
 * tests run once mapped and once through the file copy. A test first changes the builder if it
 * needs to, then calls Open, which writes the file and creates the archive, and then attaches
 * buffers to that archive. The archive's decode count shows whether a chunk was unpacked or came
 * from the cache.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <istream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ostrellib/files/ArchiveReadBuffer.h"
#include "tests/maps/ArchiveFixtures.h"
#include "ostrellib/system/AmemoryManager.h"

using namespace archive_fixtures;
using ostrellib::files::ArchiveReadBuffer;
using ostrellib::files::BlockArchive;
using ostrellib::files::SharedBlockCache;
using ostrellib::system::AmemoryManager;

namespace {

constexpr size_t kChunk = 20000;

// Takes the bytes straight from the stream buffer, from the current position to its end, and skips
// no white space.
std::string ReadAll(std::istream& in) {
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string AsString(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// An archive file written by the test and opened mapped or through the file copy.
class ArchiveReadBufferTest : public ::testing::TestWithParam<bool> {
protected:
  void SetUp() override {
    memory_.SetBlockCache(&cache_);
    stored_ = PatternBytes(5000, 1);
    // This makes 59877 bytes, in chunks of 20000, 20000 and 19877.
    packed_ = PatternBytes(3 * kChunk - 123, 2);  // three chunks, the last one shorter
    builder_.AddStored(Tag("GRAF"), stored_);
    builder_.AddCompressed(Tag("TREE"), packed_, kChunk);
  }
  void TearDown() override {
    // The archive is closed before its file is removed.
    archive_.reset();
    std::remove(path_.c_str());
  }
  // Writes what the builder holds at this moment, so changes to it must come before the call. A
  // further call replaces the archive, which ends every reference to the former one.
  BlockArchive& Open() {
    WriteFile(path_, builder_.Build());
    archive_ = std::make_unique<BlockArchive>(&cache_, &memory_);
    EXPECT_TRUE(archive_->Open(path_.c_str(), GetParam()));
    return *archive_;
  }

  // Members are destroyed in reverse order, so the manager and the cache must stand before the
  // archive, which is given pointers to both.
  AmemoryManager memory_{64 << 20};
  SharedBlockCache cache_{32 << 20};
  ArchiveBuilder builder_;
  Bytes stored_;
  Bytes packed_;
  std::string path_ = TempPath("archive.ost");
  std::unique_ptr<BlockArchive> archive_;
  const uint32_t tree_[2] = {Tag("TREE"), 7};
  const uint32_t graf_[2] = {Tag("GRAF"), 0};
};

TEST_P(ArchiveReadBufferTest, AStoredEntryReadsInOnePieceByteForByte) {
  BlockArchive& archive = Open();
  ArchiveReadBuffer buffer(&archive, graf_);
  ASSERT_TRUE(buffer.Entry().stored);
  std::istream in(&buffer);
  EXPECT_EQ(ReadAll(in), AsString(stored_));
  in.clear();
  EXPECT_EQ(in.seekg(1234).tellg(), 1234);
  EXPECT_EQ(in.get(), stored_[1234]);
  // Stored bytes need no unpacking, so the count stays at 0.
  EXPECT_EQ(archive.DecodeCount(), 0u);
}

TEST_P(ArchiveReadBufferTest, ACompressedEntryDecodesEachChunkOnceThanksToTheCache) {
  BlockArchive& archive = Open();
  {
    // This reader is gone before the second one opens. Its blocks are then at count 0 but stay
    // cached, so the second pass leaves the decode count at 3.
    ArchiveReadBuffer buffer(&archive, tree_);
    ASSERT_FALSE(buffer.Entry().stored);
    std::istream in(&buffer);
    EXPECT_EQ(ReadAll(in), AsString(packed_));
  }
  EXPECT_EQ(archive.DecodeCount(), 3u);
  ArchiveReadBuffer again(&archive, tree_);
  std::istream in(&again);
  EXPECT_EQ(ReadAll(in), AsString(packed_));
  EXPECT_EQ(archive.DecodeCount(), 3u);
}

TEST_P(ArchiveReadBufferTest, SeeksAcrossChunkEnds) {
  BlockArchive& archive = Open();
  ArchiveReadBuffer buffer(&archive, tree_);
  std::istream in(&buffer);
  char bytes[10];
  // Reads of 10 bytes from 19995 and 39997 cross a chunk end, and the one from 59867 stops exactly
  // at the entry's end, 59877. The others jump back and forth between chunks.
  const std::streamoff positions[] = {kChunk - 5, 2 * kChunk - 3, 10, kChunk + 1, 0, 3 * kChunk - 133};
  for (std::streamoff at : positions) {
    in.clear();
    in.seekg(at);
    ASSERT_TRUE(in.read(bytes, 10)) << at;
    EXPECT_EQ(std::string(bytes, 10), AsString(packed_).substr(at, 10)) << at;
    EXPECT_EQ(in.tellg(), at + 10);
  }
  // Backwards inside the current chunk moves only the read pointer.
  in.seekg(3 * kChunk - 200);
  // The position is 59800, in the last chunk, which starts at 40000. The target 40001 lies in the
  // same chunk, so nothing is decoded.
  const uint64_t decodes = archive.DecodeCount();
  in.seekg(2 * kChunk + 1);
  EXPECT_EQ(in.get(), packed_[2 * kChunk + 1]);
  // Position gives the end of the current piece, here the entry's size, and not the place of the
  // next read, 40002.
  EXPECT_EQ(buffer.Position(), packed_.size());
  EXPECT_EQ(archive.DecodeCount(), decodes);
}

TEST_P(ArchiveReadBufferTest, SeekingFromTheEndGivesTheSizeAndReadsEndThere) {
  BlockArchive& archive = Open();
  for (const uint32_t* id : {tree_, graf_}) {
    ArchiveReadBuffer buffer(&archive, id);
    const size_t size = id == tree_ ? packed_.size() : stored_.size();
    EXPECT_EQ(buffer.pubseekoff(0, std::ios_base::end), std::streampos(size));
    EXPECT_EQ(buffer.sgetc(), EOF);
    // The same position that seeking from the end returns is refused as an absolute target. The
    // buffer then reads as ended, but a later valid seek brings it back.
    EXPECT_EQ(buffer.pubseekpos(size), std::streampos(-1));
    EXPECT_EQ(buffer.sgetc(), EOF);
    EXPECT_EQ(buffer.pubseekoff(-1, std::ios_base::end), std::streampos(size - 1));
    EXPECT_EQ(buffer.sgetc(), (id == tree_ ? packed_ : stored_).back());
  }
}

TEST_P(ArchiveReadBufferTest, OpeningTheSameEntryAgainKeepsThePosition) {
  BlockArchive& archive = Open();
  ArchiveReadBuffer buffer;
  ASSERT_TRUE(buffer.Open(&archive, tree_));
  buffer.pubseekpos(100);
  // Had this call started the entry anew, the next byte would be the one at 0 and not at 100.
  EXPECT_TRUE(buffer.Open(&archive, tree_));
  EXPECT_EQ(buffer.sgetc(), packed_[100]);
  const uint32_t missing[2] = {Tag("NONE"), 0};
  // A failed open also lets go of the entry that was open before, so nothing more can be read from
  // it.
  EXPECT_FALSE(buffer.Open(&archive, missing));
  EXPECT_EQ(buffer.sgetc(), EOF);
  EXPECT_FALSE(buffer.Open(nullptr, tree_));
}

TEST_P(ArchiveReadBufferTest, ATableOfTheWrongSizeFailsSeekingFromTheEnd) {
  builder_.SetTableTail(Tag("TREE"), Bytes(5, 0));
  BlockArchive& archive = Open();
  ArchiveReadBuffer buffer(&archive, tree_);
  // The size depends on the chunk table, so a table that does not fit gives -1 and not a wrong
  // size.
  EXPECT_EQ(buffer.pubseekoff(0, std::ios_base::end), std::streampos(-1));
}

TEST_P(ArchiveReadBufferTest, DamagedChunksEndTheEntryThereWithoutReadingOutside) {
  // The result is dropped: this call is there so that the chunk list exists and can be edited.
  // Open builds again and writes the edited list.
  builder_.Build();
  auto& chunks = builder_.MutableChunks(Tag("TREE"));
  chunks[1].compressedSize = 4;                 // no room for the properties
  chunks[2].compressedSize = 0x7FFFFFF0;        // beyond the file and any scratch buffer
  BlockArchive& archive = Open();
  ArchiveReadBuffer buffer(&archive, tree_);
  std::istream in(&buffer);
  // Chunk 0 is intact and gives its 20000 bytes; reading ends where chunk 1 would begin.
  EXPECT_EQ(ReadAll(in), AsString(packed_).substr(0, kChunk));
  // Position 40005 falls into chunk 2, so the seek itself fails.
  EXPECT_EQ(buffer.pubseekpos(2 * kChunk + 5), std::streampos(-1));
  EXPECT_EQ(buffer.sgetc(), EOF);
}

TEST_P(ArchiveReadBufferTest, APositionBeforeTheFirstChunkIsOutsideTheEntry) {
  builder_.Build();
  auto& chunks = builder_.MutableChunks(Tag("TREE"));
  chunks[0].start = 100;  // the table no longer covers positions 0..99
  BlockArchive& archive = Open();
  ArchiveReadBuffer buffer(&archive, tree_);
  EXPECT_EQ(buffer.sgetc(), EOF);
}

TEST_P(ArchiveReadBufferTest, CorruptLzmaDataGivesEndOfFile) {
  builder_.Build();
  auto& chunks = builder_.MutableChunks(Tag("TREE"));
  chunks[0].fileOffset += 7;  // the stream no longer starts at its properties
  BlockArchive& archive = Open();
  ArchiveReadBuffer buffer(&archive, tree_);
  // The damage is reported as a plain end of file at the first read, with no exception.
  EXPECT_EQ(buffer.sgetc(), EOF);
}

// Readers on several threads share one archive: each opens every entry (in
// its own order) while the directory is still being loaded, and reads it
// whole. A fresh archive per round starts the directory load anew.
TEST_P(ArchiveReadBufferTest, ReadersOnSeveralThreadsOpenAndReadEveryEntry) {
  constexpr int kEntries = 48;
  constexpr int kThreads = 4;
  constexpr int kRounds = 12;
  std::vector<Bytes> contents;
  for (int i = 0; i < kEntries; ++i) {
    // Length (600 to 2339 bytes) and pattern differ for each entry, so a reader that got another
    // entry's data is noticed.
    contents.push_back(PatternBytes(600 + 37 * i, 100 + i));
    const uint32_t id = Tag("E000") + static_cast<uint32_t>(i);
    // Entries 7, 15 and so on up to 47 are compressed. With 500 bytes a chunk they take two to
    // five chunks, so the threads also compete for cached blocks.
    if (i % 8 == 7) {
      builder_.AddCompressed(id, contents.back(), 500);
    } else {
      builder_.AddStored(id, contents.back());
    }
  }
  for (int round = 0; round < kRounds; ++round) {
    BlockArchive& archive = Open();
    std::atomic<int> failures{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < kThreads; ++t) {
      readers.emplace_back([&, t] {
        for (int n = 0; n < kEntries; ++n) {
          // Even threads go from 0 to 47 and odd ones from 47 to 0.
          const int i = t % 2 == 0 ? n : kEntries - 1 - n;
          const uint32_t id[2] = {Tag("E000") + static_cast<uint32_t>(i), 0};
          ArchiveReadBuffer buffer(&archive, id);
          std::istream in(&buffer);
          // A null archive means the entry could not be opened. Failures are only counted here and
          // asserted on the main thread after the join.
          if (buffer.Archive() == nullptr || ReadAll(in) != AsString(contents[static_cast<size_t>(i)])) {
            ++failures;
          }
        }
      });
    }
    for (std::thread& reader : readers) {
      // All readers must have ended before the next round, because Open destroys the archive they
      // use.
      reader.join();
    }
    ASSERT_EQ(failures.load(), 0) << "round " << round;
  }
}

// The bool is passed to Open as its second argument and also names the test variant.
INSTANTIATE_TEST_SUITE_P(MappedAndCopied, ArchiveReadBufferTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Mapped" : "FileCopy"; });

// A buffer that was never opened answers each call with its failure value, so a caller needs no
// check beforehand.
TEST(ArchiveReadBuffer, WithoutAnArchiveReadsAsEmpty) {
  ArchiveReadBuffer buffer;
  EXPECT_EQ(buffer.sgetc(), EOF);
  EXPECT_EQ(buffer.pubseekpos(0), std::streampos(-1));
  EXPECT_EQ(buffer.pubseekoff(0, std::ios_base::end), std::streampos(-1));
  EXPECT_EQ(buffer.pubsync(), -1);
}

} // namespace
