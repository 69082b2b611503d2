/*
 * Tests how the table of RAPI entry points is filled from a library and what the device functions
 * do when that fails. The library is named through the environment and loaded on the first
 * question whether it is loaded; the outcome is then kept until a reset or an explicit load. Stub
 * libraries with some entries left out separate required entry points from optional ones. The last
 * test goes through the connector, listings, product folder and connection prompt without a
 * library.
 */
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/ProgramEnvironment.h"
#include "tests/support/TempFolder.h"
#include "tools/lumavika_wizard/device/DeviceConnection.h"
#include "tools/lumavika_wizard/device/LocalFiles.h"
#include "tools/lumavika_wizard/device/ProductFolder.h"
#include "tools/lumavika_wizard/device/RapiBinding.h"
#include "tools/lumavika_wizard/device/RapiConnector.h"
#include "tools/lumavika_wizard/device/TargetSelection.h"
#include "tools/lumavika_wizard/device/tests/DeviceFixture.h"

namespace {

using lmv::testing::ProgramEnvironment;
using lmv::testing::TempFolder;

// Each test starts from an unloaded binding and leaves one behind, so the
// next test loads the library its environment names.
class RapiBindingTest : public ::testing::Test {
protected:
  void SetUp() override { ResetRapiBindingForTesting(); }
  void TearDown() override { ResetRapiBindingForTesting(); }
  void UseLibrary(const char* path) { program.SetRapiLibrary(path); }

  ProgramEnvironment program;
};

// Answers yes to the first two questions and no from the third on, because asked is raised before
// it is compared. The no is what ends the retries.
class ScriptedNo : public DevicePrompt {
public:
  int Ask(const char*, const char*, uint32_t) override {
    ++asked;
    return asked < 3 ? kAnswerYes : kAnswerNo;
  }
  int asked = 0;
};

TEST_F(RapiBindingTest, TheTableHoldsTheNamesInOrder) {
  const char16_t* names[] = {u"CeRapiInitEx",        u"CeCreateFile",     u"CeRapiUninit",
                             u"CeCreateDirectory",   u"CeSetFileAttributes", u"CeGetLastError",
                             u"CeWriteFile",         u"CeCloseHandle",    u"CeCreateProcess",
                             u"CeGetFileSize",       u"CeReadFile",       u"CeDeleteFile",
                             u"CeGetSpecialFolderPath", u"CeSHCreateShortcut", u"CeFindFirstFile",
                             u"CeFindNextFile",      u"CeGetFileAttributes", u"CeMoveFile"};
  // Ties the list to the enum: a new entry does not compile until its name is added here.
  static_assert(sizeof names / sizeof names[0] == kRapiEntryCount);
  for (int i = 0; i < kRapiEntryCount; ++i) {
    EXPECT_EQ(std::u16string(RapiEntryName(static_cast<RapiEntry>(i))), names[i]) << i;
  }
  // The first 14 names end with CeSHCreateShortcut; the find and attribute calls after it may be
  // missing, as the stub tests show.
  EXPECT_EQ(kRapiRequiredEntryCount, 14);
}

TEST_F(RapiBindingTest, TheEmulatedHandheldsLibraryFillsTheWholeTable) {
  // Must come before IsRapiLoaded, which triggers the load. Neither this lookup nor
  // IsRapiLoadAttempted loads anything.
  EXPECT_EQ(GetRapiProc(u"CeRapiInitEx"), nullptr);  // nothing loaded yet
  EXPECT_FALSE(IsRapiLoadAttempted());
  EXPECT_TRUE(IsRapiLoaded());  // loads on first use
  EXPECT_TRUE(IsRapiLoadAttempted());
  for (int i = 0; i < kRapiEntryCount; ++i) {
    EXPECT_NE(GetRapiEntry(static_cast<RapiEntry>(i)), nullptr) << i;
  }
  EXPECT_EQ(GetRapiProc(u"CeRapiInitEx"), GetRapiEntry(kRapiCeRapiInitEx));
  // Names are narrowed character by character to their low byte.
  EXPECT_EQ(GetRapiProc(u"\u0143eRapiInitEx"), GetRapiEntry(kRapiCeRapiInitEx));
  EXPECT_EQ(GetRapiProc(u"CeNoSuchEntry"), nullptr);
  // Names are matched with their case.
  EXPECT_EQ(GetRapiProc(u"cerapiinitex"), nullptr);
}

TEST_F(RapiBindingTest, ALibraryWithoutTheOptionalEntryPointsCountsAsLoaded) {
  UseLibrary(RAPI_MINIMAL_STUB);
  EXPECT_TRUE(IsRapiLoaded());
  EXPECT_EQ(GetRapiEntry(kRapiCeFindFirstFile), nullptr);
  EXPECT_EQ(GetRapiEntry(kRapiCeFindNextFile), nullptr);
  EXPECT_EQ(GetRapiEntry(kRapiCeGetFileAttributes), nullptr);
  // The missing ones behave as failed calls.
  EXPECT_TRUE(ListDeviceFolder(u"\\").empty());
  EXPECT_EQ(GetDeviceFileAttributes(u"\\Lumavika"), RAPI_INVALID_FILE_ATTRIBUTES);
  RapiConnector connector;
  // Set by hand so that the failing Connect can be seen to clear it.
  connector.connected = true;
  EXPECT_FALSE(connector.Connect());  // this library's initialisation fails
  EXPECT_FALSE(connector.connected);
}

TEST_F(RapiBindingTest, ALibraryLackingARequiredEntryPointIsNotLoaded) {
  UseLibrary(RAPI_INCOMPLETE_STUB);
  EXPECT_FALSE(IsRapiLoaded());
  EXPECT_EQ(GetRapiEntry(kRapiCeSHCreateShortcut), nullptr);
  // Entries that were found stay in the table even though the library counts as not loaded.
  EXPECT_NE(GetRapiEntry(kRapiCeRapiInitEx), nullptr);
  RapiConnector connector;
  connector.connected = true;
  EXPECT_FALSE(connector.Connect());
  // Without a loaded library Connect returns before it touches the flag, while a failed
  // initialisation clears it.
  EXPECT_TRUE(connector.connected);  // left as it was
}

TEST_F(RapiBindingTest, WithoutTheLibraryEveryDeviceCallReportsNotConnectedAndNothingCrashes) {
  const char* configured = std::getenv("LMV_RAPI_LIBRARY");
  ASSERT_NE(configured, nullptr);
  // Copied because a later change of the environment may invalidate the pointer from getenv.
  const std::string real = configured;
  TempFolder temp;
  UseLibrary((temp / "librapi.so").c_str());
  EXPECT_FALSE(IsRapiLoaded());
  // A failed load is not retried, even once the library is there.
  UseLibrary(real.c_str());
  EXPECT_FALSE(IsRapiLoaded());
  RapiConnector connector;
  EXPECT_FALSE(connector.Connect());
  EXPECT_FALSE(connector.connected);

  const std::u16string source = U16(temp.Write("f.bin", "data"));
  EXPECT_EQ(connector.CopyToDevice(source, u"\\f.bin", nullptr, nullptr), kCopyToDeviceNotConnected);
  EXPECT_FALSE(connector.CopyFromDevice(u"\\f.bin", U16(temp / "back.bin"), nullptr));
  // Even a connector that believes it is connected fails cleanly.
  connector.connected = true;
  // The flag gets the copy past its first check, so it fails at creating the device file and gives
  // a different code from the one above.
  EXPECT_EQ(connector.CopyToDevice(source, u"\\f.bin", nullptr, nullptr), kCopyToDeviceCreateFailed);
  EXPECT_FALSE(connector.CopyFromDevice(u"\\f.bin", U16(temp / "back.bin"), nullptr));
  EXPECT_TRUE(ListDeviceFolder(u"\\").empty());

  TargetIsDevice = true;
  SetSelectedStorageRoot("\\Storage Card");
  EXPECT_EQ(GetProductFolder(), "Lumavika/");
  // This fixture's TearDown resets the binding alone, so the global target settings are restored
  // here.
  TargetIsDevice = false;
  SetSelectedStorageRoot("");

  ScriptedNo prompt;
  SetDevicePrompt(&prompt);
  connector.connected = false;
  EXPECT_FALSE(EnsureDeviceConnection(&connector));
  // Two answers of yes lead to further attempts and the third, no, gives up.
  EXPECT_EQ(prompt.asked, 3);
  // The prompt is a local object, so the pointer to it must be cleared before the test ends.
  SetDevicePrompt(nullptr);

  // Loading explicitly does load it again.
  LoadRapi();
  // The environment has named the real library since the second UseLibrary; an explicit load
  // ignores the remembered failure.
  EXPECT_TRUE(IsRapiLoaded());
}

} // namespace
