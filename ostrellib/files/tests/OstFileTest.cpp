/*
 * Writes small containers with ContainerBuilder, opens them with OstFile and checks how the block
 * directory is read, searched and protected against bad input. The directory is filled on demand:
 * opening loads no entries, and a lookup reads on until it finds a match, reaches the end or meets
 * a bad header, with Loaded showing how far it got. Further tests cover writing the header back on
 * Close, and the last one covers MemoryMappedFile.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>

#include "ostrellib/files/MemoryMappedFile.h"
#include "ostrellib/files/OstFile.h"
#include "tests/maps/ArchiveFixtures.h"
#include "tests/support/CaptureSink.h"

using namespace archive_fixtures;
using ostrellib::files::MemoryMappedFile;

namespace {

using lmv::testing::CaptureSink;

// The path and the file object are shared by the whole test, so tests that call Open in a loop
// close the file at the end of each pass.
class OstFileTest : public ::testing::Test {
protected:
  void TearDown() override { std::remove(path_.c_str()); }
  OstFile& Open(const ContainerBuilder& builder, bool writable = false) {
    WriteFile(path_, builder.Build());
    // A function that returns a value cannot use the ASSERT macros, so a failed open is recorded
    // and the test goes on.
    EXPECT_TRUE(file_.Open(path_.c_str(), writable));
    return file_;
  }
  std::string path_ = TempPath("container.ost");
  OstFile file_;
};

TEST_F(OstFileTest, TheFirstBlockFollowsAShortOrALongHeader) {
  for (bool shortHeader : {true, false}) {
    ContainerBuilder builder(shortHeader);
    builder.AddNamed("a", Bytes{1, 2, 3});
    OstFile& file = Open(builder, true);
    EXPECT_EQ(file.IsShortHeader(), shortHeader);
    // The first block starts right behind the header, which takes 16 bytes in the short form and
    // 28 in the long one.
    EXPECT_EQ(file.GetBlockOffset(0), shortHeader ? 16u : 28u);
    // Returns the size of the data and leaves the position on its first byte, which the next read
    // fetches.
    EXPECT_EQ(file.SeekToBlockData(0), 3u);
    char byte = 0;
    EXPECT_TRUE(file.ReadByte(&byte));
    EXPECT_EQ(byte, 1);
    // A short header cannot be marked as changed.
    EXPECT_EQ(file.MarkHeaderChanged(), !shortHeader);
    EXPECT_TRUE(file.Close());
  }
}

TEST_F(OstFileTest, LookupsFindTheFirstMatchAndSkipHiddenBlocks) {
  ContainerBuilder builder;
  // The top bit of the type hides a block from lookups, but it still takes an index, so the first
  // visible "dup" is number 1.
  builder.AddNamed("dup", Bytes{9}, 0x80000100u);  // hidden
  builder.AddNamed("dup", Bytes{1});
  builder.AddNamed("dup", Bytes{2, 2});
  builder.AddNamed("odd", Bytes{3}, 0x101);  // name not read for 0x101
  builder.AddNumbered(5, 6, 7, Bytes{4});
  builder.AddArchiveData(Tag("TREE"), Bytes{5});
  OstFile& file = Open(builder);
  EXPECT_EQ(file.Loaded(), 0u);
  int index = -1;
  EXPECT_TRUE(file.FindBlok(0x100, "dup", &index));
  EXPECT_EQ(index, 1);
  EXPECT_EQ(file.Loaded(), 2u);  // read only as far as needed
  // A null name matches the first visible block of the type, whereas the empty name below matches
  // only a block without a name.
  EXPECT_TRUE(file.FindBlok(0x100, static_cast<const char*>(nullptr), &index));
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(file.FindBlok(0x100, "odd", &index));
  // The 0x101 block is also reached by a search for 0x100. Its name was not read, so it is found
  // under the empty name and not as "odd".
  EXPECT_TRUE(file.FindBlok(0x100, "", &index));
  EXPECT_EQ(index, 3);
  EXPECT_TRUE(file.FindBlokByIds(5, 6, 7, &index));
  EXPECT_EQ(index, 4);
  EXPECT_FALSE(file.FindBlokByIds(5, 6, 8, &index));
  EXPECT_TRUE(file.FindBlok(0x400, Tag("TREE"), &index));
  EXPECT_EQ(index, 5);
  // Block 4 takes a 12-byte header, 20 bytes of fields and 1 byte of data, so the next block
  // starts 33 bytes later.
  EXPECT_EQ(file.GetBlockOffset(5), file.GetBlockOffset(4) + 12 + 20 + 1);
  OstBlockEntry entry;
  EXPECT_TRUE(file.FindBlok("dup", &entry));
  // wordA holds the data size here: 1 belongs to the first visible "dup", while the second has 2
  // bytes.
  EXPECT_EQ(entry.wordA, 1u);
  EXPECT_TRUE(file.FindCachedBlokByIds(5, 6, 7, &entry));
  EXPECT_EQ(entry.wordA, 1u);
}

TEST_F(OstFileTest, GroupChecks) {
  ContainerBuilder builder;
  builder.AddNamed("a", Bytes{1});
  builder.AddNamed("b", Bytes{1});
  OstFile& file = Open(builder);
  // Type 0x500 is turned down before any entry is read. Type 0x150 is searched for, so that lookup
  // loads both entries before it fails.
  EXPECT_FALSE(file.FindBlok(0x500, static_cast<const char*>(nullptr), nullptr));
  EXPECT_EQ(file.Loaded(), 0u);
  EXPECT_FALSE(file.FindBlok(0x150, static_cast<const char*>(nullptr), nullptr));
  EXPECT_EQ(file.Loaded(), 2u);
}

TEST_F(OstFileTest, MalformedHeadersFailCleanlyWithError7) {
  struct Case {
    const char* what;
    Bytes block;
  };
  // The length counts the whole block, including these 12 bytes; fieldSize counts only the fields
  // that follow them.
  auto header = [](uint32_t type, uint32_t length, uint32_t fieldSize) {
    Bytes out;
    PutLe32(out, type);
    PutLe32(out, length);
    PutLe32(out, fieldSize);
    return out;
  };
  std::vector<Case> cases;
  cases.push_back({"truncated header", Bytes{0, 1, 0}});
  {
    Bytes block = header(0x100, 12 + 88, 88);
    PutLe32(block, 0);
    // The 88 bytes of fields are a 4-byte data size and 84 bytes of name, all filled with x, so a
    // search for the end of the name must stop at the end of the fields.
    block.resize(12 + 88, 'x');  // a name without its NUL
    cases.push_back({"name without NUL", block});
  }
  {
    Bytes block = header(0x100, 12 + 8 + 4, 8);
    // Only 4 bytes of data follow the 8 bytes of fields, so the claimed 1000 would run past the
    // block.
    PutLe32(block, 1000);  // data size beyond the block
    block.insert(block.end(), {'n', 0, 0, 0, 1, 2, 3, 4});
    cases.push_back({"data beyond the block", block});
  }
  cases.push_back({"length beyond the file", header(0x500, 5000, 4)});
  {
    // The fields hold the data size alone, with no room for the three ids.
    Bytes block = header(0x300, 12 + 4, 4);  // too few fields for the ids
    PutLe32(block, 0);
    cases.push_back({"fields too short", block});
  }
  for (const Case& c : cases) {
    ContainerBuilder builder;
    // A sound block comes first to show that it stays loaded and can still be found after the bad
    // one has stopped the directory.
    builder.AddNamed("good", Bytes{7});
    builder.AddRawBlock(c.block);
    OstFile& file = Open(builder);
    EXPECT_FALSE(file.FindBlok(0x100, "missing", nullptr)) << c.what;
    EXPECT_EQ(file.LastError(), OstFile::kErrorHeader) << c.what;
    EXPECT_EQ(file.Loaded(), 1u) << c.what;
    EXPECT_TRUE(file.FindBlok(0x100, "good", nullptr)) << c.what;
    EXPECT_EQ(file.GetBlockOffset(1), 0u) << c.what;
    file.Close();
  }
}

TEST_F(OstFileTest, ABlockCountTheFileCannotHoldIsRefusedAtOpen) {
  ContainerBuilder builder;
  builder.AddNamed("a", Bytes{1});
  // The argument replaces the true block count in the header. Even bare 12-byte headers in that
  // number could not fit into this file.
  WriteFile(path_, builder.Build(0xFFFFFFF0u));
  EXPECT_FALSE(file_.Open(path_.c_str()));
  EXPECT_EQ(file_.LastError(), OstFile::kErrorHeader);
}

// ru_maxrss is a high-water mark that does not fall, so only the growth between two calls says
// anything; Linux reports it in KiB.
long PeakResidentKiB() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST_F(OstFileTest, AClaimedBlockCountDoesNotSizeTheDirectory) {
  // One real block, then zeros up to 128 MiB (a sparse file), and a count
  // the file could hold if every block were a bare header.
  constexpr uint64_t kSize = uint64_t{128} << 20;
  ContainerBuilder builder;
  builder.AddNamed("a", Bytes{1});
  // (134217728 - 28) / 12 gives 11184808 blocks, the largest count that a file of this size passes
  // at open.
  WriteFile(path_, builder.Build(static_cast<uint32_t>((kSize - 28) / 12)));
  std::filesystem::resize_file(path_, kSize);
  ASSERT_TRUE(file_.Open(path_.c_str()));

  const long before = PeakResidentKiB();
  EXPECT_FALSE(file_.FindBlok(0x100, "missing", nullptr));  // the zeros after block 0 are no block
  EXPECT_EQ(file_.LastError(), OstFile::kErrorHeader);
  EXPECT_EQ(file_.Loaded(), 1u);
  EXPECT_FALSE(file_.LoadWholeDirectory());
  // A directory sized by the claim would take over a gigabyte.
  EXPECT_LT(PeakResidentKiB() - before, 64 * 1024);
}

TEST_F(OstFileTest, AHeaderThatCannotBeWrittenKeepsTheContainerOpen) {
  ContainerBuilder builder;
  builder.AddNamed("a", Bytes{1});
  OstFile& file = Open(builder);  // read-only
  // Marking succeeds even on a read-only file; the failure shows only when Close tries to write
  // the header, and then the file stays open and searchable.
  ASSERT_TRUE(file.MarkHeaderChanged());
  EXPECT_FALSE(file.Close());
  EXPECT_TRUE(file.IsOpen());
  EXPECT_EQ(file.LastError(), OstFile::kErrorHeader);
  EXPECT_TRUE(file.FindBlok(0x100, "a", nullptr));
  file.SetRefused(true);  // a refused container writes nothing back
  EXPECT_FALSE(file.Close());
  file.SetRefused(false);
  OstFile writable;
  ASSERT_TRUE(writable.Open(path_.c_str(), true));
  writable.SetHeaderValues(42, 0x0102030405060708ull);
  ASSERT_TRUE(writable.MarkHeaderChanged());
  EXPECT_TRUE(writable.Close());
  // A third object reads the values back, so they must come from the disk and not from the memory
  // of the writer.
  OstFile reread;
  ASSERT_TRUE(reread.Open(path_.c_str()));
  EXPECT_EQ(reread.HeaderValue32(), 42u);
  EXPECT_EQ(reread.HeaderValue64(), 0x0102030405060708ull);
  EXPECT_EQ(reread.BlockCount(), 1u);
}

TEST_F(OstFileTest, ALookupOnAClosedFileIsLogged) {
  CaptureSink sink("OstFile");
  OstFile closed;
  EXPECT_FALSE(closed.FindBlok(0x100, "a", nullptr));
  EXPECT_FALSE(closed.FindBlok("a", nullptr));
  EXPECT_EQ(sink.Messages(), (std::vector<std::string>{"FindBlok on closed file.", "FindBlok on closed file."}));
}

// A missing file fails without a message, but an empty one opens and then cannot be mapped, which
// is logged.
TEST(MemoryMappedFile, MapsAFileAndFailsOnEmptyAndMissingFiles) {
  CaptureSink sink("MemoryMappedFile");
  const std::string path = TempPath("mapped.bin");
  WriteFile(path, Bytes{1, 2, 3, 4, 5});
  MemoryMappedFile file;
  ASSERT_TRUE(file.Open(path.c_str()));
  EXPECT_EQ(file.Size(), 5u);
  EXPECT_EQ(file.View()[4], 5);
  file.Close();
  EXPECT_EQ(file.View(), nullptr);
  EXPECT_FALSE(file.Open((path + ".missing").c_str()));
  EXPECT_TRUE(sink.Messages().empty());
  WriteFile(path, Bytes{});
  EXPECT_FALSE(file.Open(path.c_str()));
  EXPECT_FALSE(file.IsOpen());
  ASSERT_EQ(sink.Messages().size(), 1u);
  // rfind with position 0 tests for a prefix; the error code behind it is left unchecked.
  EXPECT_EQ(sink.Messages()[0].rfind("CreateFileMapping failed. Error code ", 0), 0u);
  std::remove(path.c_str());
}

} // namespace
