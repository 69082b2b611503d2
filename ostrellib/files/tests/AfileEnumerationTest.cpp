/*
 * Checks FindNext, whose enumeration state lives in the Afile: a call with a pattern starts it,
 * further calls advance it, and false ends it. After each success the Afile's name, directory flag
 * and known size describe the entry just found.
 */
#include "ostrellib/files/Afile.h"

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"

namespace {

using lmv::testing::TempFolder;

struct Found {
  std::string name;
  bool directory;
  uint64_t size;
  bool operator==(const Found&) const = default;
};

// The same pattern goes into every call. A running enumeration advances instead of starting over,
// otherwise this loop would not end.
std::vector<Found> Enumerate(Afile& file, const std::string& pattern) {
  std::vector<Found> found;
  const char* start = pattern.c_str();
  while (file.FindNext(start)) {
    found.push_back({file.Name().c_str(), file.IsDirectoryEntry(), file.KnownSize()});
  }
  return found;
}

TEST(AfileEnumeration, FullNamesInNameOrderWithAttributes) {
  TempFolder dir;
  dir.Write("b.ini", "bb");
  dir.Write("a.ini", "a");
  dir.Write("c.txt", "ccc");
  std::filesystem::create_directory(dir / "d.ini");
  Afile file;
  // The files were written b before a, so the order comes from the names. A matching folder is
  // reported too, with size 0.
  const std::vector<Found> expected = {
      {dir / "a.ini", false, 1}, {dir / "b.ini", false, 2}, {dir / "d.ini", true, 0}};
  EXPECT_EQ(Enumerate(file, dir / "*.ini"), expected);
  // The finished enumeration left nothing behind: the next call starts anew.
  EXPECT_FALSE(file.IsDirectoryEntry());
  EXPECT_EQ(Enumerate(file, dir / "?.txt"), (std::vector<Found>{{dir / "c.txt", false, 3}}));
}

TEST(AfileEnumeration, PatternWithoutFolderGivesBareNames) {
  TempFolder dir;
  dir.Write("x1", "");
  dir.Write("x2", "");
  // The working directory belongs to the whole process, so it is restored before the result is
  // compared.
  const std::string previous = std::filesystem::current_path();
  ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
  Afile file;
  const auto found = Enumerate(file, "x*");
  ASSERT_EQ(::chdir(previous.c_str()), 0);
  EXPECT_EQ(found, (std::vector<Found>{{"x1", false, 0}, {"x2", false, 0}}));
}

TEST(AfileEnumeration, EmptyFolderAndExactName) {
  TempFolder dir;
  Afile file;
  EXPECT_FALSE(file.FindNext((dir / "*").c_str()));
  EXPECT_FALSE(file.FindNext(nullptr));  // no enumeration runs
  const std::string path = dir.Write("settings.ini", "x");
  // A path without wildcards matches just itself, so the following call ends the enumeration.
  ASSERT_TRUE(file.FindNext(path.c_str()));
  EXPECT_EQ(file.Name(), path.c_str());
  EXPECT_FALSE(file.FindNext(nullptr));
}

TEST(AfileEnumeration, CloseEndsARunningEnumeration) {
  TempFolder dir;
  dir.Write("1", "");
  dir.Write("2", "");
  Afile file;
  ASSERT_TRUE(file.FindNext((dir / "*").c_str()));
  // One of the two files is still to come here, so the false below is due to Close and not to the
  // end of the list.
  file.Close();
  EXPECT_FALSE(file.FindNext(nullptr));
}

} // namespace
