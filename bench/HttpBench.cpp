// Downloads from the loopback server (the body is made on the fly), in
// alternating rounds in one process: through the download manager with the
// libcurl transport, which writes the body to its file and computes its MD5
// on the way; with `curl -o FILE && md5sum FILE`, the same work (download,
// then digest); and, as further rows, with plain `curl -o` (no digest) and
// with curl piped through tee into the file and into md5sum. Goal: the
// manager is at least as fast as curl + md5sum (speed_vs_curl_md5sum >= 1).
// peak_rss_MiB is this process's peak resident memory during the manager's
// downloads (the peak is reset before each), which must be the same for a
// 64 MiB and a 1 GiB file.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bench/AlternatingRounds.h"
#include "bench/BenchMode.h"
#include "ostrellib/core/Notifier.h"
#include "ostrellib/network/http/HttpDownloadManager.h"
#include "ostrellib/network/http/HttpEvents.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempFolder.h"
#include "tools/lumavika_wizard/transport/HttpFactoryWizard.h"

namespace {

using ostrellib::network::http::HttpDownloadManager;
using ostrellib::network::http::HttpEvent;
namespace fs = std::filesystem;

// A body of `size` bytes made on the fly, served on the loopback server.
std::string GeneratedUrl(uint64_t size) {
  static lmv::testing::LoopbackServer server;
  const std::string path = "/generated/" + std::to_string(size);
  server.Serve(path, {.patternSize = size});
  return server.Url(path);
}

fs::path TargetPath() {
  static const lmv::testing::TempFolder folder;
  return folder / "lmv_http_bench.bin";
}

// Starts the count of the peak resident set anew from the present one.
void ResetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The peak resident set of this process, in MiB.
double PeakResidentMiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) {
      return std::stod(line.substr(6)) / 1024.0;
    }
  }
  return 0;
}

struct EndWaiter : ostrellib::core::ListenerBase {
  void OnEnd(HttpEvent* event) {
    std::lock_guard<std::mutex> guard(lock);
    status = event->status;
    ended = true;
    done.notify_all();
  }
  std::mutex lock;
  std::condition_variable done;
  bool ended = false;
  int32_t status = 0;
};

// The download manager with the wizard's transport, one download at a time.
class ManagerDownload {
public:
  ManagerDownload() : manager_(HttpDownloadManager::Create()) {
    manager_->SetFactory(std::make_unique<HttpFactoryWizard>());
    manager_->finishedNotifier.AddListener(&waiter_, &EndWaiter::OnEnd);
  }

  bool Run(const std::string& url, const std::string& target) {
    {
      std::lock_guard<std::mutex> guard(waiter_.lock);
      waiter_.ended = false;
    }
    auto request = manager_->CreateRequest();
    request->SetUrl(url.c_str());
    request->SetTargetFile(target.c_str());
    manager_->AddTask(std::move(request));
    std::unique_lock<std::mutex> guard(waiter_.lock);
    waiter_.done.wait(guard, [&] { return waiter_.ended; });
    return waiter_.status == 200;
  }

private:
  std::shared_ptr<HttpDownloadManager> manager_;
  EndWaiter waiter_;
};

void BM_Download(benchmark::State& state) {
  const uint64_t size = static_cast<uint64_t>(state.range(0)) << 20;
  const std::string url = GeneratedUrl(size);
  const std::string target = TargetPath().string();
  const auto fetched = [&] { return fs::file_size(target) == size; };
  // Every contender writes a new file, as the manager does.
  const auto removeTarget = [&] {
    fs::remove(target);
    return true;
  };
  const auto shell = [&](const std::string& command) {
    return [command, fetched] { return std::system(command.c_str()) == 0 && fetched(); };
  };
  ManagerDownload manager;
  double peakMiB = 0;
  lmv::bench::AlternatingRounds rounds;
  rounds.Add(
      "manager",
      [&] {
        const bool done = manager.Run(url, target) && fetched();
        peakMiB = std::max(peakMiB, PeakResidentMiB());
        return done;
      },
      [&] {
        removeTarget();
        ResetPeakResident();
        return true;
      });
  const std::string file = "'" + target + "'";
  rounds.Add("curl_md5sum", shell("curl -s -f -o " + file + " '" + url + "' && md5sum " + file + " > /dev/null"),
             removeTarget);
  rounds.Add("curl", shell("curl -s -f -o " + file + " '" + url + "'"), removeTarget);
  rounds.Add("curl_tee_md5sum", shell("curl -s -f '" + url + "' | tee " + file + " | md5sum > /dev/null"),
             removeTarget);
  for (auto _ : state) {
    if (!rounds.Run(state, lmv::bench::Rounds(5))) {
      break;
    }
    state.SetIterationTime(rounds.Median("manager"));
  }
  fs::remove(target);
  if (state.error_occurred()) {
    return;
  }
  rounds.Report(state, "BM_Download/" + std::to_string(state.range(0)));
  state.SetBytesProcessed(static_cast<int64_t>(size));
  state.counters["speed_vs_curl_md5sum"] = rounds.Median("curl_md5sum") / rounds.Median("manager");
  state.counters["speed_vs_curl"] = rounds.Median("curl") / rounds.Median("manager");
  state.counters["speed_vs_curl_tee_md5sum"] = rounds.Median("curl_tee_md5sum") / rounds.Median("manager");
  state.counters["peak_rss_MiB"] = peakMiB;
}

// 64 MiB and 1 GiB (the smallest alone in a smoke run): the peak memory of
// both must be the same.
BENCHMARK(BM_Download)->ArgsProduct({lmv::bench::Sizes({64, 1024})})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
