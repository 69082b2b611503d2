// Copying a 256 MiB file onto the emulated handheld through CopyToDevice
// (64 KiB blocks through librapi.so) against `cp` of the same file into the
// same kind of folder. Goal: CopyToDevice reaches at least 60% of cp's
// throughput. Run: build/bench/device_bench (folders below $TMPDIR or /tmp).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchMode.h"
#include "bench/HandheldRoom.h"
#include "tests/support/EnvironmentGuard.h"
#include "tests/support/ProgramEnvironment.h"
#include "tests/support/TempFolder.h"
#include "tools/lumavika_wizard/device/RapiBinding.h"
#include "tools/lumavika_wizard/device/RapiConnector.h"

namespace {

namespace fs = std::filesystem;

const size_t kFileSize = lmv::bench::FullOrSmoke(size_t{256} << 20, size_t{4} << 20);

struct BenchFolders {
  BenchFolders() : root(temp.Path()) {
    source = root + "/source.bin";
    device = root + "/device";
    fs::create_directories(device);
    std::vector<char> block(1 << 20);
    uint32_t x = 88172645u;
    std::ofstream out(source, std::ios::binary);
    for (size_t written = 0; written < kFileSize; written += block.size()) {
      for (char& c : block) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
      }
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    out.close();
    // The fresh file's write-back must not slow down whichever copy runs first.
    if (std::system("sync") != 0) {
      std::fprintf(stderr, "sync failed\n");
    }
  }
  // Removed with everything in it, what the handheld made read-only too.
  lmv::testing::TempFolder temp;
  std::string root, source, device;
};

BenchFolders& Folders() {
  static BenchFolders folders;
  return folders;
}

void BM_CopyToDevice(benchmark::State& state) {
  BenchFolders& folders = Folders();
  if (!lmv::bench::GiveHandheldRoom(folders.device)) {
    state.SkipWithError("the emulated handheld's control file is not written");
    return;
  }
  lmv::testing::EnvironmentGuard env;
  env.Set("LMV_DEVICE_ROOT", folders.device.c_str());
  lmv::testing::ProgramEnvironment program;
  if (std::getenv("LMV_RAPI_LIBRARY") == nullptr) {
    program.SetRapiLibrary(RAPI_LIBRARY_PATH);
  }
  LoadRapi();
  RapiConnector connector;
  if (!connector.Connect()) {
    state.SkipWithError("the emulated handheld does not connect");
    return;
  }
  Astring source(folders.source.c_str());
  const std::u16string sourcePath = source.WStr();
  for (auto _ : state) {
    if (connector.CopyToDevice(sourcePath, u"\\Lumavika\\maps\\big.bin", nullptr, nullptr) != kCopyToDeviceCopied) {
      state.SkipWithError("copy failed");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFileSize));
}
BENCHMARK(BM_CopyToDevice)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(lmv::bench::MinSeconds(2.0));

void BM_Cp(benchmark::State& state) {
  BenchFolders& folders = Folders();
  fs::create_directories(folders.root + "/cp/Lumavika/maps");
  const std::string command = "cp -f '" + folders.source + "' '" + folders.root + "/cp/Lumavika/maps/big.bin'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("cp failed");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFileSize));
}
BENCHMARK(BM_Cp)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(lmv::bench::MinSeconds(2.0));

} // namespace
