/*
 * Exercises the PC-side file work: copying with progress, listing by pattern and emptying a
 * folder. Each test builds its own temporary folder, calls one of these functions and then looks
 * at the files that are left. Copies report through Record into a Recorder, whose fields let a
 * test refuse one call or all of them. The failure cases also check what stays on disk, since a
 * stopped copy keeps its partial target.
 */
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/system/FileApi.h"
#include "tests/support/ScopedWriteFault.h"
#include "tests/support/TempFolder.h"
#include "tools/lumavika_wizard/device/LocalFiles.h"

namespace {

namespace fs = std::filesystem;
using lmv::testing::ScopedWriteFault;
using lmv::testing::TempFolder;

struct Call {
  std::u16string folder;
  uint64_t block, done, total;
  double extra;
};

// Two ways to refuse: cancelAtCall picks one call by its 0-based index, while answer set to false
// refuses whatever comes. The calls pile up if the same Recorder serves several copies.
struct Recorder {
  std::vector<Call> calls;
  int cancelAtCall = -1;
  bool answer = true;
};

// The call is stored before the answer is worked out, so a refused call is counted too.
bool Record(const std::u16string& folder, uint64_t block, uint64_t done, uint64_t total, double extra,
            void* context) {
  auto* r = static_cast<Recorder*>(context);
  r->calls.push_back({folder, block, done, total, extra});
  return r->answer && static_cast<int>(r->calls.size()) - 1 != r->cancelAtCall;
}

std::u16string U16(const std::string& utf8) {
  Astring text(utf8.c_str());
  return text.WStr();
}

// The low byte of i * 131 alone repeats after 256 bytes. Mixing in i >> 9 changes the pattern at
// each 512: byte 0 is 0, byte 512 is 1. Bytes shifted by a small distance therefore show up.
std::string Bytes(size_t size) {
  std::string b(size, '\0');
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<char>((i * 131) ^ (i >> 9));
  return b;
}

// Looks at the owner's write bit alone; those of group and others don't matter here.
bool IsReadOnly(const std::string& path) {
  return (fs::status(path).permissions() & fs::perms::owner_write) == fs::perms::none;
}

// Sorted by bytes, so capitals come first: Work.FAV stands before home.fav.
std::vector<std::string> Texts(const std::vector<Astring>& list) {
  std::vector<std::string> out;
  for (const Astring& a : list) out.emplace_back(a.c_str());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(CopyLocalFile, CopiesInBlocksWithProgressCreatingTheFolders) {
  TempFolder temp;
  const size_t mib = 1048576;
  // Blocks are 1 MiB here, not 64 KiB as on the handheld. An exact MiB gives two calls, the last
  // with 0 bytes; 3 * mib + 5 gives four, the last with 5; an empty file gives one.
  for (size_t size : {size_t{0}, size_t{1}, mib, mib + 1, 3 * mib + 5}) {
    SCOPED_TRACE(size);
    const std::string bytes = Bytes(size);
    const std::string source = temp.Write("src.bin", bytes);
    // The size in the folder name gives each round a fresh path, so the whole chain of folders has
    // to be created again.
    const std::string target = temp / ("card" + std::to_string(size) + "/Lumavika/maps/f.bin");
    Recorder r;
    ASSERT_TRUE(CopyLocalFile(U16(source), U16(target), Record, &r));
    EXPECT_EQ(TempFolder::Read(target), bytes);
    ASSERT_EQ(r.calls.size(), size / mib + 1);
    uint64_t done = 0;
    for (const Call& c : r.calls) {
      done += c.block;
      EXPECT_EQ(c.folder, U16(temp / ("card" + std::to_string(size) + "/Lumavika/maps")));
      EXPECT_EQ(c.done, done);
      EXPECT_EQ(c.total, size);
      EXPECT_EQ(c.extra, 0.0);
    }
    EXPECT_EQ(done, size);
  }
}

TEST(CopyLocalFile, AReadOnlyTargetIsReplacedAndTheCopyStaysWritable) {
  TempFolder temp;
  const std::string target = temp.Write("card/packages", "old");
  fs::permissions(target, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  // Makes sure the write bits are really gone; otherwise the copy would prove nothing about
  // read-only targets.
  ASSERT_TRUE(IsReadOnly(target));
  EXPECT_TRUE(CopyLocalFile(U16(temp.Write("packages", "new")), U16(target), nullptr, nullptr));
  EXPECT_EQ(TempFolder::Read(target), "new");
  // Unlike a file copied to the handheld, the local copy is not made read-only, nor does it keep
  // the old target's missing write bit.
  EXPECT_FALSE(IsReadOnly(target));
}

TEST(CopyLocalFile, TheSameFileIsNotCopiedButReportedWhole) {
  TempFolder temp;
  const std::string path = temp.Write("dir/f.bin", "12345");
  Recorder r;
  EXPECT_TRUE(CopyLocalFile(U16(path), U16(path), Record, &r));
  // Nothing is copied, yet one call reports the whole file as a single block. In this case extra
  // carries the size, 5.0, where an ordinary copy passes 0.0.
  ASSERT_EQ(r.calls.size(), 1u);
  EXPECT_EQ(r.calls[0].folder, U16(temp / "dir"));
  EXPECT_EQ(r.calls[0].block, 5u);
  EXPECT_EQ(r.calls[0].done, 5u);
  EXPECT_EQ(r.calls[0].total, 5u);
  EXPECT_EQ(r.calls[0].extra, 5.0);
  r.answer = false;
  // The callback's answer decides the result even though there is nothing to copy; without a
  // callback the result is true.
  EXPECT_FALSE(CopyLocalFile(U16(path), U16(path), Record, &r));
  EXPECT_TRUE(CopyLocalFile(U16(path), U16(path), nullptr, nullptr));
  // Another text for the same file must not empty it.
  EXPECT_TRUE(CopyLocalFile(U16(path), U16(temp / "dir//./f.bin"), nullptr, nullptr));
  // Opening the target for writing would have cut the source to 0 bytes, so the same file must be
  // recognised before that.
  EXPECT_EQ(TempFolder::Read(path), "12345");
}

TEST(CopyLocalFile, CancelAndFailures) {
  TempFolder temp;
  const std::string source = temp.Write("src.bin", Bytes(3000000));
  Recorder r;
  r.cancelAtCall = 0;
  EXPECT_FALSE(CopyLocalFile(U16(source), U16(temp / "out/cancelled.bin"), Record, &r));
  EXPECT_EQ(r.calls.size(), 1u);
  // The first of three blocks was already written when the callback refused it.
  EXPECT_EQ(fs::file_size(temp / "out/cancelled.bin"), 1048576u);  // the partial target stays

  EXPECT_FALSE(CopyLocalFile(U16(temp / "missing.bin"), U16(temp / "out/x.bin"), nullptr, nullptr));
  // The missing source is noticed before a target is created, so no empty file is left.
  EXPECT_FALSE(fs::exists(temp / "out/x.bin"));
  fs::create_directories(temp / "out/folder");
  EXPECT_FALSE(CopyLocalFile(U16(source), U16(temp / "out/folder"), nullptr, nullptr));
  temp.Write("blocker", "file in the way");
  // A plain file stands where the folder should be, so the folder can't be made.
  EXPECT_FALSE(CopyLocalFile(U16(source), U16(temp / "blocker/x.bin"), nullptr, nullptr));
  // A short write (disk full) and a read error are failures, not copies.
  ScopedWriteFault diskFull(1500000);
  // The faulted write breaks a copy of 3000000 bytes, which must not be reported as done.
  EXPECT_FALSE(CopyLocalFile(U16(source), U16(temp / "out/full.bin"), nullptr, nullptr));
  diskFull.Off();
  // This source can be opened, but reading at its start fails because address 0 is not mapped. The
  // failure thus comes from the read, not from the open.
  EXPECT_FALSE(CopyLocalFile(u"/proc/self/mem", U16(temp / "out/mem.bin"), nullptr, nullptr));
}

TEST(CopyLocalFile, BackslashesInTheTargetSeparateFolders) {
  TempFolder temp;
  // On Linux a backslash is an ordinary character in a name. Left as it is, this text would name
  // one oddly named file beside the temporary folder instead of a path inside it.
  const std::string target = temp.Path() + "\\Program Files\\Lumavika\\f.bin";
  Recorder r;
  ASSERT_TRUE(CopyLocalFile(U16(temp.Write("f", "x")), U16(target), Record, &r));
  EXPECT_EQ(TempFolder::Read(temp / "Program Files/Lumavika/f.bin"), "x");
  // The reported folder keeps the caller's backslashes; only the path used on disk is converted.
  EXPECT_EQ(r.calls[0].folder, U16(temp.Path() + "\\Program Files\\Lumavika"));
}

TEST(ListLocalFolder, ListsTheMatchingFilesOnly) {
  TempFolder temp;
  temp.Write("fav/home.fav", "");
  temp.Write("fav/Work.FAV", "");
  temp.Write("fav/notes.txt", "");
  temp.Write("fav/sub.fav/inner.fav", "");
  // The first argument chooses bare names (true) or names with the folder in front (false). The
  // pattern ignores case, so Work.FAV matches. The folder sub.fav matches too but is no file, and
  // its contents are not searched.
  EXPECT_EQ(Texts(ListLocalFolder(true, (temp / "fav").c_str(), "*.fav")),
            (std::vector<std::string>{"Work.FAV", "home.fav"}));
  EXPECT_EQ(Texts(ListLocalFolder(false, (temp / "fav").c_str(), "*.fav")),
            (std::vector<std::string>{temp / "fav/Work.FAV", temp / "fav/home.fav"}));
  // A slash at the end of the folder must not be doubled in the results.
  EXPECT_EQ(Texts(ListLocalFolder(false, (temp / "fav/").c_str(), "*.txt")),
            (std::vector<std::string>{temp / "fav/notes.txt"}));
  EXPECT_TRUE(ListLocalFolder(true, (temp / "missing").c_str(), "*").empty());
  EXPECT_TRUE(ListLocalFolder(true, (temp / "fav").c_str(), "*.none").empty());
}

TEST(DeleteFolderFiles, DeletesTheFilesAndKeepsTheSubFolders) {
  TempFolder temp;
  const std::string locked = temp.Write("fav/locked.fav", "r");
  fs::permissions(locked, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  temp.Write("fav/other.fav", "o");
  temp.Write("fav/sub/inner.fav", "i");
  // The read-only file has to go as well, while the sub-folder and its file stay.
  EXPECT_TRUE(DeleteFolderFiles(U16(temp / "fav")));
  EXPECT_FALSE(fs::exists(temp / "fav/locked.fav"));
  EXPECT_FALSE(fs::exists(temp / "fav/other.fav"));
  EXPECT_TRUE(fs::exists(temp / "fav/sub/inner.fav"));
  EXPECT_TRUE(DeleteFolderFiles(U16(temp / "fav")));  // nothing left to delete
  // An empty folder counts as success, a missing one as failure.
  EXPECT_FALSE(DeleteFolderFiles(U16(temp / "missing")));
}

TEST(DeleteFolderFiles, AFolderThatIsALinkKeepsItsTargetsFiles) {
  TempFolder temp;
  const std::string precious = temp.Write("outside/home.fav", "precious");
  fs::create_directory_symlink(temp / "outside", temp / "fav");
  // A trailing slash makes the system follow the link, so a check on the text as given would see a
  // plain folder. The three spellings make sure that the link is recognised in each form.
  for (const std::string& name : {temp / "fav", temp / "fav/", temp / "fav//"}) {
    // The result is true although nothing was deleted.
    EXPECT_TRUE(DeleteFolderFiles(U16(name))) << name;
    EXPECT_EQ(TempFolder::Read(precious), "precious") << name;
  }
  // symlink_status looks at the link itself, which must survive too.
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(temp / "fav")));
}

} // namespace
