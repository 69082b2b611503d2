/*
 * Checks Afile on real files in a temporary folder: opening, reading by byte through a 512-byte
 * buffer, block reads and writes, seeking, and the code each failure leaves in LastError. Byte
 * reads move the file position a whole buffer at a time, so Tell and the next byte to be returned
 * can differ.
 */
#include "ostrellib/files/Afile.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/system/FileApi.h"
#include "tests/support/ScopedWriteFault.h"
#include "tests/support/TempFolder.h"

namespace {

using lmv::testing::ScopedWriteFault;
using lmv::testing::TempFolder;

// Neighbouring bytes differ, also across a buffer end (index 511 is 'r', 512 is 's'), so a read
// that is off by one shows.
std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>('a' + i % 26);
  }
  return bytes;
}

// Starts at the current position, so after a partial read it returns only the rest.
std::string ReadAllBytes(Afile& file) {
  std::string out;
  char c;
  while (file.ReadByte(&c)) {
    out.push_back(c);
  }
  return out;
}

TEST(Afile, OpenRulesAndErrorCodes) {
  TempFolder dir;
  const std::string a = dir.Write("a.txt", "A");
  const std::string b = dir.Write("b.txt", "B");

  Afile file;
  EXPECT_FALSE(file.OpenRead());
  EXPECT_EQ(file.LastError(), 2);

  Afile named(a.c_str());
  // An explicit empty name does not fall back to the one given to the constructor.
  EXPECT_FALSE(named.OpenRead(""));
  EXPECT_EQ(named.LastError(), 2);

  Afile missing;
  EXPECT_FALSE(missing.OpenReadWrite((dir / "no/such.txt").c_str()));
  EXPECT_EQ(missing.LastError(), 3);
  EXPECT_FALSE(missing.IsOpen());
  // The mode is recorded even though the open failed.
  EXPECT_EQ(missing.OpenModeOfLastAttempt(), Afile::kModeReadWrite);

  ASSERT_TRUE(file.OpenRead(a.c_str()));
  EXPECT_TRUE(file.OpenRead(b.c_str()));  // already open: keeps the first file
  EXPECT_EQ(file.Name(), a.c_str());
  char c = 0;
  ASSERT_TRUE(file.ReadByte(&c));
  EXPECT_EQ(c, 'A');
}

TEST(Afile, ReadAheadAcrossBufferEnds) {
  TempFolder dir;
  // 1300 bytes take two full fills of 512 and a short one of 276.
  const std::string bytes = Pattern(1300);
  const std::string path = dir.Write("f.bin", bytes);
  Afile file;
  ASSERT_TRUE(file.OpenRead(path.c_str()));

  char c = 0;
  ASSERT_TRUE(file.ReadByte(&c));
  EXPECT_EQ(c, 'a');
  // The file position runs a whole buffer ahead of the logical one.
  EXPECT_EQ(file.Tell(), 512u);
  EXPECT_EQ(file.BufferedBytes(), 511);

  for (int i = 1; i < 512; ++i) {
    ASSERT_TRUE(file.ReadByte(&c));
  }
  EXPECT_EQ(c, bytes[511]);
  ASSERT_TRUE(file.ReadByte(&c, true));  // unget within the buffer
  ASSERT_TRUE(file.ReadByte(&c));
  EXPECT_EQ(c, bytes[511]);
  ASSERT_TRUE(file.ReadByte(&c));  // refill: the next buffer starts
  EXPECT_EQ(c, bytes[512]);
  EXPECT_EQ(file.Tell(), 1024u);
  // Unget at position 0 of a fresh fill cannot reach the previous buffer.
  file.ReadByte(&c, true);
  // The first unget steps back over byte 512; this one finds nothing earlier in the buffer and
  // leaves the position there.
  file.ReadByte(&c, true);
  ASSERT_TRUE(file.ReadByte(&c));
  EXPECT_EQ(c, bytes[512]);

  std::string rest = ReadAllBytes(file);
  EXPECT_EQ(rest, bytes.substr(513));
  EXPECT_TRUE(file.IsEndOfFile());
  // The unget reports success at the end of the file, yet the next read still fails.
  EXPECT_TRUE(file.ReadByte(&c, true));
  EXPECT_FALSE(file.ReadByte(&c));  // end of file sticks until a rewind

  file.Rewind();
  EXPECT_EQ(ReadAllBytes(file), bytes);
}

TEST(Afile, ExactlyOneBufferThenEndOfFile) {
  TempFolder dir;
  const std::string path = dir.Write("f.bin", Pattern(512));
  Afile file;
  ASSERT_TRUE(file.OpenRead(path.c_str()));
  // The file ends exactly with the buffer, so the end shows only when a further fill brings
  // nothing. That counts as end of file, with error code 0.
  EXPECT_EQ(ReadAllBytes(file).size(), 512u);
  EXPECT_TRUE(file.IsEndOfFile());
  EXPECT_EQ(file.LastError(), 0);
}

TEST(Afile, WriteSeekTellAndSize) {
  TempFolder dir;
  const std::string path = dir / "w.bin";
  Afile file;
  ASSERT_TRUE(file.Create(path.c_str()));
  ASSERT_TRUE(file.Write("0123456789", 10));
  EXPECT_EQ(file.GetSize(), 10u);
  // Origin 2 counts from the end (10 - 3 = 7), origin 1 from the current position (7 + 2 = 9) and
  // origin 0 from the start.
  EXPECT_EQ(file.Seek(-3, 2), std::streampos(7));
  EXPECT_EQ(file.Tell(), 7u);
  EXPECT_EQ(file.Seek(2, 1), std::streampos(9));
  // The offset itself comes back as the result, so the return value alone does not show that
  // nothing moved.
  EXPECT_EQ(file.Seek(5, 7), std::streampos(5));  // unknown origin: no move
  EXPECT_EQ(file.Tell(), 9u);
  file.Seek(0, 0);
  char buffer[16] = {};
  int got = -1;
  // A short read succeeds: 16 bytes are asked for and 10 arrive. At the end it still returns true
  // with 0 bytes, so a caller must look at the count.
  ASSERT_TRUE(file.Read(buffer, 16, &got));
  EXPECT_EQ(got, 10);
  ASSERT_TRUE(file.Read(buffer, 16, &got));
  EXPECT_EQ(got, 0);
  file.Close();
  EXPECT_EQ(file.GetSize(), 10u);  // last known size

  EXPECT_FALSE(file.Read(buffer, 1, nullptr));
  EXPECT_EQ(file.LastError(), 3);
  EXPECT_FALSE(file.Write("x", 1));
}

TEST(Afile, WritingAReadOnlyFileFailsWithAccessDenied) {
  TempFolder dir;
  const std::string path = dir.Write("ro.txt", "old");
  ASSERT_TRUE(platform::SetFileAttributes(path.c_str(), platform::kFileAttributeReadOnly));
  Afile file;
  // Create must fail before it empties the file, since the old content is checked afterwards.
  // Opening for reading stays possible.
  EXPECT_FALSE(file.Create(path.c_str()));
  EXPECT_EQ(file.LastError(), 3);
  EXPECT_EQ(TempFolder::Read(path), "old");
  EXPECT_TRUE(file.OpenRead(path.c_str()));
}

TEST(Afile, FailedWriteIsReportedWhenTheDiskFills) {
  TempFolder dir;
  Afile file;
  ASSERT_TRUE(file.Create((dir / "full.bin").c_str()));
  file.SetLogErrors(false);
  ScopedWriteFault diskFull(3);
  EXPECT_FALSE(file.Write("12345", 5));
  // The fault is lifted once the write has returned; the error code outlasts it.
  diskFull.Off();
  EXPECT_EQ(file.LastError(), 3);
}

} // namespace
