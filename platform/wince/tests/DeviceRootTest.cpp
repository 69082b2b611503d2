/*
 * Checks how handheld paths become host paths below the device root, and where that root comes
 * from. The path tests build a real folder tree first, because the mapping looks at what exists on
 * disk: it takes over the spelling found there and follows symbolic links. The last test changes
 * the process environment and clears it again.
 */
#include "platform/wince/DeviceRoot.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using platform::wince::MapHandheldPath;
using lmv::testing::TempFolder;

TEST(DeviceRoot, MapsHandheldPathsBelowTheRoot) {
  TempFolder root;
  root.Write("Storage Card/Maps/europe.fpak", "x");
  // The cases cover both kinds of separator, doubled and trailing ones, "." parts, and letter
  // case: "storage card\MAPS" must come back as "Storage Card/Maps", as written on disk. A path
  // that does not exist, such as "\new\file.txt", is still mapped. Any ".." is refused, even in
  // "a/../b", which would end below the root.
  struct Case {
    std::u16string path;
    std::string expected;  // relative to the root; "-" for refused
  } cases[] = {
      {u"", ""},
      {u"\\", ""},
      {u"\\Storage Card\\Maps\\europe.fpak", "/Storage Card/Maps/europe.fpak"},
      {u"/Storage Card/Maps/europe.fpak", "/Storage Card/Maps/europe.fpak"},
      {u"storage card\\MAPS\\Europe.FPAK", "/Storage Card/Maps/europe.fpak"},
      {u"\\\\Storage Card//Maps\\", "/Storage Card/Maps"},
      {u"\\new\\file.txt", "/new/file.txt"},
      {u"\\Storage Card\\.\\Maps", "/Storage Card/Maps"},
      {u"/etc/passwd", "/etc/passwd"},  // a host path is a handheld path too
      {u"\\..\\outside", "-"},
      {u"\\Storage Card\\..\\..\\x", "-"},
      {u"..", "-"},
      {u"a/../b", "-"},
  };
  for (const Case& c : cases) {
    const auto mapped = MapHandheldPath(root.Path(), c.path);
    if (c.expected == "-") {
      // The streamed value is evaluated only when the expectation fails, so the empty optional of
      // a passing case is not dereferenced.
      EXPECT_FALSE(mapped.has_value()) << *mapped;
    } else {
      // ASSERT rather than EXPECT, because the next line dereferences the result.
      ASSERT_TRUE(mapped.has_value());
      EXPECT_EQ(*mapped, root.Path() + c.expected);
    }
  }
}

TEST(DeviceRoot, RefusesSymbolicLinksLeadingOutside) {
  TempFolder root;
  TempFolder outside;
  outside.Write("secret.txt", "s");
  std::filesystem::create_directory_symlink(outside.Path(), root.Path() + "/escape");
  EXPECT_FALSE(MapHandheldPath(root.Path(), u"\\escape\\secret.txt").has_value());
  // The target need not exist for the refusal: the link in the middle of the path already leads
  // outside.
  EXPECT_FALSE(MapHandheldPath(root.Path(), u"\\escape\\missing\\x").has_value());
  root.Write("inside/a.txt", "a");
  std::filesystem::create_directory_symlink(root.Path() + "/inside", root.Path() + "/alias");
  // A link is not refused as such; this one ends at a folder below the same root.
  EXPECT_TRUE(MapHandheldPath(root.Path(), u"\\alias\\a.txt").has_value());
}

TEST(DeviceRoot, ComesFromTheEnvironment) {
  TempFolder root;
  ::setenv("LMV_DEVICE_ROOT", (root.Path() + "/").c_str(), 1);
  // The variable was set with a trailing slash, which must be gone here, since mapped paths are
  // the root plus "/...".
  EXPECT_EQ(platform::wince::GetDeviceRoot(), root.Path());
  ::unsetenv("LMV_DEVICE_ROOT");
  // With the variable unset there must still be a usable root, again without a slash at its end.
  const std::string fallback = platform::wince::GetDeviceRoot();
  EXPECT_FALSE(fallback.empty());
  EXPECT_NE(fallback.back(), '/');
}

} // namespace
