// Shared pieces of the page tests: the program's folders, the two kinds of
// target (an emulated handheld reached through the real librapi.so, and a
// card folder), window services that record the pumping of messages, and a
// host widget for the pages.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QWidget>
#include <gtest/gtest.h>

#include "platform/ui/ScriptedPrompts.h"
#include "tests/support/EnvironmentGuard.h"
#include "tests/support/ProgramEnvironment.h"
#include "tests/support/TempFolder.h"
#include "tools/lumavika_wizard/agentclient/SelectedStorage.h"
#include "tools/lumavika_wizard/device/RapiBinding.h"
#include "tools/lumavika_wizard/device/RapiCalls.h"
#include "tools/lumavika_wizard/device/WindowServices.h"

namespace pages_testing {

// Calls onPump (when set) every time the page lets the thread's messages through.
class PumpingWindows : public WindowServices {
public:
  PumpingWindows() { SetWindowServices(this); }
  ~PumpingWindows() override { SetWindowServices(nullptr); }
  void SetCursor(CursorShape) override {}
  void PumpMessages() override {
    ++pumps;
    if (onPump) onPump();
  }
  void CenterOnDesktop(QWidget*) override {}

  std::function<void()> onPump;
  int pumps = 0;
};

class PageTest : public ::testing::Test {
protected:
  void SetUp() override {
    program_.SetProgramPath(temp_ / "program/lmv_wizard");
    ASSERT_TRUE(program_.SetDataFolder(temp_.MakeFolder("data")));
    program_.UseSettingsFile(temp_ / "settings.ini");
    temp_.MakeFolder("device");
    env_.Set("LMV_DEVICE_ROOT", (temp_ / "device").c_str());
    if (!IsRapiLoaded()) LoadRapi();
    ASSERT_TRUE(IsRapiLoaded()) << RapiLibraryPath();
  }
  void TearDown() override {
    rapicall::CeRapiUninit();
    TargetIsDevice = false;
    SelectedLogicalDrive = LogicalDrive();
    SelectedMountPoint = MountPoint();
    SetSelectedStorageRoot("");
  }

  // The handheld's main storage is the target; returns its favourites folder on the PC side.
  std::string UseHandheld() {
    MountPoint point;
    point.name = "\\";
    SelectMountPoint(point);
    return temp_.MakeFolder("device/Lumavika/favorites");
  }
  // A card folder is the target; returns its favourites folder.
  std::string UseCard(uint64_t total = 0, uint64_t free = 0) {
    LogicalDrive drive;
    drive.letter = (temp_ / "card").c_str();
    drive.root = (temp_ / "card/").c_str();
    drive.total = total;
    drive.free = free;
    SelectLogicalDrive(drive);
    return temp_.MakeFolder("card/Lumavika/favorites");
  }
  std::string LocalFolder() const { return temp_ / "data/Favorites"; }

  lmv::testing::TempFolder temp_;
  lmv::testing::ProgramEnvironment program_;
  lmv::testing::EnvironmentGuard env_;
  platform::ui::ScriptedPrompts prompts_;
  PumpingWindows windows_;
  QWidget host_;
};

} // namespace pages_testing
