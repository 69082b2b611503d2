// The shared temporary folder, environment guard, program surroundings and
// write fault: each leaves nothing behind.
#include "tests/support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "ostrellib/files/FileSystem.h"
#include "platform/system/FileApi.h"
#include "tests/support/EnvironmentGuard.h"
#include "tests/support/ProgramEnvironment.h"
#include "tests/support/ScopedWriteFault.h"

namespace {

namespace fs = std::filesystem;
using lmv::testing::EnvironmentGuard;
using lmv::testing::ProgramEnvironment;
using lmv::testing::ReadWholeFile;
using lmv::testing::ScopedWriteFault;
using lmv::testing::TempFolder;

TEST(TempFolder, WritesBelowItselfAndRemovesEverythingButWhatALinkPointsAt) {
  // Declared before the inner scope so that it outlives `temp`; the link made below points here,
  // and its contents are checked after `temp` is gone.
  TempFolder outside;
  const std::string precious = outside.Write("precious.txt", "keep");
  std::string path;
  {
    TempFolder temp;
    path = temp.Path();
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_EQ(temp / "a/b.bin", path + "/a/b.bin");
    EXPECT_EQ(temp.File("c"), path + "/c");
    // The explicit length 3 keeps the zero byte: built from the bare literal, the string would end
    // after "x" and the test would not cover binary content.
    EXPECT_EQ(ReadWholeFile(temp.Write("a/b.bin", std::string("x\0y", 3))), std::string("x\0y", 3));
    EXPECT_EQ(TempFolder::Read(temp / "a/b.bin"), std::string("x\0y", 3));
    EXPECT_TRUE(fs::is_directory(temp.MakeFolder("d/e")));
    // What the emulated handheld leaves: read-only files in read-only folders.
    temp.Write("ro/inner/f.txt", "locked");
    // Permissions are tightened only after the file is written. The folders keep owner_exec so
    // that paths through them still resolve, but without owner_write their entries cannot be
    // removed until the cleanup gives it back.
    fs::permissions(temp / "ro/inner/f.txt", fs::perms::owner_read, fs::perm_options::replace);
    fs::permissions(temp / "ro/inner", fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
    fs::permissions(temp / "ro", fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
    fs::create_directory_symlink(outside.Path(), temp / "link");
    // Done after precious.txt is written. A cleanup that followed the link while restoring write
    // permission would change this folder, which the permission check after the scope would show.
    fs::permissions(outside.Path(), fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
  }
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(ReadWholeFile(precious), "keep");
  EXPECT_EQ(fs::status(outside.Path()).permissions() & fs::perms::owner_write, fs::perms::none);
  // A missing file reads as an empty string, so an empty result alone does not prove that a file
  // exists.
  EXPECT_EQ(ReadWholeFile(path + "/missing"), "");
}

TEST(EnvironmentGuard, PutsEveryVariableBackAsItWas) {
  ::setenv("LMV_SUPPORT_SET", "before", 1);
  ::unsetenv("LMV_SUPPORT_UNSET");
  {
    EnvironmentGuard env;
    // A null value removes the variable instead of setting it to empty text.
    env.Set("LMV_SUPPORT_SET", nullptr);
    env.Set("LMV_SUPPORT_UNSET", "during");
    // Set twice on purpose: the guard has to return to the state before the first call (unset),
    // not to "during".
    env.Set("LMV_SUPPORT_UNSET", "again");
    EXPECT_EQ(std::getenv("LMV_SUPPORT_SET"), nullptr);
    EXPECT_STREQ(std::getenv("LMV_SUPPORT_UNSET"), "again");
  }
  EXPECT_STREQ(std::getenv("LMV_SUPPORT_SET"), "before");
  EXPECT_EQ(std::getenv("LMV_SUPPORT_UNSET"), nullptr);
  ::unsetenv("LMV_SUPPORT_SET");
}

TEST(ProgramEnvironment, PointsTheProgramAtTheTestsFoldersAndBack) {
  TempFolder temp;
  ASSERT_TRUE(GetProgramDirectory());
  const std::string realFolder = ProgramDirectory().c_str();
  const char* realConfig = std::getenv("XDG_CONFIG_HOME");
  // Copied as text because later changes to the environment may invalidate the pointer from
  // getenv; "<unset>" keeps an absent variable distinct from an empty one.
  const std::string realConfigText = realConfig != nullptr ? realConfig : "<unset>";
  {
    ProgramEnvironment program;
    program.SetProgramPath(temp / "bin/lmv_wizard");
    program.SetUserConfigFolder(temp / "config");
    program.SetRapiLibrary(temp / "librapi.so");
    // The program path is split at its last slash: "bin/lmv_wizard" gives the folder "bin" and the
    // name "lmv_wizard".
    EXPECT_EQ(std::string(ProgramDirectory().c_str()), temp / "bin");
    EXPECT_EQ(std::string(ProgramName().c_str()), "lmv_wizard");
    EXPECT_EQ(std::string(std::getenv("XDG_CONFIG_HOME")), temp / "config");
    EXPECT_EQ(std::string(std::getenv("LMV_RAPI_LIBRARY")), temp / "librapi.so");
  }
  EXPECT_EQ(std::string(ProgramDirectory().c_str()), realFolder);
  const char* config = std::getenv("XDG_CONFIG_HOME");
  EXPECT_EQ(config != nullptr ? config : "<unset>", realConfigText);
}

TEST(ScopedWriteFault, EndsWithOffOrWithItsScope) {
  TempFolder temp;
  const std::string path = temp / "f.bin";
  // One handle stays open across both faults, so they act on writes to a file that was opened
  // before them.
  const platform::FileHandle file = platform::OpenFile(path.c_str(), true, platform::FileDisposition::kCreateAlways);
  ASSERT_NE(file, platform::kInvalidFileHandle);
  uint32_t written = 0;
  {
    // With a limit of 2, writing "abc" fails but still leaves "ab" in the file.
    ScopedWriteFault diskFull(2);
    EXPECT_FALSE(platform::WriteFile(file, "abc", 3, &written));
    diskFull.Off();
    EXPECT_TRUE(platform::WriteFile(file, "d", 1, &written));
  }
  {
    // With a limit of 0 not even the first byte gets through; this fault ends by its scope alone,
    // without Off.
    ScopedWriteFault diskFull(0);
    EXPECT_FALSE(platform::WriteFile(file, "e", 1, &written));
  }
  EXPECT_TRUE(platform::WriteFile(file, "f", 1, &written));
  platform::CloseFile(file);
  // "ab" from the cut write, "d" after Off, "f" after the second scope; "c" and "e" were lost.
  EXPECT_EQ(ReadWholeFile(path), "abdf");
}

} // namespace
