/*
 * Expects the program folder to end in '/' and to be a prefix of the program path that leaves just
 * the test binary's name.
 */
#include "platform/system/Folders.h"

#include <gtest/gtest.h>

namespace {

TEST(Folders, ProgramFolderHoldsTheProgram) {
  const std::string path = platform::GetProgramPath();
  const std::string folder = platform::GetProgramFolder();
  ASSERT_FALSE(path.empty());
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  EXPECT_EQ(path.rfind(folder, 0), 0u);
  EXPECT_EQ(path.substr(folder.size()), "lmv_platform_tests");
}

} // namespace
