/*
 * Covers the path helpers of the wizard: trailing slashes, its registry key, the folder for
 * temporary data and the creation of nested folders. The temporary data folder comes from the
 * settings file if that names a usable folder, otherwise from inst_data beside the program. The
 * answer is remembered, so a test that changes the settings has to reset it before asking again.
 */
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "ostrellib/files/FileSystem.h"
#include "tests/support/ProgramEnvironment.h"
#include "tests/support/TempFolder.h"
#include "tools/lumavika_wizard/device/PcPaths.h"

namespace {

namespace fs = std::filesystem;
using lmv::testing::ProgramEnvironment;
using lmv::testing::TempFolder;

TEST(EnsureTrailingSlash, AppendsASlashOnlyWhereNeeded) {
  struct Case {
    const char* path;
    // Matters for an empty path alone: true turns it into the root "/", false leaves it empty.
    bool slashForEmpty;
    const char* expected;
  } cases[] = {
      {"/media/card", false, "/media/card/"}, {"/media/card/", false, "/media/card/"},
      {"\\Storage Card\\", true, "\\Storage Card\\"}, {"\\Storage Card", true, "\\Storage Card/"},
      {"", true, "/"}, {"", false, ""}, {"a", false, "a/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::string(EnsureTrailingSlash(c.path, c.slashForEmpty).c_str()), c.expected) << c.path;
  }
}

TEST(WizardRegistryKey, NamesTheMakerAndTheProductsWizard) {
  EXPECT_EQ(GetWizardRegistryKey(), "Software\\Ostrel Software\\LumavikaWizard");
}

class TempDataFolderTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Settings and program path both point into the temporary folder, so the user's own files are
    // not touched.
    program.SetUserConfigFolder(temp / "config");
    program.SetProgramPath(temp / "bin/lmv_wizard");
    fs::create_directories(temp / "bin");
    ASSERT_TRUE(GetProgramDirectory());
  }
  void Settings(const std::string& text) { temp.Write("config/Ostrel Software/LumavikaWizard.ini", text); }

  TempFolder temp;
  ProgramEnvironment program;
};

TEST_F(TempDataFolderTest, TheSettingNamesAnExistingFolder) {
  fs::create_directories(temp / "work");
  Settings("[LumavikaWizard]\nLanguage=1029\nTempDir=" + (temp / "work") + "\n");
  EXPECT_EQ(std::string(GetTempDataFolder()), (temp / "work") + "/");
  // Read once per run.
  Settings("[LumavikaWizard]\nTempDir=" + (temp / "bin") + "\n");
  // The bin folder exists and would be accepted, so getting work again shows that the first answer
  // was kept.
  EXPECT_EQ(std::string(GetTempDataFolder()), (temp / "work") + "/");
}

TEST_F(TempDataFolderTest, WithoutAUsableSettingTheProgramsFolderHoldsIt) {
  // The folder is created, so its length is the one reason to refuse it: the 140 characters of its
  // name alone, plus the path before them.
  const std::string longFolder = temp / std::string(140, 'x');
  fs::create_directories(longFolder);
  const std::string settings[] = {
      "",                                                            // no file section
      "[LumavikaWizard]\nTempDir=\n",                                // empty
      "[LumavikaWizard]\nTempDir=" + (temp / "missing") + "\n",      // no such path
      "[LumavikaWizard]\nTempDir=" + longFolder + "\n",              // longer than the value may be
      "[Other]\nTempDir=" + (temp / "bin") + "\n",                   // another section
  };
  for (const std::string& text : settings) {
    SCOPED_TRACE(text);
    Settings(text);
    // Without the reset, the later rounds would return the answer of the first and test nothing.
    ResetTempDataFolderForTesting();
    // Removed each time so that the folder found afterwards was created in this round.
    fs::remove_all(temp / "bin/inst_data");
    EXPECT_EQ(std::string(GetTempDataFolder()), (temp / "bin") + "/inst_data/");
    EXPECT_TRUE(fs::is_directory(temp / "bin/inst_data"));
  }
  EXPECT_EQ(GetAppFolder(), (temp / "bin").c_str());
}

TEST(CreateFolderChain, CreatesMissingFoldersOutermostFirst) {
  TempFolder temp;
  EXPECT_TRUE(CreateFolderChain((temp / "a/b/c").c_str()));
  EXPECT_TRUE(fs::is_directory(temp / "a/b/c"));
  // The parents exist already and just d is missing; the trailing slash must not add an empty
  // level.
  EXPECT_TRUE(CreateFolderChain((temp / "a/b/d/").c_str()));
  EXPECT_TRUE(fs::is_directory(temp / "a/b/d"));
  EXPECT_TRUE(CreateFolderChain(temp.Path().c_str()));  // exists already
  temp.Write("file", "x");
  // An existing path is a success only if it is a folder.
  EXPECT_FALSE(CreateFolderChain((temp / "file").c_str()));
  EXPECT_FALSE(CreateFolderChain((temp / "file/below/more").c_str()));
  EXPECT_FALSE(fs::exists(temp / "file/below"));
  // There is no slash to cut at, so no parent can be created first.
  EXPECT_FALSE(CreateFolderChain("no-slash-folder-that-is-missing"));
  EXPECT_FALSE(CreateFolderChain(""));
  EXPECT_FALSE(CreateFolderChain(nullptr));
}

} // namespace
