// The wizard's dialogs with their real surroundings: the localisation files,
// the dialog layer's services for the device layer, a handheld emulated on a
// temporary folder behind the real librapi.so (which starts the real agent),
// card folders named by LMV_CARD_ROOTS, and scripted message boxes.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <QDir>
#include <QWidget>
#include <gtest/gtest.h>

#include "platform/ui/DialogTexts.h"
#include "platform/ui/QuitMessage.h"
#include "platform/ui/ScriptedPrompts.h"
#include "tests/support/EnvironmentGuard.h"
#include "tests/support/GuiTestTools.h"
#include "tests/support/ProgramEnvironment.h"
#include "tests/support/TempFolder.h"
#include "tools/lumavika_wizard/agentclient/AgentClient.h"
#include "tools/lumavika_wizard/agentclient/SelectedStorage.h"
#include "tools/lumavika_wizard/device/RapiBinding.h"
#include "tools/lumavika_wizard/device/RapiCalls.h"
#include "tools/lumavika_wizard/ui/DeviceLayerServices.h"
#include "tools/lumavika_wizard/ui/LocaleManager.h"
#include "tools/lumavika_wizard/ui/WizardGlobals.h"
#include "tools/lumavika_wizard/ui/WizardTexts.h"

class DialogsFixture : public ::testing::Test {
protected:
  void SetUp() override {
    std::filesystem::create_directories(DeviceRoot());
    env.Set("LMV_DEVICE_ROOT", DeviceRoot().c_str());
    env.Set("LMV_CARD_ROOTS", "");
    program.SetProgramPath(temp / "program/lmv_wizard");
    program.SetUserConfigFolder(temp / "config");
    ResetWizardGlobals();
    platform::ui::ClearQuitMessage();
    SelectLogicalDrive(LogicalDrive());
    SelectedMountPoint = MountPoint();
    TargetIsDevice = false;
    ConnectDeviceLayer();
    ASSERT_TRUE(IsRapiLoaded()) << RapiLibraryPath();
    locales = std::make_unique<LocaleManager>(qEnvironmentVariable("LMV_SOURCE_DIR").toStdString() +
                                              "/tools/lumavika_wizard/locales/");
    InstallWizardTextLookup();
    UseLanguage(1033);
  }
  void TearDown() override {
    rapicall::CeRapiUninit();
    platform::ui::ClearQuitMessage();
    SelectLogicalDrive(LogicalDrive());
    SelectedMountPoint = MountPoint();
    TargetIsDevice = false;
    platform::ui::SetTextLookup({});
    locales.reset();
  }

  void UseLanguage(int language) {
    RequestedLanguage = language;
    locales->SetLanguage();
    ApplyLanguageToQt();
  }
  static const char* LanguageTag(int language) { return language == 1031 ? "de" : "en"; }

  // Card folders below the temporary folder, named by LMV_CARD_ROOTS.
  void MakeCards(std::initializer_list<const char*> names) {
    std::string roots;
    for (const char* name : names) {
      std::filesystem::create_directories(temp / name);
      roots += (roots.empty() ? "" : ":") + std::string(temp / name);
    }
    env.Set("LMV_CARD_ROOTS", roots.c_str());
  }

  void Control(const std::string& text) const { std::ofstream(DeviceRoot() + "/.emulator.ini") << text; }
  std::string DeviceRoot() const { return temp / "device"; }

  // Saves the window's picture where the test run keeps its screenshots:
  // $LMV_SCREENSHOT_DIR, else "screenshots/" in the build tree.
  static void Screenshot(QWidget& window, const std::string& name) {
    EXPECT_TRUE(lmv::testing::SaveScreenshot(window, QString::fromStdString(name))) << name;
  }

  static QString Text(const char* key) { return platform::ui::LookUpText(key); }

  lmv::testing::TempFolder temp;
  lmv::testing::EnvironmentGuard env;
  lmv::testing::ProgramEnvironment program;
  std::unique_ptr<LocaleManager> locales;
  platform::ui::ScriptedPrompts prompts;
};
