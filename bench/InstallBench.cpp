// One installation of a 200 MiB package set (four packages of two 25 MiB
// files) onto the emulated handheld: synchronisation, download and checksum,
// the copies to the handheld and the database copies. The reference is the
// same run's sum of curl downloading the files and cp copying them. The
// second benchmark sends the files at about 20 MB/s, as a real line would;
// there the download is nearly all of the time, and the ratio is that of
// the installation to curl's download alone.
//
// CPU time is the process's (user + system) while the installation runs,
// per MiB installed; the loopback server runs in this process too, so its
// own share (measured while curl downloads, curl being another process) is
// also given, and taken off in cpu_ms_per_MiB_installer.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/BenchMode.h"
#include "bench/HandheldRoom.h"
#include "ostrellib/system/AthrMan.h"
#include "tests/e2e/UpdateCatalogue.h"
#include "tests/e2e/WizardDriver.h"
#include "tests/support/EnvironmentGuard.h"
#include "tests/support/ProgramEnvironment.h"
#include "tests/support/TempFolder.h"
#include "tools/lumavika_wizard/agentclient/SelectedStorage.h"
#include "tools/lumavika_wizard/device/RapiBinding.h"
#include "tools/lumavika_wizard/device/RapiCalls.h"

namespace {

const size_t kFileSize = lmv::bench::FullOrSmoke<size_t>(25 * 1024 * 1024, 1024 * 1024);

constexpr double kMiB = 1024.0 * 1024.0;

double SecondsOf(const std::chrono::steady_clock::time_point& start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// User and system CPU time of this process so far, in seconds.
double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// 20 MB/s: 200 000 bytes every 10 ms.
constexpr size_t kThrottlePiece = 200000;
constexpr auto kThrottleDelay = std::chrono::milliseconds(10);

void RunInstallBench(benchmark::State& state, bool throttled) {
  namespace fs = std::filesystem;
  const lmv::testing::TempFolder temp;
  const fs::path root = temp.Path();
  fs::create_directories(root / "device");
  fs::create_directories(root / "program");
  if (!lmv::bench::GiveHandheldRoom(root / "device")) {
    state.SkipWithError("the emulated handheld's control file is not written");
    return;
  }
  lmv::testing::EnvironmentGuard env;
  env.Set("LMV_DEVICE_ROOT", (root / "device").c_str());
  lmv::testing::ProgramEnvironment program;
  program.SetRapiLibrary(RAPI_LIBRARY_PATH);
  program.SetProgramPath((root / "program/lmv_wizard").string());
  program.SetUserConfigFolder((root / "config").string());
  program.UseSettingsFile((root / "settings.ini").string());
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
  if (throttled) {
    catalogue.Throttle(kThrottlePiece, kThrottleDelay);
  }
  const double installedMiB = static_cast<double>(catalogue.TotalBytes()) / kMiB;
  MountPoint storage;
  storage.name = "\\";
  SelectMountPoint(storage);

  // The loopback server copies a body for every answer; its allocator is
  // slow to do so until it has given out memory of that size a few times.
  // Both measurements below find it warmed by one fetch of every file.
  const std::string base = catalogue.DescriptionUrl().substr(0, catalogue.DescriptionUrl().size() - 10);
  for (const CataloguePackage& package : catalogue.Packages()) {
    for (const CatalogueFile& file : package.files) {
      const std::string command = "curl -s -o /dev/null '" + base + "/files/" + file.path + "'";
      if (std::system(command.c_str()) != 0) {
        state.SkipWithError("curl failed");
      }
    }
  }

  for (auto _ : state) {
    const double cpuStart = ProcessCpuSeconds();
    const auto installStart = std::chrono::steady_clock::now();
    WizardDriver driver(catalogue.DescriptionUrl());
    const InstallRun run = driver.Run(operations);
    const double install = SecondsOf(installStart);
    const double installCpu = ProcessCpuSeconds() - cpuStart;
    if (!run.Completed()) {
      state.SkipWithError("the installation did not complete");
      break;
    }

    fs::create_directories(root / "curl");
    fs::create_directories(root / "cp");
    const double serverCpuStart = ProcessCpuSeconds();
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
    const double serverCpu = ProcessCpuSeconds() - serverCpuStart;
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
    state.counters["ratio_to_download"] = install / curl;
    state.counters["cpu_ms_per_MiB"] = 1000.0 * installCpu / installedMiB;
    state.counters["cpu_ms_per_MiB_server"] = 1000.0 * serverCpu / installedMiB;
    state.counters["cpu_ms_per_MiB_installer"] = 1000.0 * (installCpu - serverCpu) / installedMiB;
  }
  rapicall::CeRapiUninit();
}

void BM_InstallOntoHandheld(benchmark::State& state) { RunInstallBench(state, false); }
void BM_InstallOntoHandheldAt20MBps(benchmark::State& state) { RunInstallBench(state, true); }

BENCHMARK(BM_InstallOntoHandheld)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_InstallOntoHandheldAt20MBps)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
