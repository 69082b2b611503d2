// One installation of a 200 MiB package set (four packages of two 25 MiB
// files) onto the emulated handheld: synchronisation, download and checksum,
// the copies to the handheld and the database copies. The reference is the
// same run's sum of curl downloading the files and cp copying them.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ostrellib/core/ConfigFile.h"
#include "ostrellib/files/FileSystem.h"
#include "ostrellib/system/AthrMan.h"
#include "tests/e2e/UpdateCatalogue.h"
#include "tests/e2e/WizardDriver.h"
#include "tools/lumavika_wizard/agentclient/SelectedStorage.h"
#include "tools/lumavika_wizard/device/PcPaths.h"
#include "tools/lumavika_wizard/device/RapiBinding.h"
#include "tools/lumavika_wizard/device/RapiCalls.h"

namespace {

constexpr size_t kFileSize = 25 * 1024 * 1024;

double SecondsOf(const std::chrono::steady_clock::time_point& start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_InstallOntoHandheld(benchmark::State& state) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("lmv-install-bench-" + std::to_string(::getpid()));
  fs::create_directories(root / "device");
  fs::create_directories(root / "program");
  ::setenv("LMV_DEVICE_ROOT", (root / "device").c_str(), 1);
  ::setenv("LMV_RAPI_LIBRARY", RAPI_LIBRARY_PATH, 1);
  ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  const std::string program = (root / "program/lmv_wizard").string();
  SetProgramPathForTesting(program.c_str());
  GetProgramDirectory();
  ResetTempDataFolderForTesting();
  GetConfigIni();
  GetIniInstance((root / "settings.ini").c_str());
  LoadRapi();
  AthrMan jobThreads;

  std::vector<CataloguePackage> packages;
  PackageOperations operations;
  for (int p = 0; p < 4; ++p) {
    CataloguePackage package{"pkg" + std::to_string(p), {}};
    for (int f = 0; f < 2; ++f) {
      CatalogueFile file{"Maps", "p" + std::to_string(p) + "f" + std::to_string(f) + ".lmm",
                         PatternBytes(kFileSize, static_cast<uint32_t>(p * 2 + f + 1)), ""};
      file.md5 = Md5Hex(file.bytes);
      package.files.push_back(std::move(file));
    }
    operations.emplace_back(package.name, 4);
    packages.push_back(std::move(package));
  }
  UpdateCatalogue catalogue(packages);
  MountPoint storage;
  storage.name = "\\";
  SelectMountPoint(storage);

  for (auto _ : state) {
    const auto installStart = std::chrono::steady_clock::now();
    WizardDriver driver(catalogue.DescriptionUrl());
    const InstallRun run = driver.Run(operations);
    const double install = SecondsOf(installStart);
    if (!run.Completed()) {
      state.SkipWithError("the installation did not complete");
      break;
    }

    const std::string base = catalogue.DescriptionUrl().substr(0, catalogue.DescriptionUrl().size() - 10);
    fs::create_directories(root / "curl");
    fs::create_directories(root / "cp");
    const auto curlStart = std::chrono::steady_clock::now();
    for (const CataloguePackage& package : catalogue.Packages()) {
      for (const CatalogueFile& file : package.files) {
        const std::string command = "curl -s -o '" + (root / "curl" / file.path).string() + "' '" + base + "/files/" +
                                    file.path + "'";
        if (std::system(command.c_str()) != 0) {
          state.SkipWithError("curl failed");
        }
      }
    }
    const double curl = SecondsOf(curlStart);
    const auto cpStart = std::chrono::steady_clock::now();
    const std::string copy = "cp '" + (root / "curl").string() + "'/* '" + (root / "cp").string() + "/'";
    if (std::system(copy.c_str()) != 0) {
      state.SkipWithError("cp failed");
    }
    const double cp = SecondsOf(cpStart);

    state.SetIterationTime(install);
    state.counters["install_s"] = install;
    state.counters["curl_s"] = curl;
    state.counters["cp_s"] = cp;
    state.counters["ratio"] = install / (curl + cp);
  }
  rapicall::CeRapiUninit();
  std::error_code ignored;
  for (const auto& entry : fs::recursive_directory_iterator(root, ignored)) {
    fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(root, ignored);
}

BENCHMARK(BM_InstallOntoHandheld)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
