// (1) Events posted from one library thread to another: messages per second.
// (2) The MD5 checksum job over a 256 MiB file against md5sum on the same file.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "bench/BenchMode.h"
#include "ostrellib/core/AsyncMd5.h"
#include "ostrellib/core/JobFinishedEvent.h"
#include "ostrellib/core/Notifier.h"
#include "ostrellib/system/Athr.h"
#include "ostrellib/system/AthrMan.h"
#include "tests/support/TempFolder.h"

namespace {

using ostrellib::core::Event;
using ostrellib::core::ListenerBase;
using ostrellib::core::Notifier;

// Counts the events the consumer thread handles and wakes the benchmark when a batch is complete.
// Both counts run on over all rounds and are never reset, so a round waits for a running total,
// not for 5000.
struct Counter : ListenerBase {
  void OnEvent(Event*) {
    // fetch_add returns the count before this event, so adding 1 gives this event its own number.
    // Only the event that completes the batch matches: in the second round that is number 10000.
    if (received.fetch_add(1, std::memory_order_acq_rel) + 1 == expected.load(std::memory_order_acquire)) {
      // The count changes outside the lock. Without taking the lock here, the notification could
      // fall between the waiter's check and its sleep, and the benchmark would wait forever.
      std::lock_guard<std::mutex> guard(lock);
      done.notify_all();
    }
  }
  std::atomic<int64_t> received{0};
  std::atomic<int64_t> expected{0};
  std::mutex lock;
  std::condition_variable done;
};

// One producer thread posts a batch of events to one consumer thread; the
// batch stays below the queue's 10,000 entries.
void BM_PostEventsBetweenThreads(benchmark::State& state) {
  constexpr int kBatch = 5000;
  Athr producer, consumer;
  producer.CreateThread();
  consumer.CreateThread();
  Counter counter;
  Notifier notifier(&consumer);
  notifier.AddListener(&counter, &Counter::OnEvent);
  int64_t total = 0;
  for (auto _ : state) {
    total += kBatch;
    // Set before the producer is told to post: if the events were counted first, none might equal
    // the new total and nobody would be woken.
    counter.expected = total;
    // The notifier is captured by reference. That holds because the loop waits for the whole batch
    // before it goes on or leaves the function.
    producer.PostAsyncCall([&notifier] {
      for (int i = 0; i < kBatch; ++i) notifier.Post(std::make_unique<Event>());
    });
    std::unique_lock<std::mutex> guard(counter.lock);
    counter.done.wait(guard, [&] { return counter.received.load() >= total; });
  }
  state.SetItemsProcessed(total);
  state.counters["messages_per_s"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
  // Both threads stop before the function returns, because the notifier and the counter are
  // declared after them and so are destroyed first.
  producer.HardStop();
  consumer.HardStop();
}
// The work runs on two other threads, so wall time is measured; the calling thread's CPU time
// would mostly miss it.
BENCHMARK(BM_PostEventsBetweenThreads)->UseRealTime()->Unit(benchmark::kMillisecond);

// 256 MiB; a smoke run hashes 8 MiB.
const int kFileMiB = lmv::bench::FullOrSmoke(256, 8);

// Writes the input file and returns its path. The folder is static, so it outlives this call, and
// the stream is closed on return, before anyone reads the file.
std::filesystem::path MakeBigFile() {
  static const lmv::testing::TempFolder folder;
  const std::filesystem::path path = folder / "lmv_md5_bench_256mib.bin";
  std::ofstream out(path, std::ios::binary);
  std::vector<uint64_t> block(1 << 17);  // 1 MiB
  uint64_t x = 0x9E3779B97F4A7C15ull;
  for (int mib = 0; mib < kFileMiB; ++mib) {
    for (uint64_t& word : block) {
      // A xorshift generator with a fixed start value: the file has the same bytes in every run.
      // Its state carries on from block to block, so the blocks differ from each other.
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      word = x;
    }
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
  }
  return path;
}

// Lets the benchmark sleep until the job's finish event arrives. The flag is read and written
// under the lock, and each round makes a new waiter, so it starts out false.
struct JobWaiter : ListenerBase {
  void OnFinished(ostrellib::core::JobFinishedEvent*) {
    std::lock_guard<std::mutex> guard(lock);
    finished = true;
    done.notify_all();
  }
  std::mutex lock;
  std::condition_variable done;
  bool finished = false;
};

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Each round hashes the same file twice, first with the job and then with md5sum, and adds up the
// two times separately. The digests compared at the end are those of the last round.
void BM_Md5JobVersusMd5sum(benchmark::State& state) {
  const auto path = MakeBigFile();
  const double mib = kFileMiB;
  Athr requester;
  requester.CreateThread();
  AthrMan manager;
  double jobSeconds = 0, md5sumSeconds = 0;
  std::string jobDigest, md5sumDigest;
  for (auto _ : state) {
    JobWaiter waiter;
    Notifier done(&requester);
    done.AddListener(&waiter, &JobWaiter::OnFinished);
    ostrellib::core::AsyncMd5 job(&requester, path.string().c_str());
    auto* request = new ostrellib::core::JobStartRequest{&job, &done, 0, 0};
    const auto begin = std::chrono::steady_clock::now();
    // The request is deleted here only when StartJob refuses it.
    if (!manager.StartJob(request)) {
      delete request;
      state.SkipWithError("StartJob failed");
      break;
    }
    {
      std::unique_lock<std::mutex> guard(waiter.lock);
      waiter.done.wait(guard, [&] { return waiter.finished; });
    }
    // The job's time runs from before StartJob until this thread has woken up, so it includes the
    // delivery of the finish event.
    jobSeconds += Seconds(std::chrono::steady_clock::now() - begin);
    jobDigest = job.HexDigest();

    const auto md5sumBegin = std::chrono::steady_clock::now();
    FILE* pipe = popen(("md5sum '" + path.string() + "'").c_str(), "r");
    char line[128] = {};
    // md5sum prints the 32 hex digits first and the file name after them, so a line cut off by the
    // buffer still holds the whole digest.
    if (pipe && fgets(line, sizeof line, pipe)) md5sumDigest.assign(line, 32);
    if (pipe) pclose(pipe);
    // pclose waits for the command to end, so this time includes starting the shell and md5sum.
    md5sumSeconds += Seconds(std::chrono::steady_clock::now() - md5sumBegin);
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["job_MiB_per_s"] = mib * runs / jobSeconds;
  state.counters["md5sum_MiB_per_s"] = mib * runs / md5sumSeconds;
  // Above 1 the job is faster: 3.0 s for md5sum against 2.4 s for the job gives 1.25.
  state.counters["job_vs_md5sum"] = md5sumSeconds / jobSeconds;
  state.counters["digests_match"] = jobDigest == md5sumDigest ? 1 : 0;
  if (jobDigest != md5sumDigest) {
    state.SkipWithError("the job's digest is not md5sum's");
  }
  manager.StopAll();
  requester.HardStop();
  std::filesystem::remove(path);
}
BENCHMARK(BM_Md5JobVersusMd5sum)->Iterations(lmv::bench::Rounds(3))->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
