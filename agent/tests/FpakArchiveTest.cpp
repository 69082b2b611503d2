/*
 * Builds small archives in memory, opens them through temporary files and checks what lookups and
 * reads return. Opened and Read carry most tests: one loads the directory, the other finds a path
 * and fetches its bytes. Lookups change the tree by adding missing entries, so the order of the
 * checks within a test matters.
 */
#include "agent/FpakArchive.h"

#include "agent/tests/FpakFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

using agent::AgentBytes;
using agent::AgentString;
using agent::FpakArchive;
using namespace agent::testing;

// Flushed before the stream takes over the file, so that all bytes are in place.
std::shared_ptr<agent::FileStream> StreamOf(const std::string& bytes) {
  std::FILE* file = std::tmpfile();
  EXPECT_NE(file, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fflush(file);
  return std::make_shared<agent::FileStream>(file);
}

// Returns an empty string for a missing entry, a folder and a refused path alike; tests that need
// to tell them apart use FindEntry.
std::string Read(FpakArchive& archive, const char16_t* path) {
  const AgentBytes bytes = archive.ReadEntry(archive.GetEntryData(path));
  return std::string(reinterpret_cast<const char*>(bytes.Data()), bytes.Length());
}

// The stream passed to Open is a temporary, so afterwards only the entries keep it alive.
struct Opened {
  std::unique_ptr<FpakArchive> archive = std::make_unique<FpakArchive>();
  explicit Opened(const std::string& bytes) { archive->Open(StreamOf(bytes)); }
};

TEST(FpakArchive, ReadsTheVersionEntryWhereItLies) {
  const std::string bytes = FpakArchiveBytes(FpakFile("version", "20240131"));
  // One type byte, one length byte, seven letters and four size bytes put the data at 13; eight
  // data bytes and the end mark make 22.
  ASSERT_EQ(bytes.size(), 22u);
  Opened opened(bytes);
  const agent::FpakEntryData data = opened.archive->GetEntryData(u"/version");
  EXPECT_EQ(data.offset, 13u);
  EXPECT_EQ(data.size, 8u);
  EXPECT_EQ(Read(*opened.archive, u"/version"), "20240131");
}

TEST(FpakArchive, LooksUpPathsLikeTheProduct) {
  Opened opened(FpakArchiveBytes(FpakFile("version", "AAAAAAAA") + FpakFile("", "empty-name") +
                                 FpakFolder("maps", FpakFile("a.map", "map") + FpakFolder("version", "")) +
                                 FpakFolder("symlinks", FpakFile("version", "SYMLINK!")) +
                                 FpakFile("version", "BBBBBBBB")));
  FpakArchive& archive = *opened.archive;
  EXPECT_EQ(Read(archive, u"/version"), "BBBBBBBB");  // the later entry wins
  EXPECT_EQ(Read(archive, u"version"), "SYMLINK!");   // relative: below "/symlinks"
  EXPECT_EQ(Read(archive, u"//maps///a.map/"), "map");
  EXPECT_EQ(Read(archive, u"/maps/version"), "");     // a folder has no data
  EXPECT_EQ(archive.FindEntry(u"/"), nullptr);
  // An empty path counts as relative and has no components of its own, so it ends at the symlinks
  // folder.
  EXPECT_EQ(archive.FindEntry(u""), archive.FindEntry(u"/symlinks"));
  std::vector<AgentString> names;
  // The lookups above met only existing entries, so none was added, and the two files called
  // version share one name.
  archive.GetOrCreateFolder(u"/")->ListChildren(names);
  ASSERT_EQ(names.size(), 4u);  // "", "maps", "symlinks", "version" in order
  EXPECT_TRUE(names[0].IsEmpty());
  EXPECT_EQ(names[1], u"maps");
}

TEST(FpakArchive, MissingEntriesAreAddedEmpty) {
  Opened opened(FpakArchiveBytes(FpakFile("other", "x")));
  FpakArchive& archive = *opened.archive;
  EXPECT_EQ(Read(archive, u"/version"), "");
  // Reading the missing version has added it next to other.
  EXPECT_EQ(archive.GetOrCreateFolder(u"/")->ChildCount(), 2u);
  EXPECT_EQ(Read(archive, u"/a/b/c"), "");
  EXPECT_NE(archive.FindEntry(u"/a/b"), nullptr);
  // A file cannot hold entries: a path through it yields nothing.
  EXPECT_EQ(archive.FindEntry(u"/other/below"), nullptr);
  EXPECT_EQ(archive.GetOrCreateFolder(u"/other"), nullptr);
  EXPECT_EQ(Read(archive, u"/other"), "x");
}

TEST(FpakArchive, MalformedArchivesEndAtTheEndOfTheFile) {
  const std::string good = FpakFile("version", "12345678");
  // Entries before the damage must stay readable. In "data past the end" one data byte and the end
  // mark remain where three bytes are declared; in "size one past the end" nine are declared and
  // eight are there. Unknown type bytes are skipped one at a time until the next valid entry.
  struct Case {
    const char* what;
    std::string bytes;
    std::string version;
  } cases[] = {
      {"empty file", "", ""},
      {"no end marks", good + FpakFolder("d", FpakFile("f", "x")).substr(0, 8), "12345678"},
      {"cut inside a name", good + "\x01\x09" "abc", "12345678"},
      {"cut inside a size", good + "\x01\x01z\x05\x00", "12345678"},
      {"data past the end", FpakArchiveBytes(good + FpakFile("big", "abc").substr(0, 10)), "12345678"},
      {"oversized entry", "\x01" + FpakName("version") + FpakSize(0xFFFFFFF0u) + "12345678", ""},
      {"size one past the end", "\x01" + FpakName("version") + FpakSize(9) + "12345678", ""},
      {"unknown types skipped", FpakArchiveBytes("\x07\xff\x04" + good), "12345678"},
      {"0 mark inside a folder ends only that folder",
       FpakArchiveBytes(std::string("\x02") + FpakName("d") + std::string(1, '\0') + good), "12345678"},
  };
  for (const Case& c : cases) {
    Opened opened(c.bytes);
    // An entry left out by the reader is added empty by this lookup and therefore reads as an
    // empty string.
    EXPECT_EQ(Read(*opened.archive, u"/version"), c.version) << c.what;
  }
}

TEST(FpakArchive, NestingIsLimited) {
  // Puts one leaf into the innermost of depth folders and version behind them all, so version is
  // found only if reading went on past the nesting.
  auto nested = [](int depth) {
    std::string bytes;
    for (int i = 0; i < depth; ++i) bytes += "\x02" + FpakName("d");
    bytes += FpakFile("leaf", "L");
    for (int i = 0; i < depth; ++i) bytes += "\x03";
    return FpakArchiveBytes(bytes + FpakFile("version", "12345678"));
  };
  std::u16string deepPath;
  for (int i = 0; i < FpakArchive::kMaxDepth; ++i) deepPath += u"/d";
  {
    // 64 folders are still accepted, and the leaf in the last one is readable.
    Opened opened(nested(FpakArchive::kMaxDepth));
    EXPECT_EQ(Read(*opened.archive, (deepPath + u"/leaf").c_str()), "L");
    EXPECT_EQ(Read(*opened.archive, u"/version"), "12345678");
  }
  {
    // One level deeper than allowed: reading stops there.
    Opened opened(nested(FpakArchive::kMaxDepth + 1));
    EXPECT_EQ(Read(*opened.archive, u"/version"), "");
  }
  {
    Opened opened(nested(100000));  // no stack exhaustion
    EXPECT_EQ(Read(*opened.archive, u"/version"), "");
  }
}

TEST(FpakArchive, EntriesKeepTheFileOpenAfterTheArchiveLetsGo) {
  auto stream = StreamOf(FpakArchiveBytes(FpakFile("version", "12345678")));
  // Watches the stream without keeping it alive.
  std::weak_ptr<agent::FileStream> watch = stream;
  agent::FpakEntryData data;
  {
    FpakArchive archive;
    archive.Open(stream);
    // Drops the test's own reference, so that once the archive is gone only the copied entry data
    // holds the stream.
    stream.reset();
    data = archive.GetEntryData(u"/version");
  }
  EXPECT_FALSE(watch.expired());
  FpakArchive other;
  // This archive was never opened: reading needs nothing but the entry data.
  const AgentBytes bytes = other.ReadEntry(data);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.Data()), bytes.Length()), "12345678");
  // Releases the last owner, which shows that the archive left no other reference behind.
  data = {};
  EXPECT_TRUE(watch.expired());
}

} // namespace
