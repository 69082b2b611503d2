/*
 * Tests the parser of the control text and the storage figures worked out from its result.
 * ParseEmulatorControl takes the text itself, returns settings with defaults for whatever is
 * absent or bad, and adds a message to the warnings for a line it cannot use. GetStorageSpace then
 * combines those settings with what lies in the folders below the root, either for the main
 * storage or for a card given by its index in the list.
 */
#include "platform/rapi/EmulatorControl.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/rapi/StorageSpace.h"
#include "platform/rapi/tests/RapiLibrary.h"

namespace {

using platform::rapi::EmulatorControl;
using platform::rapi::ParseEmulatorControl;

TEST(EmulatorControl, MissingOrEmptyFileGivesAttachedHandheldWithoutFaults) {
  std::vector<std::string> warnings;
  const EmulatorControl c = ParseEmulatorControl("", warnings);
  EXPECT_TRUE(c.attached);
  EXPECT_EQ(c.initDelayMs, 0u);
  EXPECT_EQ(c.capacity, platform::rapi::kDefaultMainCapacity);
  EXPECT_TRUE(c.cards.empty());
  EXPECT_FALSE(c.disconnectAfterBytes);
  EXPECT_TRUE(c.failOpen.empty());
  EXPECT_TRUE(c.failDelete.empty());
  EXPECT_TRUE(warnings.empty());
}

TEST(EmulatorControl, ReadsEveryKey) {
  std::vector<std::string> warnings;
  // The text mixes line endings, key case and spaces around the equals sign. Attached=1 stands
  // under another section and must be ignored, or it would undo the earlier no.
  const EmulatorControl c = ParseEmulatorControl(
      "; handheld for the tests\r\n"
      "[Emulator]\r\n"
      "attached = no\r\n"
      "InitDelayMs=250\n"
      "Capacity=2M\n"
      "Cards=Storage Card:32K , SD Card,Big:1G\n"
      "DisconnectAfterBytes=70000\n"
      "WriteDelayMs=40\n"
      "FailOpen=\\Windows\\PlayMP3.exe\n"
      "FailOpen=a/b\n"
      "FailDelete=\\lmv_agent_output.dta\n"
      "[Other]\n"
      "Attached=1\n",
      warnings);
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(warnings.empty()) << warnings.front();
  EXPECT_FALSE(c.attached);
  EXPECT_EQ(c.initDelayMs, 250u);
  // The suffixes count in powers of 1024: 2M is 2097152 bytes and 32K is 32768.
  EXPECT_EQ(c.capacity, 2u << 20);
  ASSERT_EQ(c.cards.size(), 3u);
  EXPECT_EQ(c.cards[0].name, "Storage Card");
  EXPECT_EQ(c.cards[0].capacity, 32u << 10);
  EXPECT_EQ(c.cards[1].name, "SD Card");
  // A card without a colon has no capacity at all, which differs from a capacity of zero.
  EXPECT_FALSE(c.cards[1].capacity);
  EXPECT_EQ(c.cards[2].capacity, 1ull << 30);
  EXPECT_EQ(c.disconnectAfterBytes, 70000u);
  EXPECT_EQ(c.writeDelayMs, 40u);
  // A repeated key adds to the list, and the paths stay as written; separators and case are not
  // evened out at this stage.
  EXPECT_EQ(c.failOpen, (std::vector<std::string>{"\\Windows\\PlayMP3.exe", "a/b"}));
  EXPECT_EQ(c.failDelete, (std::vector<std::string>{"\\lmv_agent_output.dta"}));
}

TEST(EmulatorControl, BadLinesAreReportedAndKeepTheDefaults) {
  // Each line is parsed alone, so the single warning belongs to it. A card with a bad name or size
  // is dropped whole.
  const char* lines[] = {"Attached=maybe", "InitDelayMs=soon", "Capacity=12X", "Cards=a/b:1",
                         "Cards=Card:lots", "Colour=blue", "no equals sign", "FailOpen=", "WriteDelayMs=slow"};
  for (const char* line : lines) {
    std::vector<std::string> warnings;
    const EmulatorControl c = ParseEmulatorControl(line, warnings);
    EXPECT_EQ(warnings.size(), 1u) << line;
    EXPECT_TRUE(c.attached);
    EXPECT_EQ(c.capacity, platform::rapi::kDefaultMainCapacity);
    EXPECT_TRUE(c.cards.empty()) << line;
    EXPECT_TRUE(c.failOpen.empty());
  }
}

class StorageSpaceTest : public rapitest::DeviceTest {};

TEST_F(StorageSpaceTest, CapacityMinusWhatTheFolderHolds) {
  std::filesystem::create_directories(root / "Storage Card" / "maps");
  std::filesystem::create_directories(root / "Windows");
  rapitest::WriteHostFile(root / "Windows" / "a.bin", std::string(1000, 'a'));
  rapitest::WriteHostFile(root / "Storage Card" / "maps" / "m.bin", std::string(300, 'm'));
  rapitest::WriteHostFile(root / "Storage Card" / "x.bin", std::string(200, 'x'));
  std::vector<std::string> warnings;
  const EmulatorControl c =
      ParseEmulatorControl("Capacity=10000\nCards=storage card:4000, Other", warnings);
  // The parser was given the text directly; this copy exists so that its bytes could be miscounted
  // as used space.
  rapitest::WriteHostFile(root / ".emulator.ini", "Capacity=10000\nCards=storage card:4000, Other");

  const auto main = platform::rapi::GetStorageSpace(root, c, platform::rapi::kMainStorage);
  ASSERT_TRUE(main);
  EXPECT_EQ(main->totalBytes, 10000u);
  EXPECT_EQ(main->freeBytes, 9000u);  // cards and the control file do not count

  const auto card = platform::rapi::GetStorageSpace(root, c, 0);
  ASSERT_TRUE(card);
  EXPECT_EQ(card->totalBytes, 4000u);
  // 4000 less 300 in the maps subfolder and 200 beside it. The card's name matches its folder
  // without regard to case.
  EXPECT_EQ(card->freeBytes, 3500u);

  EXPECT_FALSE(platform::rapi::GetStorageSpace(root, c, 1));  // its folder is missing
  std::filesystem::create_directories(root / "Other");
  const auto other = platform::rapi::GetStorageSpace(root, c, 1);
  ASSERT_TRUE(other);  // no capacity: the file system's figures
  // The host's real figures vary, so only their relation can be checked.
  EXPECT_GT(other->totalBytes, 0u);
  EXPECT_LE(other->freeBytes, other->totalBytes);

  // The first component alone picks the storage, and the result is the card's index.
  EXPECT_EQ(platform::rapi::StorageOf(c, {"STORAGE CARD", "maps"}), 0);
  EXPECT_EQ(platform::rapi::StorageOf(c, {"Windows"}), platform::rapi::kMainStorage);
}

TEST_F(StorageSpaceTest, MainStorageWithoutCapacityKeyHas64Megabytes) {
  std::filesystem::create_directories(root / "Windows");
  rapitest::WriteHostFile(root / "Windows" / "a.bin", std::string(1000, 'a'));
  std::vector<std::string> warnings;
  const EmulatorControl c = ParseEmulatorControl("Cards=Storage Card:256M", warnings);
  // The 256M belongs to the card and must not become the main storage's capacity.
  const auto space = platform::rapi::GetStorageSpace(root, c, platform::rapi::kMainStorage);
  ASSERT_TRUE(space);
  EXPECT_EQ(space->totalBytes, 64u << 20);  // a handheld's own memory, not the host's disk
  EXPECT_EQ(space->freeBytes, (64u << 20) - 1000u);
}

TEST_F(StorageSpaceTest, FullStorageReportsNoFreeBytes) {
  rapitest::WriteHostFile(root / "big.bin", std::string(5000, 'b'));
  std::vector<std::string> warnings;
  const EmulatorControl c = ParseEmulatorControl("Capacity=4000", warnings);
  const auto space = platform::rapi::GetStorageSpace(root, c, platform::rapi::kMainStorage);
  ASSERT_TRUE(space);
  // 5000 bytes are held against a capacity of 4000; the unsigned difference must stop at zero
  // instead of wrapping round.
  EXPECT_EQ(space->freeBytes, 0u);
}

} // namespace
