/*
 * Puts boost streams on top of an Afile and checks that writes, seeks, reads and failures pass
 * through to it. The streams work on the caller's Afile, so its position and error code stay
 * visible outside them.
 */
#include "ostrellib/files/AfileDevice.h"

#include <string>

#include <boost/iostreams/stream.hpp>
#include <gtest/gtest.h>

#include "platform/system/FileApi.h"
#include "tests/support/ScopedWriteFault.h"
#include "tests/support/TempFolder.h"

namespace {

using lmv::testing::ScopedWriteFault;
using lmv::testing::TempFolder;

TEST(AfileDevice, StreamsWriteSeekAndRead) {
  TempFolder dir;
  const std::string path = dir / "s.txt";
  Afile file;
  ASSERT_TRUE(file.Create(path.c_str()));
  {
    boost::iostreams::stream<AfileDevice> out(file);
    out << "hello " << 42 << "\n";
    // Only the first byte is overwritten: "hello 42" becomes "Jello 42".
    out.seekp(0);
    out << "J";
    out.flush();
    EXPECT_TRUE(out.good());
  }
  EXPECT_EQ(TempFolder::Read(path), "Jello 42\n");
  // The position stands behind the "J", so reading must be set back to 0.
  file.Seek(0, 0);
  boost::iostreams::stream<AfileDevice> in(file);
  std::string word;
  int number = 0;
  in >> word >> number;
  EXPECT_EQ(word, "Jello");
  EXPECT_EQ(number, 42);
  in >> word;
  EXPECT_TRUE(in.eof());
}

TEST(AfileDevice, AFailedWriteSetsTheStreamBad) {
  TempFolder dir;
  Afile file;
  ASSERT_TRUE(file.Create((dir / "s.txt").c_str()));
  file.SetLogErrors(false);
  boost::iostreams::stream<AfileDevice> out(file);
  ScopedWriteFault diskFull(2);
  out << "more than two bytes";
  // The text may wait in the stream's buffer until here, so the fault must still be on.
  out.flush();
  diskFull.Off();
  EXPECT_TRUE(out.bad());
  EXPECT_EQ(file.LastError(), 3);
}

} // namespace
