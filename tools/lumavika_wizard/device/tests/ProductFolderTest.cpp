/*
 * Finds out which product folder a storage already has, on a card seen by the PC and on the
 * handheld. One table of layouts serves both: each round creates the folders, selects the storage
 * root and compares the chosen folder and the full target path. TargetIsDevice decides which side
 * is probed, and it is global like the selected root, so both are put back after each test.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/lumavika_wizard/device/ProductFolder.h"
#include "tools/lumavika_wizard/device/TargetSelection.h"
#include "tools/lumavika_wizard/device/tests/DeviceFixture.h"

namespace {

namespace fs = std::filesystem;

struct LayoutCase {
  std::vector<std::string> folders;  // below the storage's root, '/'-separated
  const char* card;                  // the product folder on a card
  const char* device;                // the product folder on the handheld
};

// Read together, the rows give the order of preference: either Lumavika folder wins over
// Tresvana/Tresvana, and Lumavika/ is the default. An outer Tresvana without the inner one does
// not count. Where a nested folder is found, the handheld's form uses backslashes; the plain
// Lumavika/ keeps its forward slash on both sides.
const LayoutCase kCases[] = {
    {{}, "Lumavika/", "Lumavika/"},
    {{"Tresvana/Tresvana"}, "Tresvana/Tresvana/", "Tresvana\\Tresvana\\"},
    {{"Lumavika", "Tresvana/Tresvana"}, "Lumavika/", "Lumavika/"},
    {{"Program Files/Ostrel Software/Lumavika", "Tresvana/Tresvana"}, "Program Files/Ostrel Software/Lumavika/",
     "Program Files\\Ostrel Software\\Lumavika\\"},
    {{"Tresvana"}, "Lumavika/", "Lumavika/"},
};

class ProductFolderTest : public DeviceFixture {
protected:
  void TearDown() override {
    // Both settings outlive the test object, so later tests would otherwise probe the wrong
    // target.
    TargetIsDevice = false;
    SetSelectedStorageRoot("");
    DeviceFixture::TearDown();
  }
};

TEST_F(ProductFolderTest, OnACardTheFoldersOfThePcAreProbed) {
  TargetIsDevice = false;
  for (size_t i = 0; i < std::size(kCases); ++i) {
    // A root of its own for each layout keeps folders of earlier rounds from being found.
    const std::string card = temp / ("card" + std::to_string(i));
    fs::create_directories(card);
    for (const std::string& folder : kCases[i].folders) {
      fs::create_directories(card + "/" + folder);
    }
    SetSelectedStorageRoot(card.c_str());
    EXPECT_EQ(std::string(GetProductFolder().c_str()), kCases[i].card) << i;
    EXPECT_EQ(std::string(GetTargetProductPath().c_str()), card + "/" + kCases[i].card) << i;
  }
}

TEST_F(ProductFolderTest, AFileNamedLikeTheFolderDoesNotCount) {
  const std::string card = temp / "card";
  temp.Write("card/Lumavika", "not a folder");
  fs::create_directories(card + "/Tresvana/Tresvana");
  // This root already ends in a slash, unlike those of the table test.
  SetSelectedStorageRoot((card + "/").c_str());
  EXPECT_EQ(GetProductFolder(), "Tresvana/Tresvana/");
}

TEST_F(ProductFolderTest, OnAHandheldTheHandheldIsProbed) {
  TargetIsDevice = true;
  ASSERT_TRUE(connector.Connect());
  for (size_t i = 0; i < std::size(kCases); ++i) {
    const std::string storage = "Card" + std::to_string(i);
    fs::create_directories(OnDevice(storage));
    for (const std::string& folder : kCases[i].folders) {
      fs::create_directories(OnDevice(storage + "/" + folder));
    }
    SetSelectedStorageRoot(("\\" + storage).c_str());
    EXPECT_EQ(std::string(GetProductFolder().c_str()), kCases[i].device) << i;
    // The root is joined with a forward slash, so separators mix: the second layout gives
    // \Card1/Tresvana\Tresvana\.
    EXPECT_EQ(std::string(GetTargetProductPath().c_str()), "\\" + storage + "/" + kCases[i].device) << i;
  }
  // The main storage: the root itself.
  fs::create_directories(OnDevice("Tresvana/Tresvana"));
  // An empty root stands for the main storage, and the joined path then starts with "/".
  SetSelectedStorageRoot("");
  EXPECT_EQ(GetProductFolder(), "Tresvana\\Tresvana\\");
  EXPECT_EQ(GetTargetProductPath(), "/Tresvana\\Tresvana\\");
}

TEST_F(ProductFolderTest, AHandheldThatIsNotConnectedGivesTheDefault) {
  TargetIsDevice = true;
  // The folder is there and would be chosen if the handheld could be asked, so the default shows
  // that the probe failed.
  fs::create_directories(OnDevice("Tresvana/Tresvana"));
  Control("Attached=0\n");
  SetSelectedStorageRoot("\\");
  EXPECT_EQ(GetProductFolder(), "Lumavika/");
}

} // namespace
