/*
 * Exercises the Windows-like file calls of the platform layer on real files in a TempFolder. Where
 * a test checks an error code, it reads GetLastError before it makes another platform call that
 * could change it. Several tests then look at the contents or the mode on disk, so that a reported
 * success or refusal is also held to its effect. Opened files sit in the Handle guard, because a
 * failing ASSERT returns from the test early and would otherwise leave them open.
 */
#include "platform/system/FileApi.h"

#include <filesystem>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/system/ErrorCodes.h"
#include "tests/support/ScopedWriteFault.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using lmv::testing::ScopedWriteFault;
using lmv::testing::TempFolder;

// Closes the file at scope end. The destructor does not test the value, so CloseFile is also
// called with kInvalidFileHandle when the open failed.
struct Handle {
  explicit Handle(platform::FileHandle h) : value(h) {}
  ~Handle() { platform::CloseFile(value); }
  platform::FileHandle value;
};

// Mode bits do not stop root from writing, so the platform layer has to check the attribute itself
// for this to pass under every user.
TEST(FileApi, ReadOnlyBitIsEnforcedEvenForRoot) {
  TempFolder dir;
  const std::string path = dir.Write("ro.txt", "keep");
  ASSERT_TRUE(platform::SetFileAttributes(path.c_str(), platform::kFileAttributeReadOnly));
  EXPECT_EQ(platform::GetFileAttributes(path.c_str()), platform::kFileAttributeReadOnly);

  // These dispositions could all reach the existing file; kCreateAlways would even empty it, which
  // the later look at the contents would show.
  for (auto disposition : {platform::FileDisposition::kOpenExisting, platform::FileDisposition::kOpenAlways,
                           platform::FileDisposition::kCreateAlways}) {
    EXPECT_EQ(platform::OpenFile(path.c_str(), true, disposition), platform::kInvalidFileHandle);
    EXPECT_EQ(platform::GetLastError(), platform::kErrorAccessDenied);
  }
  // POSIX unlink goes by the permissions of the folder, not of the file, so this refusal also has
  // to come from DeleteFile.
  EXPECT_FALSE(platform::DeleteFile(path.c_str()));
  EXPECT_EQ(platform::GetLastError(), platform::kErrorAccessDenied);
  EXPECT_EQ(TempFolder::Read(path), "keep");

  // Reading stays allowed; clearing the attribute gives the write bit back.
  Handle reader(platform::OpenFile(path.c_str(), false, platform::FileDisposition::kOpenExisting));
  EXPECT_NE(reader.value, platform::kInvalidFileHandle);
  ASSERT_TRUE(platform::SetFileAttributes(path.c_str(), platform::kFileAttributeNormal));
  EXPECT_NE(fs::status(path).permissions() & fs::perms::owner_write, fs::perms::none);
  EXPECT_TRUE(platform::DeleteFile(path.c_str()));
}

TEST(FileApi, PositionedReadsLeaveTheFilePositionAlone) {
  TempFolder dir;
  const std::string path = dir.Write("digits.txt", "0123456789");
  Handle file(platform::OpenFile(path.c_str(), false, platform::FileDisposition::kOpenExisting));
  ASSERT_NE(file.value, platform::kInvalidFileHandle);
  // Puts the position at 2 so that a positioned read that moved it would show: the read of 3 bytes
  // at offset 5 gives "567", and the plain read after it must still give "23".
  ASSERT_EQ(platform::SetFilePointer(file.value, 2, platform::SeekOrigin::kBegin), 2);
  char bytes[8] = {};
  uint32_t read = 0;
  ASSERT_TRUE(platform::ReadFileAt(file.value, bytes, 3, 5, &read));
  EXPECT_EQ(std::string(bytes, read), "567");
  ASSERT_TRUE(platform::ReadFile(file.value, bytes, 2, &read));
  EXPECT_EQ(std::string(bytes, read), "23");
  // Short at the end of the file, empty beyond it; both succeed.
  ASSERT_TRUE(platform::ReadFileAt(file.value, bytes, 5, 8, &read));
  EXPECT_EQ(std::string(bytes, read), "89");
  // Offset 100 lies far behind the ten bytes; the end of the file is told by a count of 0, not by
  // a failure.
  ASSERT_TRUE(platform::ReadFileAt(file.value, bytes, 5, 100, &read));
  EXPECT_EQ(read, 0u);
  EXPECT_FALSE(platform::ReadFileAt(platform::kInvalidFileHandle, bytes, 1, 0, &read));
}

TEST(FileApi, OpenErrorsMapToWindowsCodes) {
  TempFolder dir;
  EXPECT_EQ(platform::OpenFile((dir / "missing").c_str(), false, platform::FileDisposition::kOpenExisting),
            platform::kInvalidFileHandle);
  EXPECT_EQ(platform::GetLastError(), platform::kErrorFileNotFound);
  // A folder exists but cannot be opened as a file, which is reported as access denied rather than
  // as not found.
  EXPECT_EQ(platform::OpenFile(dir.Path().c_str(), false, platform::FileDisposition::kOpenExisting),
            platform::kInvalidFileHandle);
  EXPECT_EQ(platform::GetLastError(), platform::kErrorAccessDenied);
}

// A link counts as something at the path, whether or not its target exists, so creation must fail
// on the link itself instead of going through it.
TEST(FileApi, CreateNewRefusesAnythingAtThePathAndFollowsNoLink) {
  TempFolder dir;
  const std::string outside = dir.Write("outside.txt", "precious");
  fs::create_symlink(outside, dir / "link");
  fs::create_symlink(dir / "nowhere", dir / "dangling");
  dir.Write("stale", "old");
  for (const char* name : {"link", "dangling", "stale"}) {
    EXPECT_EQ(platform::OpenFile((dir / name).c_str(), true, platform::FileDisposition::kCreateNew),
              platform::kInvalidFileHandle)
        << name;
    EXPECT_EQ(platform::GetLastError(), platform::kErrorFileExists) << name;
  }
  EXPECT_EQ(TempFolder::Read(outside), "precious");
  // Opening through the dangling link would have created its target, so the target must still be
  // absent.
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
  {
    // The inner scope closes the file before its contents are read back.
    Handle fresh(platform::OpenFile((dir / "fresh").c_str(), true, platform::FileDisposition::kCreateNew));
    ASSERT_NE(fresh.value, platform::kInvalidFileHandle);
    uint32_t written = 0;
    EXPECT_TRUE(platform::WriteFile(fresh.value, "new", 3, &written));
  }
  EXPECT_EQ(TempFolder::Read(dir / "fresh"), "new");
}

TEST(FileApi, WriteFaultStopsAfterTheGivenBytes) {
  TempFolder dir;
  const std::string path = dir / "f.bin";
  Handle file(platform::OpenFile(path.c_str(), true, platform::FileDisposition::kCreateAlways));
  ASSERT_NE(file.value, platform::kInvalidFileHandle);
  // Six bytes may be written in total: "abcd" takes four, so the next write gets "ef" out, reports
  // 2 and fails as if the disk were full.
  ScopedWriteFault diskFull(6);
  uint32_t written = 0;
  EXPECT_TRUE(platform::WriteFile(file.value, "abcd", 4, &written));
  EXPECT_FALSE(platform::WriteFile(file.value, "efgh", 4, &written));
  EXPECT_EQ(written, 2u);
  EXPECT_EQ(platform::GetLastError(), platform::kErrorDiskFull);
  diskFull.Off();
  // The file goes on behind the two bytes that did get out, hence "abcdefij" without "gh".
  EXPECT_TRUE(platform::WriteFile(file.value, "ij", 2, &written));
  EXPECT_EQ(TempFolder::Read(path), "abcdefij");
}

TEST(FileApi, SymbolicLinksAreNeverFollowedWhenDeletingOrChangingAttributes) {
  TempFolder dir;
  const std::string target = dir.Write("outside/precious.txt", "data");
  const std::string link = dir / "link";
  fs::create_symlink(target, link);
  ASSERT_TRUE(platform::SetFileAttributes(link.c_str(), platform::kFileAttributeReadOnly));
  // fs::status follows the link, so this looks at the target: it must still be writable although
  // the call on the link reported success.
  EXPECT_NE(fs::status(target).permissions() & fs::perms::owner_write, fs::perms::none);
  EXPECT_EQ(platform::GetLinkAttributes(link.c_str()), platform::kFileAttributeReparsePoint);
  // A link is not a folder, so RemoveDirectory refuses it; DeleteFile then removes the link and
  // leaves the target alone.
  EXPECT_FALSE(platform::RemoveDirectory(link.c_str()));
  EXPECT_TRUE(platform::DeleteFile(link.c_str()));
  // Needs symlink_status, since plain status would look at the target instead of the link.
  EXPECT_FALSE(fs::is_symlink(fs::symlink_status(link)));
  EXPECT_EQ(TempFolder::Read(target), "data");
}

// Path resolution follows a link when a '/' stands behind its name, so the calls have to deal with
// trailing separators before they look at the path.
TEST(FileApi, AFolderLinkNamedWithATrailingSeparatorIsStillALink) {
  TempFolder dir;
  dir.Write("outside/precious.txt", "data");
  const std::string link = dir / "link";
  fs::create_directory_symlink(dir / "outside", link);
  for (const std::string& name : {link + "/", link + "///"}) {
    EXPECT_EQ(platform::GetLinkAttributes(name.c_str()), platform::kFileAttributeReparsePoint) << name;
    ASSERT_TRUE(platform::SetFileAttributes(name.c_str(), platform::kFileAttributeReadOnly)) << name;
    // Had the call gone through the link, the real folder would have lost its write bit.
    EXPECT_NE(fs::status(dir / "outside").permissions() & fs::perms::owner_write, fs::perms::none) << name;
  }
  // Real folders and files keep their attributes; a file named as a folder is none.
  EXPECT_EQ(platform::GetLinkAttributes((dir / "outside/").c_str()), platform::kFileAttributeDirectory);
  EXPECT_EQ(platform::GetLinkAttributes((dir / "outside/precious.txt/").c_str()), platform::kInvalidFileAttributes);
  EXPECT_EQ(platform::GetLinkAttributes("/"), platform::kFileAttributeDirectory);
}

// MoveFile never overwrites, while ReplaceFile puts the contents of the first file in place of the
// second and keeps the second's permissions.
TEST(FileApi, MoveRefusesAnExistingDestinationAndReplaceKeepsTheMode) {
  TempFolder dir;
  const std::string a = dir.Write("a", "A");
  const std::string b = dir.Write("b", "B");
  EXPECT_FALSE(platform::MoveFile(a.c_str(), b.c_str()));
  EXPECT_EQ(platform::GetLastError(), platform::kErrorAlreadyExists);
  ::chmod(b.c_str(), 0600);
  ASSERT_TRUE(platform::ReplaceFile(a.c_str(), b.c_str()));
  EXPECT_EQ(TempFolder::Read(b), "A");
  // The 0600 set on b must still hold although the contents now come from a.
  EXPECT_EQ(fs::status(b).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_TRUE(platform::MoveFile(b.c_str(), (dir / "c").c_str()));
}

TEST(FileApi, WildcardMatching) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  // Covers the rules that are easy to break: case is ignored, the pattern must reach the end of
  // the name, '?' needs exactly one character, and "*.*" also matches a name without a dot.
  const Case cases[] = {
      {"*", "anything", true},   {"*.ini", "A.INI", true},  {"*.ini", "a.ini.bak", false},
      {"a?c", "abc", true},      {"a?c", "ac", false},       {"*.*", "noextension", true},
      {"x*y*z", "xaaybbz", true}, {"x*y*z", "xaaybb", false}, {"", "a", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
  }
}

TEST(FileApi, FindSearchGivesSortedEntriesWithAttributes) {
  TempFolder dir;
  dir.Write("b.txt", "12345");
  dir.Write("a.txt", "1");
  dir.Write("c.log", "");
  fs::create_directory(dir / "sub.txt");
  // The pattern is the last part of the path. It leaves out c.log but takes the folder sub.txt, as
  // folders are matched by name like files.
  auto search = platform::FindSearch::Start((dir / "*.txt").c_str());
  ASSERT_TRUE(search);
  platform::FindEntry entry;
  ASSERT_TRUE(search->Next(&entry));
  EXPECT_EQ(entry.name, "a.txt");
  ASSERT_TRUE(search->Next(&entry));
  EXPECT_EQ(entry.name, "b.txt");
  EXPECT_EQ(entry.size, 5u);
  EXPECT_EQ(entry.attributes, platform::kFileAttributeNormal);
  ASSERT_TRUE(search->Next(&entry));
  EXPECT_EQ(entry.name, "sub.txt");
  EXPECT_EQ(entry.attributes, platform::kFileAttributeDirectory);
  EXPECT_FALSE(search->Next(&entry));

  // No match in an existing folder is "file not found", whereas a missing folder is "path not
  // found"; both already fail in Start, before any Next.
  EXPECT_FALSE(platform::FindSearch::Start((dir / "*.none").c_str()));
  EXPECT_EQ(platform::GetLastError(), platform::kErrorFileNotFound);
  EXPECT_FALSE(platform::FindSearch::Start((dir / "nope/*").c_str()));
  EXPECT_EQ(platform::GetLastError(), platform::kErrorPathNotFound);
}

TEST(FileApi, DiskSpaceOfAFolder) {
  TempFolder dir;
  uint64_t freeBytes = 0;
  uint64_t totalBytes = 0;
  ASSERT_TRUE(platform::GetDiskSpace(dir.Path().c_str(), &freeBytes, &totalBytes));
  EXPECT_GT(totalBytes, 0u);
  EXPECT_LE(freeBytes, totalBytes);
  // A path that does not exist is an error; the call does not fall back to the parent folder.
  EXPECT_FALSE(platform::GetDiskSpace((dir / "missing").c_str(), &freeBytes, &totalBytes));
}

} // namespace
