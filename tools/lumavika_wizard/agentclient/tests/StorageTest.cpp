/*
 * Pins down how storage records behave as values: the kind each type starts with, which fields
 * IsEqual looks at, and what assignment carries over.
 */
#include <gtest/gtest.h>

#include "tools/lumavika_wizard/agentclient/Storage.h"

namespace {

MountPoint Point(const char* name, uint64_t total = 0, uint64_t free = 0) {
  MountPoint point;
  point.name = name;
  point.total = total;
  point.free = free;
  return point;
}

LogicalDrive Drive(const char* letter, const char* root) {
  LogicalDrive drive;
  drive.letter = letter;
  drive.root = root;
  return drive;
}

TEST(StorageTest, KindsOfNewRecords) {
  EXPECT_EQ(BaseStorage().kind, 0);
  EXPECT_EQ(LogicalDrive().kind, 1);
  EXPECT_EQ(MountPoint().kind, 2);
  EXPECT_TRUE(MountPoint().name.IsEmpty());
  EXPECT_TRUE(LogicalDrive().root.IsEmpty());
}

TEST(StorageTest, MountPointsCompareByNameOnly) {
  // Sizes are ignored, so a record with outdated figures still matches a fresh one of the same
  // name.
  EXPECT_TRUE(Point("\\SD\\", 100, 10).IsEqual(Point("\\SD\\", 200, 20)));
  // Names are compared with regard to case.
  EXPECT_FALSE(Point("\\SD\\").IsEqual(Point("\\sd\\")));
  EXPECT_FALSE(Point("\\SD\\").IsEqual(Point("\\")));
}

TEST(StorageTest, DrivesCompareLetterAndRoot) {
  EXPECT_TRUE(Drive("/media/card", "/media/card/").IsEqual(Drive("/media/card", "/media/card/")));
  // Each unequal pair differs in one field only, which shows that neither letter nor root alone
  // decides.
  EXPECT_FALSE(Drive("/media/card", "/media/card/").IsEqual(Drive("/media/card", "/media/other/")));
  EXPECT_FALSE(Drive("/media/card", "/media/card/").IsEqual(Drive("/media/other", "/media/card/")));
}

TEST(StorageTest, DifferentKindsAreNeverEqual) {
  // Both records hold the text "E", so only their kind can make them differ; the comparison is
  // tried from both sides.
  const MountPoint point = Point("E");
  const LogicalDrive drive = Drive("E", "E");
  EXPECT_FALSE(point.IsEqual(drive));
  EXPECT_FALSE(drive.IsEqual(point));
  EXPECT_FALSE(BaseStorage().IsEqual(point));
  // A matching kind number is not enough: a plain BaseStorage marked as a mount point still
  // differs from a real one.
  EXPECT_FALSE(point.IsEqual(BaseStorage(BaseStorage::kMountPointKind)));
  EXPECT_TRUE(BaseStorage().IsEqual(BaseStorage()));
}

TEST(StorageTest, CopiesCarryEverything) {
  const MountPoint original = Point("\\Storage Card\\", 1000, 400);
  MountPoint copy;
  copy = original;
  EXPECT_EQ(copy.kind, 2);
  EXPECT_EQ(copy.total, 1000u);
  EXPECT_EQ(copy.free, 400u);
  EXPECT_EQ(copy.name, "\\Storage Card\\");
}

} // namespace
