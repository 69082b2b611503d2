// Copying a 256 MiB file onto the emulated handheld through CopyToDevice
// (64 KiB blocks read from the PC file and written through librapi.so)
// against `dd bs=64K`, which moves the same blocks through a buffer as the
// device copy does, and `cp`, which copies inside the kernel
// (copy_file_range) and so does less work; in alternating rounds in one
// process. Goal: CopyToDevice reaches at least 80% of dd's speed
// (speed_vs_dd >= 0.8). Run: build/bench/device_bench (folders below $TMPDIR
// or /tmp).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/AlternatingRounds.h"
#include "bench/BenchMode.h"
#include "bench/HandheldRoom.h"
#include "tests/support/EnvironmentGuard.h"
#include "tests/support/ProgramEnvironment.h"
#include "tests/support/TempFolder.h"
#include "tools/lumavika_wizard/device/RapiBinding.h"
#include "tools/lumavika_wizard/device/RapiConnector.h"

namespace {

namespace fs = std::filesystem;

// A smoke run copies 4 MiB.
size_t FileSize() { return lmv::bench::FullOrSmoke(size_t{256} << 20, size_t{4} << 20); }

struct BenchFolders {
  BenchFolders() : root(temp.Path()) {
    source = root + "/source.bin";
    device = root + "/device";
    fs::create_directories(device);
    std::vector<char> block(1 << 20);
    uint32_t x = 88172645u;
    std::ofstream out(source, std::ios::binary);
    for (size_t written = 0; written < FileSize(); written += block.size()) {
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

void BM_DeviceCopy(benchmark::State& state) {
  BenchFolders folders;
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
  const std::u16string sourcePath = Astring(folders.source.c_str()).WStr();
  fs::create_directories(folders.root + "/pc/Lumavika/maps");
  const std::string pcTarget = folders.root + "/pc/Lumavika/maps/big.bin";
  const std::string dd = "dd if='" + folders.source + "' of='" + pcTarget + "' bs=64K status=none";
  const std::string cp = "cp -f '" + folders.source + "' '" + pcTarget + "'";

  // Every copy makes a new file (a file being replaced may still be written
  // back, which its truncation would wait for).
  const auto removeTargets = [&] {
    fs::remove(folders.device + "/Lumavika/maps/big.bin");
    fs::remove(pcTarget);
    return true;
  };
  lmv::bench::AlternatingRounds rounds;
  rounds.Add(
      "copy_to_device",
      [&] {
        return connector.CopyToDevice(sourcePath, u"\\Lumavika\\maps\\big.bin", nullptr, nullptr) ==
               kCopyToDeviceCopied;
      },
      removeTargets);
  rounds.Add(
      "dd_64K", [&] { return std::system(dd.c_str()) == 0 && fs::file_size(pcTarget) == FileSize(); }, removeTargets);
  rounds.Add(
      "cp", [&] { return std::system(cp.c_str()) == 0 && fs::file_size(pcTarget) == FileSize(); }, removeTargets);
  for (auto _ : state) {
    if (!rounds.Run(state, lmv::bench::Rounds(5))) {
      return;
    }
    state.SetIterationTime(rounds.Median("copy_to_device"));
  }
  rounds.Report(state, "BM_DeviceCopy");
  state.counters["speed_vs_dd"] = rounds.Median("dd_64K") / rounds.Median("copy_to_device");
  state.counters["speed_vs_cp"] = rounds.Median("cp") / rounds.Median("copy_to_device");
  state.SetBytesProcessed(static_cast<int64_t>(FileSize()));
}
BENCHMARK(BM_DeviceCopy)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
