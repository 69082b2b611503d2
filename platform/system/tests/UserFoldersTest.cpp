/*
 * Points the environment at temporary folders and checks how the documents folder and the per-user
 * settings are found. The settings file is looked up below XDG_CONFIG_HOME, and its values are
 * read from a single section.
 */
#include "platform/system/UserFolders.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/EnvironmentGuard.h"
#include "tests/support/TempFolder.h"

namespace {

using lmv::testing::EnvironmentGuard;
using lmv::testing::TempFolder;

TEST(UserFolders, DocumentsFolderFromTheVariableElseHome) {
  TempFolder home;
  EnvironmentGuard env;
  env.Set("HOME", home.Path().c_str());
  env.Set("XDG_DOCUMENTS_DIR", nullptr);
  EXPECT_EQ(platform::GetDocumentsFolder(), home.Path() + "/Documents");
  env.Set("XDG_DOCUMENTS_DIR", (home.Path() + "/Docs/").c_str());
  // The trailing slash of the variable is dropped.
  EXPECT_EQ(platform::GetDocumentsFolder(), home.Path() + "/Docs");
}

TEST(UserFolders, PerUserSettingsAreReadFromTheWizardSection) {
  TempFolder config;
  EnvironmentGuard env;
  env.Set("XDG_CONFIG_HOME", config.Path().c_str());
  std::string value;
  EXPECT_FALSE(platform::ReadUserSetting("Language", &value));
  config.Write("Ostrel Software/LumavikaWizard.ini",
               "[Other]\nLanguage=9\n[LumavikaWizard]\r\n language = 1031 \r\nTempDir=\"/tmp/x y\"\n");
  EXPECT_EQ(platform::GetUserSettingsPath(), config.Path() + "/Ostrel Software/LumavikaWizard.ini");
  uint32_t language = 0;
  ASSERT_TRUE(platform::ReadUserSettingNumber("Language", &language));
  // The key matches despite its lower case, the spaces around it and the carriage return;
  // Language=9 belongs to another section and is passed over.
  EXPECT_EQ(language, 1031u);
  ASSERT_TRUE(platform::ReadUserSetting("TempDir", &value));
  // The quotes are stripped, the space inside them is kept.
  EXPECT_EQ(value, "/tmp/x y");
  EXPECT_FALSE(platform::ReadUserSetting("Missing", &value));
}

} // namespace
