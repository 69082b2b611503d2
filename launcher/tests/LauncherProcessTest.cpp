// Runs the built launcher against a temporary device root.
#include "ProductVersionDefs.h"
#include "agent/FileVersionReader.h"
#include "platform/wince/tests/ProcessRunner.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

using lmv::testing::ReadWholeFile;
using lmv::testing::TempFolder;
using platform::wince::testing::RunProcess;
using Clock = std::chrono::steady_clock;

// A missing variable fails the test but still gives an empty string, so callers never build a
// string from null. EXPECT is used because ASSERT works only in functions that return void.
const char* LauncherBinary() {
  const char* binary = std::getenv("LMV_LAUNCHER_BINARY");
  EXPECT_NE(binary, nullptr);
  return binary ? binary : "";
}

TEST(Launcher, StartsTheProductFromTheCard) {
  TempFolder root;
  // The script writes a temporary file and then renames it to this name, so the marker never shows
  // up half written.
  const std::string marker = root.Path() + "/started.txt";
  // A stand-in product that records its arguments and device root.
  const std::string product = root.Write("sdmmc/Program Files/Ostrel Software/Lumavika/Lumavika.exe",
                                         "#!/bin/sh\nprintf '%s|%s|%s' \"$#\" \"$1\" \"$LMV_DEVICE_ROOT\" > \"$LMV_DEVICE_ROOT/started.tmp\"\n"
                                         "mv \"$LMV_DEVICE_ROOT/started.tmp\" \"$LMV_DEVICE_ROOT/started.txt\"\n");
  std::filesystem::permissions(product, std::filesystem::perms::owner_all);
  const auto start = Clock::now();
  // These two arguments must not reach the product: the expected text begins with "1|", its single
  // argument being its own path.
  const auto result = RunProcess(LauncherBinary(), {"ignored", "arguments"}, {"LMV_DEVICE_ROOT=" + root.Path()});
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(500));
  ASSERT_TRUE(result.started);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.standardError, "");
  // The launcher may exit before the product has written its marker, so the test polls for up to
  // 500 x 10 ms = 5 s. If the marker never comes, the loop just ends and the comparison below
  // decides.
  for (int i = 0; i < 500 && !std::filesystem::exists(marker); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(ReadWholeFile(marker),
            "1|\\sdmmc\\Program Files\\Ostrel Software\\Lumavika\\Lumavika.exe|" + root.Path());
}

TEST(Launcher, SaysSoWhenTheProductIsMissing) {
  TempFolder root;
  // The card folder exists but is empty, so only the product is missing.
  root.MakeFolder("sdmmc");
  const auto start = Clock::now();
  const auto result = RunProcess(LauncherBinary(), {}, {"LMV_DEVICE_ROOT=" + root.Path()});
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(500));
  ASSERT_TRUE(result.started);
  EXPECT_EQ(result.exitCode, 0);
  // In this test setup the message box arrives on standard error as its title, a colon and its
  // text.
  EXPECT_EQ(result.standardError, "ERROR: Lumavika.exe not found. Please check your memory card!\n");
}

TEST(Launcher, CarriesTheProductVersion) {
  agent::AgentString version;
  ASSERT_TRUE(agent::ReadFileVersion(LauncherBinary(), version));
  std::string text;
  // Each UTF-16 unit is cut to one char, which leaves ASCII text unchanged.
  for (const char16_t unit : version.View()) text += static_cast<char>(unit);
  EXPECT_EQ(text, LMV_PRODUCT_VERSION_TEXT);
}

} // namespace
