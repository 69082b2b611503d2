// The pieces of an installation end to end: a temporary handheld reached
// through the real librapi.so (the program deploys the real agent and asks
// it for the storages), a card folder, the wizard's program and working
// folders, and the update catalogue of three small packages on 127.0.0.1.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "ostrellib/core/ConfigFile.h"
#include "ostrellib/files/FileSystem.h"
#include "ostrellib/system/AthrMan.h"
#include "tests/e2e/TargetChecks.h"
#include "tests/e2e/UpdateCatalogue.h"
#include "tests/e2e/WizardDriver.h"
#include "tests/support/EnvironmentGuard.h"
#include "tests/support/ProgramEnvironment.h"
#include "tests/support/TempFolder.h"
#include "tools/lumavika_wizard/agentclient/AgentClient.h"
#include "tools/lumavika_wizard/agentclient/SelectedStorage.h"
#include "tools/lumavika_wizard/device/PcPaths.h"
#include "tools/lumavika_wizard/device/RapiBinding.h"
#include "tools/lumavika_wizard/device/RapiCalls.h"

using lmv::testing::EnvironmentGuard;
using lmv::testing::ProgramEnvironment;
using lmv::testing::TempFolder;

inline std::vector<CataloguePackage> ThreePackages() {
  auto file = [](std::string dir, std::string path, size_t size, uint32_t seed) {
    CatalogueFile f{std::move(dir), std::move(path), PatternBytes(size, seed), ""};
    f.md5 = Md5Hex(f.bytes);
    return f;
  };
  return {
      {"alpha", {file("Maps", "alpha.lmm", 40000, 1), file("Maps", "alpha.idx", 3000, 2)}},
      {"beta", {file("Voices/Beta", "beta.ogg", 20000, 3)}},
      {"gamma", {file("", "gamma.txt", 1000, 4), file("Data", "gamma.bin", 70000, 5)}},
  };
}

class InstallFixture : public ::testing::Test {
protected:
  void SetUp() override {
    std::filesystem::create_directories(DeviceRoot());
    std::filesystem::create_directories(CardRoot());
    env.Set("LMV_DEVICE_ROOT", DeviceRoot().c_str());
    temp.Write("program/package.dat", kPackageDat);
    programPath = temp / "program/lmv_wizard";
    program.SetProgramPath(programPath);
    program.SetUserConfigFolder(temp / "config");
    program.UseSettingsFile(temp / "settings.ini");
    if (!IsRapiLoaded()) {
      LoadRapi();
    }
    ASSERT_TRUE(IsRapiLoaded()) << RapiLibraryPath();
    catalogue = std::make_unique<UpdateCatalogue>(ThreePackages());
    driver = std::make_unique<WizardDriver>(catalogue->DescriptionUrl());
  }

  void TearDown() override {
    driver.reset();
    rapicall::CeRapiUninit();
    SelectLogicalDrive(LogicalDrive());
    SelectedMountPoint = MountPoint();
  }

  // The target choice for the handheld: connect, deploy the agent, ask it for
  // the storages and take the handheld's own storage.
  void ChooseHandheld() {
    AgentContext context;
    ASSERT_TRUE(context.connector.Connect());
    context.agentDeployed = DeployAgent(context.connector);
    ASSERT_TRUE(context.agentDeployed);
    std::vector<MountPoint> points;
    ASSERT_EQ(QueryMountPoints(&context, points), kAgentAnswered);
    ASSERT_FALSE(points.empty());
    SelectMountPoint(points.front());
    std::string storage = points.front().name.c_str();
    for (char& c : storage) {
      c = c == '\\' ? '/' : c;
    }
    productFolder = DeviceRoot() + "/" + storage + "/Lumavika";
  }

  void ChooseCard() {
    LogicalDrive drive;
    drive.letter = CardRoot().c_str();
    drive.root = (CardRoot() + "/").c_str();
    SelectLogicalDrive(drive);
    productFolder = CardRoot() + "/Lumavika";
  }

  void Control(const std::string& text) const { std::ofstream(DeviceRoot() + "/.emulator.ini") << text; }
  std::string DeviceRoot() const { return temp / "device"; }
  std::string CardRoot() const { return temp / "card"; }
  std::string WorkingFolder() const { return GetTempDataFolder(); }
  std::string TargetDatabasePath() const { return productFolder + "/packages"; }
  const CataloguePackage& Package(const std::string& name) const {
    for (const CataloguePackage& package : catalogue->Packages()) {
      if (package.name == name) {
        return package;
      }
    }
    throw std::out_of_range(name);
  }

  // After any run: the target's database opens whole and marks no package
  // installed whose files are not all there with their checksums.
  void ExpectTargetConsistent() {
    const TargetDatabase db = ReadTargetDatabase(TargetDatabasePath());
    if (!db.exists) {
      return;
    }
    ASSERT_TRUE(db.whole);
    for (const auto& [name, status] : db.statusByName) {
      if (status == 4) {
        EXPECT_TRUE(AllFilesInPlace(productFolder, Package(name))) << name;
      }
    }
  }

  void ExpectInstalled(const std::vector<std::string>& names) {
    const TargetDatabase db = ReadTargetDatabase(TargetDatabasePath());
    ASSERT_TRUE(db.whole);
    for (const std::string& name : names) {
      EXPECT_EQ(db.statusByName.count(name) ? db.statusByName.at(name) : -1, 4) << name;
      EXPECT_TRUE(AllFilesInPlace(productFolder, Package(name))) << name;
    }
  }

  static constexpr const char* kPackageDat = "package data of the wizard";
  TempFolder temp;
  EnvironmentGuard env;
  ProgramEnvironment program;
  // The job threads of the checksums and the installs, as the program has them.
  AthrMan jobThreads;
  std::string programPath;
  std::string productFolder;
  std::unique_ptr<UpdateCatalogue> catalogue;
  std::unique_ptr<WizardDriver> driver;
};

inline PackageOperations InstallAll() { return {{"alpha", 4}, {"beta", 4}, {"gamma", 4}}; }
