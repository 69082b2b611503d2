/*
 * Checks how device paths become host paths below the root, and how file names match search
 * patterns. MapDevicePath returns 0 or a Windows error code and fills a MappedPath, which can also
 * name something that does not exist yet. Its bool argument admits wildcards, but only in the last
 * component.
 */
#include "platform/rapi/DevicePath.h"

#include <gtest/gtest.h>

#include "platform/rapi/tests/RapiLibrary.h"

namespace {

using platform::rapi::MappedPath;
using platform::rapi::MapDevicePath;

class DevicePathTest : public rapitest::DeviceTest {
protected:
  void SetUp() override {
    rapitest::DeviceTest::SetUp();
    std::filesystem::create_directories(root / "Program Files" / "Ostrel Software");
    rapitest::WriteHostFile(root / "Program Files" / "Ostrel Software" / "Data.bin", "x");
  }
};

TEST_F(DevicePathTest, MapsBothSeparatorsAndIgnoresCase) {
  const std::filesystem::path file = root / "Program Files" / "Ostrel Software" / "Data.bin";
  // Components that exist take the host's spelling, and missing ones keep the caller's: PROGRAM
  // FILES\New Folder\New.txt becomes Program Files/New Folder/New.txt.
  const struct {
    const char16_t* device;
    std::filesystem::path host;
    bool exists;
  } cases[] = {
      {u"\\Program Files\\Ostrel Software\\Data.bin", file, true},
      {u"/Program Files/Ostrel Software/Data.bin", file, true},
      {u"\\program files/OSTREL SOFTWARE\\data.BIN", file, true},
      {u"Program Files\\Ostrel Software\\Data.bin", file, true},
      {u"\\\\Program Files\\.\\Ostrel Software\\\\Data.bin", file, true},
      {u"\\Program Files\\Ostrel Software\\..\\Ostrel Software\\Data.bin", file, true},
      {u"\\PROGRAM FILES\\New Folder\\New.txt", root / "Program Files" / "New Folder" / "New.txt", false},
      {u"\\", root, true},
      {u"", root, true},
  };
  for (const auto& c : cases) {
    MappedPath mapped;
    ASSERT_EQ(MapDevicePath(root, c.device, false, mapped), 0u);
    EXPECT_EQ(mapped.host, c.host);
    EXPECT_EQ(mapped.Exists(), c.exists);
  }
}

TEST_F(DevicePathTest, NothingOutsideTheRoot) {
  // The link makes \escape\etc\passwd resolvable on the host, so only the mapping's own check can
  // refuse it.
  std::filesystem::create_symlink("/", root / "escape");
  // Leaving the root or naming the control file gives 5, a character not allowed in a name gives
  // 123. In /Program Files/../../x the first .. returns to the root and the second would leave it.
  const struct {
    const char16_t* device;
    uint32_t error;
  } cases[] = {
      {u"..", 5},
      {u"\\..\\etc\\passwd", 5},
      {u"/Program Files/../../x", 5},
      {u"\\escape\\etc\\passwd", 5},
      {u"\\.emulator.ini", 5},
      {u"\\.EMULATOR.INI", 5},
      {u"\\a:b", 123},
      {u"\\a*b", 123},
      {u"\\a\x01", 123},
  };
  for (const auto& c : cases) {
    MappedPath mapped;
    EXPECT_EQ(MapDevicePath(root, c.device, false, mapped), c.error);
  }
  MappedPath mapped;
  EXPECT_EQ(MapDevicePath(root, u"\\Program Files\\*.bin", true, mapped), 0u);
  EXPECT_EQ(MapDevicePath(root, u"\\Program*\\x", true, mapped), 123u);
}

TEST(DevicePattern, MatchesLikeTheHandheld) {
  // The pattern *.* also matches a name without a dot, and ? needs a character to stand for. Case
  // folds one character to one, so ß does not equal SS.
  const struct {
    const char* name;
    const char* pattern;
    bool match;
  } cases[] = {
      {"packages", "*", true},       {"packages", "*.*", true},     {"a.fav", "*.FAV", true},
      {"a.fav.bak", "*.fav", false}, {"ab", "a?", true},            {"a", "a?", false},
      {"Straße.txt", "STRASSE.txt", false}, {"ÄRGER", "ärger", true}, {"Москва", "москва", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::rapi::MatchesPattern(c.name, c.pattern), c.match) << c.name << " " << c.pattern;
  }
}

} // namespace
