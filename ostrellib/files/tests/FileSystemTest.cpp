/*
 * Runs the file and folder helpers against a real temporary tree and checks most outcomes with
 * std::filesystem or TempFolder::Read, so a wrong answer from the helpers cannot hide itself. Each
 * test that touches the disk builds its own TempFolder, lets an Afile or one of the free functions
 * act on it, then looks at what is left. The deletion tests keep a file outside the emptied
 * folder, reachable through a link, and require it to survive. The program path is state that
 * outlives a single test, so the test that overrides it also clears it.
 */
#include "ostrellib/files/FileSystem.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "ostrellib/files/Afile.h"
#include "platform/system/FileApi.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using lmv::testing::TempFolder;

// ASSERT_TRUE in a helper returns only from the helper: the calling test records the failure and
// carries on.
void MakeReadOnly(const std::string& path) {
  ASSERT_TRUE(platform::SetFileAttributes(path.c_str(), platform::kFileAttributeReadOnly));
}

TEST(FileSystem, EmptiesANestedTreeWithReadOnlyFilesWithoutFollowingLinks) {
  TempFolder dir;
  const std::string outside = dir.Write("outside/keep.txt", "precious");
  const std::string top = dir / "top";
  dir.Write("top/a.txt", "a");
  dir.Write("top/l1/b.txt", "b");
  dir.Write("top/l1/l2/c.txt", "c");
  dir.Write("top/l1/l2/l3/d.txt", "d");
  MakeReadOnly(dir / "top/l1/l2/c.txt");
  MakeReadOnly(dir / "top/a.txt");
  // Both links lead to the folder outside the tree, one from a nested level and one from the top,
  // so following either would destroy or change keep.txt.
  fs::create_directory_symlink(dir / "outside", dir / "top/l1/link-to-outside");
  fs::create_symlink(outside, dir / "top/file-link");

  Afile walker;
  ASSERT_TRUE(walker.DeleteDirectoryContents(top.c_str()));
  EXPECT_TRUE(fs::is_directory(top));
  EXPECT_TRUE(fs::is_empty(top));
  EXPECT_EQ(TempFolder::Read(outside), "precious");
  // Resetting a read-only attribute through file-link would act on its target, so the target's
  // permissions are checked as well as its text.
  EXPECT_NE(fs::status(outside).permissions() & fs::perms::owner_write, fs::perms::none);
}

TEST(FileSystem, RefusesEmptyAndRootFolderNames) {
  Afile walker;
  EXPECT_FALSE(walker.DeleteDirectoryContents(nullptr));
  EXPECT_FALSE(walker.DeleteDirectoryContents(""));
  // Both spellings of the root must be refused, or the call would start to empty the whole file
  // system.
  EXPECT_FALSE(walker.DeleteDirectoryContents("/"));
  EXPECT_FALSE(walker.DeleteDirectoryContents("//"));
}

TEST(FileSystem, AFolderThatIsALinkIsNotEmptiedAndDeleteRemovesOnlyTheLink) {
  TempFolder dir;
  const std::string outside = dir.Write("outside/keep.txt", "precious");
  const std::string link = dir / "maps";
  fs::create_directory_symlink(dir / "outside", link);
  Afile walker;
  // A link counts as success although nothing is removed; the target's contents are checked at the
  // end.
  EXPECT_TRUE(walker.DeleteDirectoryContents(link.c_str()));
  Afile file(link.c_str());
  EXPECT_TRUE(file.Delete());
  // symlink_status looks at the link itself, where a plain exists on the path would follow it.
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
  EXPECT_EQ(TempFolder::Read(outside), "precious");
}

TEST(FileSystem, AFolderLinkNamedWithTrailingSeparatorsIsNotEmptiedEither) {
  TempFolder dir;
  const std::string outside = dir.Write("outside/keep.txt", "precious");
  dir.Write("outside/sub/inner.txt", "inner");
  const std::string link = dir / "maps";
  fs::create_directory_symlink(dir / "outside", link);
  // On POSIX a trailing separator makes the system resolve the link, so "maps/" names the target
  // folder unless the separators are dealt with first.
  for (const std::string& name : {link + "/", link + "//"}) {
    Afile walker;
    EXPECT_TRUE(walker.DeleteDirectoryContents(name.c_str())) << name;
    EXPECT_EQ(TempFolder::Read(outside), "precious") << name;
    EXPECT_EQ(TempFolder::Read(dir / "outside/sub/inner.txt"), "inner") << name;
  }
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
}

TEST(FileSystem, ALeftOverWalkIsNotContinuedByTheNextCall) {
  TempFolder dir;
  dir.Write("one/x", "");
  dir.Write("one/y", "");
  dir.Write("two/z", "");
  Afile walker;
  // The pattern leaves the walker positioned inside "one". The next call on the same object must
  // start afresh, or it would go on with the entries of "one" instead of those of "two".
  ASSERT_TRUE(walker.FindNext((dir / "one/*").c_str()));  // an enumeration left running
  ASSERT_TRUE(walker.DeleteDirectoryContents((dir / "two").c_str()));
  EXPECT_TRUE(fs::is_empty(dir / "two"));
  EXPECT_TRUE(fs::exists(dir / "one/x"));
  EXPECT_TRUE(fs::exists(dir / "one/y"));
}

TEST(FileSystem, DeleteResetsTheReadOnlyAttributeFirst) {
  TempFolder dir;
  const std::string path = dir.Write("ro.txt", "x");
  MakeReadOnly(path);
  // This failure proves that the attribute is in force, so the later success of Delete must come
  // from its own reset.
  EXPECT_FALSE(RemoveFile(Astring(path.c_str())));  // no attribute reset here
  Afile file(path.c_str());
  EXPECT_TRUE(file.Delete());
  EXPECT_FALSE(fs::exists(path));
  fs::create_directory(dir / "empty");
  Afile folder((dir / "empty").c_str());
  EXPECT_TRUE(folder.IsDirectory());
  EXPECT_TRUE(folder.Delete());
  EXPECT_FALSE(fs::exists(dir / "empty"));
}

TEST(FileSystem, MoveWithReplace) {
  TempFolder dir;
  const Astring from((dir.Write("new.txt", "new")).c_str());
  const Astring to((dir.Write("old.txt", "old")).c_str());
  // The target comes first and the source second.
  ASSERT_TRUE(MoveFileReplace(to, from));
  EXPECT_EQ(TempFolder::Read(to.c_str()), "new");
  EXPECT_FALSE(FileExists(from));

  const Astring again((dir.Write("again.txt", "again")).c_str());
  fs::create_directory(dir / "folder");
  // A file cannot take the place of a folder, and the failed move must leave the source where it
  // was, because the next move uses it.
  EXPECT_FALSE(MoveFileReplace(Astring((dir / "folder").c_str()), again));
  EXPECT_TRUE(FileExists(again));
  EXPECT_TRUE(MoveFileReplace(Astring((dir / "fresh.txt").c_str()), again));
  EXPECT_FALSE(MoveFileReplace(Astring((dir / "x").c_str()), again));  // source gone
}

TEST(FileSystem, MakeDirectoryAndTests) {
  TempFolder dir;
  EXPECT_FALSE(MakeDirectory(nullptr));
  // Only the last level is created; a missing parent is a failure.
  EXPECT_FALSE(MakeDirectory((dir / "missing/child").c_str()));
  EXPECT_TRUE(MakeDirectory((dir / "new").c_str()));
  EXPECT_TRUE(IsDirectory(Astring((dir / "new").c_str())));
  const std::string file = dir.Write("file", "");
  EXPECT_TRUE(MakeDirectory(file.c_str()));  // exists as a file: true
  EXPECT_TRUE(FileExists(Astring(file.c_str())));
  EXPECT_FALSE(IsDirectory(Astring(file.c_str())));
  Afile probe;
  EXPECT_TRUE(probe.Exists(file.c_str()));
  EXPECT_FALSE(probe.Exists((dir / "nothing").c_str()));
}

TEST(FileSystem, FreeSpaceOfAFolder) {
  TempFolder dir;
  const uint64_t freeBytes = GetFreeDiskSpace(dir.Path().c_str());
  // All bits set is the failure value, so a plausible size has to differ from that as well as from
  // 0.
  EXPECT_NE(freeBytes, ~uint64_t{0});
  EXPECT_GT(freeBytes, 0u);
  EXPECT_EQ(GetFreeDiskSpace((dir / "missing/x").c_str()), ~uint64_t{0});
}

TEST(FileSystem, ProgramFolderAndName) {
  // These calls fill the strings that ProgramDirectory and ProgramName return, so they have to run
  // again after the path changes.
  ASSERT_TRUE(GetProgramDirectory());
  ASSERT_TRUE(GetProgramName());
  EXPECT_EQ(ProgramName(), "ostrellib_files_tests");
  EXPECT_NE(ProgramDirectory().c_str()[ProgramDirectory().ByteLength() - 1], '/');

  SetProgramPathForTesting("/opt/app/lmv_wizard-1.2");
  ASSERT_TRUE(GetProgramDirectory());
  ASSERT_TRUE(GetProgramName());
  EXPECT_EQ(ProgramDirectory(), "/opt/app");
  // The part after the last dot stays: it is not cut off as an extension.
  EXPECT_EQ(ProgramName(), "lmv_wizard-1.2");
  SetProgramPathForTesting(nullptr);
}

TEST(FileSystem, DocumentsFolderEndsWithASlash) {
  Astring documents;
  // A machine may have no such folder, so the slash is checked only when the call succeeds.
  if (GetDocumentsFolder(documents)) {
    EXPECT_EQ(documents.c_str()[documents.ByteLength() - 1], '/');
  }
}

} // namespace
