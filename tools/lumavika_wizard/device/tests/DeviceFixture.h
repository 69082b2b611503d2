// A handheld emulated on a temporary folder, reached through the real
// librapi.so that the binding loads (LMV_RAPI_LIBRARY, set by the test's
// environment).
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/EnvironmentGuard.h"
#include "tests/support/TempFolder.h"
#include "tools/lumavika_wizard/device/RapiBinding.h"
#include "tools/lumavika_wizard/device/RapiCalls.h"
#include "tools/lumavika_wizard/device/RapiConnector.h"

using lmv::testing::EnvironmentGuard;
using lmv::testing::TempFolder;

class DeviceFixture : public ::testing::Test {
protected:
  void SetUp() override {
    std::filesystem::create_directories(DeviceRoot());
    env.Set("LMV_DEVICE_ROOT", DeviceRoot().c_str());
    if (!IsRapiLoaded()) {
      LoadRapi();
    }
    ASSERT_TRUE(IsRapiLoaded()) << "librapi.so from " << RapiLibraryPath();
  }
  // The temporary folder also removes what the handheld made read-only.
  void TearDown() override { rapicall::CeRapiUninit(); }

  std::string DeviceRoot() const { return temp / "device"; }
  std::string OnDevice(const std::string& relative) const { return DeviceRoot() + "/" + relative; }
  void Control(const std::string& text) const { std::ofstream(OnDevice(".emulator.ini")) << text; }

  bool IsReadOnlyOnDevice(const std::string& relative) const {
    return (std::filesystem::status(OnDevice(relative)).permissions() & std::filesystem::perms::owner_write) ==
           std::filesystem::perms::none;
  }

  TempFolder temp;
  EnvironmentGuard env;
  RapiConnector connector;
};

inline std::u16string U16(const std::string& utf8) {
  Astring text(utf8.c_str());
  return text.WStr();
}
