/*
 * Checks how folder listings and file attributes come back from the emulated handheld. Each test
 * writes files below the emulated root as plain PC files, then asks for them by device path, so
 * both views of the same folder are compared. Listings need a connection made through the
 * fixture's connector first.
 */
#include <algorithm>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "tools/lumavika_wizard/device/tests/DeviceFixture.h"

namespace {

// Sorting by bytes makes the result independent of the order the device reports. A name starting
// with \xC4 sorts after the ASCII ones.
std::vector<std::string> Sorted(const std::vector<Astring>& names) {
  std::vector<std::string> out;
  for (const Astring& n : names) {
    out.emplace_back(n.c_str());
  }
  std::sort(out.begin(), out.end());
  return out;
}

class DeviceListingTest : public DeviceFixture {};

TEST_F(DeviceListingTest, ListsOnlyTheFilesOfAFolder) {
  temp.Write("device/Lumavika/Favorites/home.fav", "h");
  temp.Write("device/Lumavika/Favorites/work.fav", "w");
  temp.Write("device/Lumavika/Favorites/old/inner.fav", "i");
  // The e is written \x65 because a plain e would be read as part of the hex escape before it.
  temp.Write("device/Lumavika/Favorites/\xC4\x8D\x65sky.fav", "c");
  ASSERT_TRUE(connector.Connect());
  const std::vector<std::string> expected = {"home.fav", "work.fav", "\xC4\x8D\x65sky.fav"};
  EXPECT_EQ(Sorted(ListDeviceFolder(u"\\Lumavika\\Favorites")), expected);
  // Case, a trailing separator and forward slashes must not change which folder is meant.
  EXPECT_EQ(Sorted(ListDeviceFolder(u"\\lumavika\\favorites\\")), expected);
  EXPECT_EQ(Sorted(ListDeviceFolder(u"/Lumavika/Favorites/")), expected);
  EXPECT_TRUE(ListDeviceFolder(u"\\Lumavika\\Missing").empty());
  // Nothing creates old\empty, so this is a missing folder below an existing one.
  EXPECT_TRUE(ListDeviceFolder(u"\\Lumavika\\Favorites\\old\\empty").empty());
}

TEST_F(DeviceListingTest, TheRootListingHidesTheControlFile) {
  Control("Attached=1\n");
  temp.Write("device/lmv_agent.exe", "x");
  std::filesystem::create_directories(OnDevice("Windows"));
  ASSERT_TRUE(connector.Connect());
  // The Windows folder is left out because it is no file, .emulator.ini because it steers the
  // emulator.
  EXPECT_EQ(Sorted(ListDeviceFolder(u"\\")), std::vector<std::string>{"lmv_agent.exe"});
}

TEST_F(DeviceListingTest, NothingIsListedWithoutAConnection) {
  // The file exists, so an empty result can't come from an empty folder.
  temp.Write("device/a.fav", "a");
  Control("Attached=0\n");
  EXPECT_TRUE(ListDeviceFolder(u"\\").empty());
}

TEST_F(DeviceListingTest, AttributesOfDevicePaths) {
  temp.Write("device/Lumavika/packages", "p");
  ASSERT_TRUE(connector.Connect());
  // Compared whole, not masked: the directory bit must be the sole one set.
  EXPECT_EQ(GetDeviceFileAttributes(u"\\LUMAVIKA/"), RAPI_FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetDeviceFileAttributes(u"\\Lumavika\\packages") & RAPI_FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_EQ(GetDeviceFileAttributes(u"\\Nothing"), RAPI_INVALID_FILE_ATTRIBUTES);
}

} // namespace
