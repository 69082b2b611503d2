/*
 * Checks the card list and the space figures against control files and folders written into a
 * temporary root. Each test has a root of its own and passes it explicitly, so the device root in
 * the environment plays no part. Files of known size make the expected free bytes exact.
 */
#include "platform/wince/StorageCards.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/statvfs.h>

namespace {

using platform::wince::GetDiskFreeSpace;
using platform::wince::ListStorageCards;
using lmv::testing::TempFolder;

TEST(StorageCards, NoControlFileOrNoListMeansNoEnumeration) {
  TempFolder root;
  EXPECT_FALSE(ListStorageCards(root.Path()).has_value());
  // A control file that lacks the key counts the same as no control file at all.
  root.Write(".emulator.ini", "[Emulator]\nAttached=1\n");
  EXPECT_FALSE(ListStorageCards(root.Path()).has_value());
  root.Write(".emulator.ini", "[Emulator]\nCards=\n");
  // The key with nothing after it is a list, only an empty one.
  ASSERT_TRUE(ListStorageCards(root.Path()).has_value());
  EXPECT_TRUE(ListStorageCards(root.Path())->empty());
}

TEST(StorageCards, ParsesNamesAndCapacities) {
  TempFolder root;
  // One line exercises the parser's tolerance: CRLF line ends, a key in lower case, blanks around
  // '=' and the separators, both ';' and ',', and a size suffix, where 2K is 2 * 1024 = 2048.
  root.Write(".emulator.ini", "[Emulator]\r\nAttached=1\r\ncards = Storage Card:1048576 ; sdmmc, SD Card:2K\r\n");
  const auto cards = ListStorageCards(root.Path());
  ASSERT_TRUE(cards.has_value());
  ASSERT_EQ(cards->size(), 3u);
  EXPECT_EQ((*cards)[0].name, u"Storage Card");
  EXPECT_EQ((*cards)[0].capacity, 1048576u);
  EXPECT_EQ((*cards)[1].name, u"sdmmc");
  // No capacity given is an empty optional, not a capacity of 0.
  EXPECT_FALSE((*cards)[1].capacity.has_value());
  EXPECT_EQ((*cards)[2].name, u"SD Card");
  EXPECT_EQ((*cards)[2].capacity, 2048u);
}

TEST(StorageCards, CardWithCapacityReportsCapacityLessItsContent) {
  TempFolder root;
  root.Write(".emulator.ini", "Cards=Storage Card:1000000\n");
  root.Write("Storage Card/a.bin", std::string(1000, 'a'));
  // The file in the subfolder must count too: 1000 + 234 = 1234 bytes used, which leaves 998766 of
  // 1000000.
  root.Write("Storage Card/sub/b.bin", std::string(234, 'b'));
  uint64_t freeBytes = 0;
  uint64_t totalBytes = 0;
  ASSERT_TRUE(GetDiskFreeSpace(root.Path(), u"\\Storage Card", freeBytes, totalBytes));
  EXPECT_EQ(totalBytes, 1000000u);
  EXPECT_EQ(freeBytes, 1000000u - 1234u);
  // Another letter case and a trailing separator must still find the same card and its capacity.
  ASSERT_TRUE(GetDiskFreeSpace(root.Path(), u"\\STORAGE CARD\\", freeBytes, totalBytes));
  EXPECT_EQ(totalBytes, 1000000u);
}

TEST(StorageCards, ObjectStoreHasItsOwnCapacityCardsWithoutOneTheHosts) {
  TempFolder root;
  root.Write(".emulator.ini", "Cards=Storage Card\n");
  root.Write("Windows/a.bin", std::string(100, 'a'));
  root.MakeFolder("Storage Card");
  struct statvfs figures {};
  ASSERT_EQ(::statvfs(root.Path().c_str(), &figures), 0);
  uint64_t freeBytes = 0;
  uint64_t totalBytes = 0;
  ASSERT_TRUE(GetDiskFreeSpace(root.Path(), u"\\", freeBytes, totalBytes));
  // The object store's total is 64 * 1024 * 1024 = 67108864 bytes, of which the one file in
  // Windows takes 100.
  EXPECT_EQ(totalBytes, 64u << 20);
  EXPECT_EQ(freeBytes, (64u << 20) - 100u);  // neither the control file nor the card counts
  ASSERT_TRUE(GetDiskFreeSpace(root.Path(), u"\\Storage Card", freeBytes, totalBytes));
  // Widened to 64 bits before multiplying, in case the host's types are narrower. Only the total
  // is compared, since other programs can change the free space between the two queries.
  EXPECT_EQ(totalBytes, static_cast<uint64_t>(figures.f_blocks) * figures.f_frsize);
  // Neither a folder that does not exist nor a path above the root has figures.
  EXPECT_FALSE(GetDiskFreeSpace(root.Path(), u"\\sdmmc", freeBytes, totalBytes));
  EXPECT_FALSE(GetDiskFreeSpace(root.Path(), u"\\..", freeBytes, totalBytes));
}

} // namespace
