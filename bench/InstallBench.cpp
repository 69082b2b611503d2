// Installing a 200 MiB package set (four packages of two 25 MiB files) onto
// the emulated handheld from the loopback server, end to end: synchronisation,
// download with each file's MD5, the copies to the handheld and the database
// copies. In alternating rounds in one process it is compared with the same
// files fetched by the curl command-line program, digested by md5sum (the
// installer checks every file's MD5) and copied by cp, one file after the
// other (curl_md5sum_cp); curl and cp alone are a further row. Goal: the
// installation takes at most 1.2 times curl_md5sum_cp (ratio).
//
// The second benchmark sends the files at about 20 MB/s, as a real line
// would; there the download is nearly all of the time, and the installation
// is compared with curl's download alone. Goal: at most 1.05 times
// (ratio_to_download).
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
#include <string>
#include <vector>

#include "bench/AlternatingRounds.h"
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

namespace fs = std::filesystem;

constexpr double kMiB = 1024.0 * 1024.0;

// 25 MiB, 1 MiB in a smoke run.
size_t FileSize() { return lmv::bench::FullOrSmoke(size_t{25} << 20, size_t{1} << 20); }

// User and system CPU time of this process so far, in seconds.
double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Removes everything in `folder` but `keep`, also what the handheld made
// read-only.
void EmptyFolder(const fs::path& folder, const std::string& keep = "") {
  if (!fs::exists(folder)) {
    return;
  }
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_symlink()) {
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
    }
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename() != keep) {
      fs::remove_all(entry.path());
    }
  }
}

// 20 MB/s: 200 000 bytes every 10 ms.
constexpr size_t kThrottlePiece = 200000;
constexpr auto kThrottleDelay = std::chrono::milliseconds(10);

void RunInstallBench(benchmark::State& state, bool throttled) {
  const lmv::testing::TempFolder temp;
  const fs::path root = temp.Path();
  const fs::path device = root / "device";
  fs::create_directories(device);
  fs::create_directories(root / "program");
  if (!lmv::bench::GiveHandheldRoom(device)) {
    state.SkipWithError("the emulated handheld's control file is not written");
    return;
  }
  lmv::testing::EnvironmentGuard env;
  env.Set("LMV_DEVICE_ROOT", device.c_str());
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
                         PatternBytes(FileSize(), static_cast<uint32_t>(p * 2 + f + 1)), ""};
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

  // One shell command line: for every file, `perFile(url, downloaded, copy)`.
  const std::string base = catalogue.DescriptionUrl().substr(0, catalogue.DescriptionUrl().size() - 10);
  const fs::path pc = root / "pc";
  const fs::path copies = root / "copies";
  const auto everyFile = [&](const auto& perFile) {
    std::string line = "true";
    for (const CataloguePackage& package : catalogue.Packages()) {
      for (const CatalogueFile& file : package.files) {
        line += " && " + perFile("'" + base + "/files/" + file.path + "'", "'" + (pc / file.path).string() + "'",
                                 "'" + (copies / file.path).string() + "'");
      }
    }
    return line;
  };
  const std::string curlMd5sumCp = everyFile([](const std::string& url, const std::string& file,
                                                const std::string& copy) {
    return "curl -s -f -o " + file + " " + url + " && md5sum " + file + " > /dev/null && cp " + file + " " + copy;
  });
  const std::string curlCp = everyFile([](const std::string& url, const std::string& file, const std::string& copy) {
    return "curl -s -f -o " + file + " " + url + " && cp " + file + " " + copy;
  });
  const std::string curl = everyFile([](const std::string& url, const std::string& file, const std::string&) {
    return "curl -s -f -o " + file + " " + url;
  });

  // The loopback server copies a body for every answer; its allocator is
  // slow to do so until it has given out memory of that size a few times.
  // Every measurement below finds it warmed by one fetch of every file.
  fs::create_directories(pc);
  if (std::system(curl.c_str()) != 0) {
    state.SkipWithError("curl failed");
    return;
  }

  // Each round starts from an empty handheld and empty PC folders.
  const auto emptyTargets = [&] {
    EmptyFolder(device, ".emulator.ini");
    EmptyFolder(root / "program/inst_data");
    EmptyFolder(root / "config");
    EmptyFolder(pc);
    EmptyFolder(copies);
    fs::create_directories(copies);
    return true;
  };
  std::vector<double> installCpu;
  std::vector<double> serverCpu;
  const auto shell = [](const std::string& command) { return [command] { return std::system(command.c_str()) == 0; }; };
  lmv::bench::AlternatingRounds rounds;
  rounds.Add(
      "install",
      [&] {
        const double cpuStart = ProcessCpuSeconds();
        const InstallRun run = WizardDriver(catalogue.DescriptionUrl()).Run(operations);
        installCpu.push_back(ProcessCpuSeconds() - cpuStart);
        rapicall::CeRapiUninit();
        return run.Completed();
      },
      emptyTargets);
  rounds.Add(
      "curl",
      [&] {
        const double cpuStart = ProcessCpuSeconds();
        const bool done = std::system(curl.c_str()) == 0;
        serverCpu.push_back(ProcessCpuSeconds() - cpuStart);
        return done;
      },
      emptyTargets);
  if (!throttled) {
    rounds.Add("curl_md5sum_cp", shell(curlMd5sumCp), emptyTargets);
    rounds.Add("curl_cp", shell(curlCp), emptyTargets);
  }
  for (auto _ : state) {
    if (!rounds.Run(state, lmv::bench::Rounds(3))) {
      break;
    }
    state.SetIterationTime(rounds.Median("install"));
  }
  emptyTargets();
  if (state.error_occurred()) {
    return;
  }
  rounds.Report(state, throttled ? "BM_InstallOntoHandheldAt20MBps" : "BM_InstallOntoHandheld");
  const double install = rounds.Median("install");
  state.counters["ratio_to_download"] = install / rounds.Median("curl");
  if (!throttled) {
    state.counters["ratio"] = install / rounds.Median("curl_md5sum_cp");
    state.counters["ratio_to_curl_cp"] = install / rounds.Median("curl_cp");
  }
  const double cpu = lmv::bench::Median(installCpu);
  const double server = lmv::bench::Median(serverCpu);
  state.counters["cpu_ms_per_MiB"] = 1000.0 * cpu / installedMiB;
  state.counters["cpu_ms_per_MiB_server"] = 1000.0 * server / installedMiB;
  state.counters["cpu_ms_per_MiB_installer"] = 1000.0 * (cpu - server) / installedMiB;
}

void BM_InstallOntoHandheld(benchmark::State& state) { RunInstallBench(state, false); }
void BM_InstallOntoHandheldAt20MBps(benchmark::State& state) { RunInstallBench(state, true); }

BENCHMARK(BM_InstallOntoHandheld)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_InstallOntoHandheldAt20MBps)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
