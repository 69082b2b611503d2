// Downloads from the loopback server (the body is made on the fly): through
// the download manager with the libcurl transport (which also computes the
// body's MD5), with the curl command-line program, and with curl piped
// through tee into a file and into md5sum (the same work as the manager's),
// in the same run. Reports throughput, and the process's peak resident
// memory after each download, which must not grow with the size of the file.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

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

void BM_DownloadManager(benchmark::State& state) {
  const uint64_t size = static_cast<uint64_t>(state.range(0)) << 20;
  const std::string url = GeneratedUrl(size);
  const std::string target = TargetPath().string();
  std::shared_ptr<HttpDownloadManager> manager = HttpDownloadManager::Create();
  manager->SetFactory(std::make_unique<HttpFactoryWizard>());
  EndWaiter waiter;
  manager->finishedNotifier.AddListener(&waiter, &EndWaiter::OnEnd);
  for (auto _ : state) {
    {
      std::lock_guard<std::mutex> guard(waiter.lock);
      waiter.ended = false;
    }
    auto request = manager->CreateRequest();
    request->SetUrl(url.c_str());
    request->SetTargetFile(target.c_str());
    manager->AddTask(std::move(request));
    std::unique_lock<std::mutex> guard(waiter.lock);
    waiter.done.wait(guard, [&] { return waiter.ended; });
    if (waiter.status != 200 || fs::file_size(target) != size) {
      state.SkipWithError("download failed");
    }
  }
  fs::remove(target);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
  state.counters["peak_rss_MiB"] = PeakResidentMiB();
}

// A shell command line that downloads the body into the target file.
void RunShellDownload(benchmark::State& state, const char* what,
                      const std::function<std::string(const std::string& url, const std::string& target)>& line) {
  const uint64_t size = static_cast<uint64_t>(state.range(0)) << 20;
  const std::string target = TargetPath().string();
  const std::string command = line(GeneratedUrl(size), target);
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0 || fs::file_size(target) != size) {
      state.SkipWithError(what);
    }
  }
  fs::remove(target);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void BM_CurlCommandLine(benchmark::State& state) {
  RunShellDownload(state, "curl failed", [](const std::string& url, const std::string& target) {
    return "curl -s -f -o '" + target + "' '" + url + "'";
  });
}

// The download written to a file and hashed on the way, as the manager does.
void BM_CurlTeeMd5sum(benchmark::State& state) {
  RunShellDownload(state, "curl | tee | md5sum failed", [](const std::string& url, const std::string& target) {
    return "curl -s '" + url + "' | tee '" + target + "' | md5sum > /dev/null";
  });
}

// 64 MiB first, then 1 GiB: the peak memory after both must be the same.
BENCHMARK(BM_DownloadManager)->ArgsProduct({lmv::bench::Sizes({64, 1024})})->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlCommandLine)->ArgsProduct({lmv::bench::Sizes({64, 1024})})->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlTeeMd5sum)->ArgsProduct({lmv::bench::Sizes({64, 1024})})->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
