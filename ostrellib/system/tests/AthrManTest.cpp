/*
 * Runs the job pool with real threads and checks growth and reuse, both ways of cancelling,
 * stopping, deletion of an unfinished job, and the order of progress and finished events. Held
 * jobs step until a flag ends them, so a test decides how long a pool thread stays busy. Finished
 * events arrive on the requester's own thread, and the tests poll its lists under a lock. The
 * requester is declared before the manager, so the pool stops while the receiver of its events
 * still exists.
 */
#include "ostrellib/system/AthrMan.h"

#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>


#include "ostrellib/core/AsyncMd5.h"
#include "ostrellib/core/JobFinishedEvent.h"
#include "ostrellib/core/Notifier.h"
#include "ostrellib/system/JobThread.h"
#include "ostrellib/system/tests/ThreadTestHelpers.h"

namespace {

using ostrellib::core::Event;
using ostrellib::core::IJob;
using ostrellib::core::JobFinishedEvent;
using ostrellib::core::JobStartRequest;
using ostrellib::core::ListenerBase;
using ostrellib::core::Notifier;
using ostrellib::system::JobThread;

// A job that steps until released (or cancelled through its flag when it
// may stop itself).
class HeldJob : public IJob {
public:
  HeldJob(uint32_t type, bool selfCancelling) : type_(type), selfCancelling_(selfCancelling) {}
  bool Step() override {
    ++steps;
    // Paces the steps, so a held job does not keep a core busy while the test waits.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return !release.load() && !cancelled_.load();
  }
  bool Cancel() override {
    // Refusing makes the manager fall back to the stop message.
    if (!selfCancelling_) return false;
    // Only sets a flag; the job ends when a step next reads it and returns false.
    cancelled_ = true;
    return true;
  }
  bool IsCancelled() override { return cancelled_.load(); }
  uint32_t GetJobType() override { return type_; }

  // Atomic because the test thread uses these while a pool thread is stepping the job.
  std::atomic<bool> release{false};
  std::atomic<int> steps{0};

private:
  uint32_t type_;
  bool selfCancelling_;
  std::atomic<bool> cancelled_{false};
};

// The requester: its own thread, where finished events arrive.
class Requester : public ListenerBase {
public:
  Requester() {
    // The thread must be running before a job can end: without a queue it would refuse the
    // finished event.
    EXPECT_TRUE(thread.CreateThread());
    done.AddListener(this, &Requester::OnFinished);
  }
  // Stops the thread before the members go, since it may still be adding to the lists under the
  // lock.
  ~Requester() override { thread.HardStop(); }

  // The caller owns the request until StartJob returns true.
  JobStartRequest* Request(IJob* job) {
    auto* request = new JobStartRequest;
    request->job = job;
    request->doneNotifier = &done;
    return request;
  }
  void OnFinished(JobFinishedEvent* event) {
    std::lock_guard<std::mutex> guard(lock);
    // Records the pointer and does not delete the job, because several tests keep their jobs on
    // the stack.
    finished.push_back(event->job);
    journal.push_back("finished");
  }
  bool HasFinished(IJob* job) {
    std::lock_guard<std::mutex> guard(lock);
    return std::find(finished.begin(), finished.end(), job) != finished.end();
  }

  Athr thread;
  // Declared after the thread whose address it takes, so it is also destroyed before it.
  Notifier done{&thread};
  std::mutex lock;
  std::vector<IJob*> finished;
  std::vector<std::string> journal;
};

TEST(AthrMan, PoolGrowsFromOneToTwoAndReusesIdleThreads) {
  Requester requester;
  AthrMan manager;
  EXPECT_EQ(AthrMan::Instance(), &manager);
  HeldJob first(0, false), second(0, false), third(0, false);

  ASSERT_TRUE(manager.StartJob(requester.Request(&first)));
  EXPECT_EQ(manager.ThreadCount(), 1u);
  // The first job is still held, so no thread is idle and the pool has to grow.
  ASSERT_TRUE(manager.StartJob(requester.Request(&second)));
  EXPECT_EQ(manager.ThreadCount(), 2u);

  first.release = true;
  second.release = true;
  // A thread turns idle before it posts the finished event, so after both events the two threads
  // are free for the third job.
  ASSERT_TRUE(lmvtest::WaitUntil([&] { return requester.HasFinished(&first) && requester.HasFinished(&second); }));

  ASSERT_TRUE(manager.StartJob(requester.Request(&third)));
  EXPECT_EQ(manager.ThreadCount(), 2u);
  // The pool offers a job to its threads in order, so the third one lands on index 0. The cast
  // holds because StartJob adds only JobThread objects.
  auto* firstThread = static_cast<JobThread*>(manager.ThreadAt(0));
  ASSERT_TRUE(lmvtest::WaitUntil([&] { return third.steps.load() > 0 || requester.HasFinished(&third); }));
  EXPECT_TRUE(firstThread->CurrentJob() == &third || requester.HasFinished(&third));
  third.release = true;
  ASSERT_TRUE(lmvtest::WaitUntil([&] { return requester.HasFinished(&third); }));
  // The job that ended is no longer cancellable.
  EXPECT_FALSE(manager.CancelJob(&third, 0));
}

TEST(AthrMan, CancelByFlagAndByStopMessageWithTypeMask) {
  Requester requester;
  AthrMan manager;
  HeldJob byFlag(0x400, true);
  HeldJob byMessage(0x4000, false);
  ASSERT_TRUE(manager.StartJob(requester.Request(&byFlag)));
  ASSERT_TRUE(manager.StartJob(requester.Request(&byMessage)));
  // Waits for real steps: while a start message is still queued, CancelJob would not find the job
  // and would return false.
  ASSERT_TRUE(lmvtest::WaitUntil([&] { return byFlag.steps.load() > 0 && byMessage.steps.load() > 0; }));

  EXPECT_FALSE(manager.CancelJob(nullptr, 0));
  // 0x4000 & 0x400 is 0, so the job is passed over and gets no stop message.
  EXPECT_FALSE(manager.CancelJob(&byMessage, 0x400));  // other kind: untouched
  EXPECT_TRUE(manager.CancelJob(&byFlag, 0x400));
  ASSERT_TRUE(lmvtest::WaitUntil([&] { return requester.HasFinished(&byFlag); }));
  EXPECT_TRUE(byFlag.IsCancelled());
  EXPECT_FALSE(requester.HasFinished(&byMessage));

  EXPECT_TRUE(manager.CancelJob(&byMessage, 0));  // Cancel refuses: 0x402 ends it
  ASSERT_TRUE(lmvtest::WaitUntil([&] { return requester.HasFinished(&byMessage); }));
  // The job was never released, so it was the stop message that ended it.
  EXPECT_FALSE(byMessage.release.load());
}

TEST(AthrMan, StopAllOfIdleThreadsIsQuick) {
  Requester requester;
  AthrMan manager;
  HeldJob a(0, false), b(0, false);
  ASSERT_TRUE(manager.StartJob(requester.Request(&a)));
  ASSERT_TRUE(manager.StartJob(requester.Request(&b)));
  a.release = true;
  b.release = true;
  ASSERT_TRUE(lmvtest::WaitUntil([&] { return requester.HasFinished(&a) && requester.HasFinished(&b); }));
  const auto begin = std::chrono::steady_clock::now();
  manager.StopAll();
  const auto elapsed = std::chrono::steady_clock::now() - begin;
  EXPECT_EQ(manager.ThreadCount(), 0u);
  // About one 50 ms poll; the bound leaves room for slow machines.
  EXPECT_LT(elapsed, std::chrono::milliseconds(1000));
  // StopAll sleeps 50 ms before it first checks the threads, hence the lower bound.
  EXPECT_GE(elapsed, std::chrono::milliseconds(50));
}

TEST(AthrMan, RunningJobIsDeletedOnceWhenThePoolStops) {
  // Static because a local struct cannot use the function's automatic variables.
  static std::atomic<int> live{0};
  struct Endless : IJob {
    Endless() { ++live; }
    ~Endless() override { --live; }
    bool Step() override { return true; }
  };
  Requester requester;
  {
    // The inner scope ends the manager, and with it the pool, before the count is read.
    AthrMan manager;
    ASSERT_TRUE(manager.StartJob(requester.Request(new Endless)));
    // Once the state is kRunning, the job source holds the job, so its destructor is what this
    // test checks. Stopping earlier could leave the request still queued.
    ASSERT_TRUE(lmvtest::WaitUntil([&] {
      return static_cast<JobThread*>(manager.ThreadAt(0))->JobState() == JobThread::kRunning;
    }));
  }
  // The job never ended, so the job thread still owned it and deleted it.
  EXPECT_EQ(live.load(), 0);
}

class Md5Requester : public Requester {
public:
  void OnProgress(ostrellib::core::ProgressMonitorEvent* event) {
    std::lock_guard<std::mutex> guard(lock);
    // Goes into the same journal as the finished entry, so the order of entries is the order of
    // arrival.
    journal.push_back("progress");
    lastProgress = event->bytesDone;
  }
  uint64_t lastProgress = 0;
};

TEST(AthrMan, ProgressOfAJobArrivesBeforeItsFinishedEvent) {
  namespace fs = std::filesystem;
  // The clock value keeps separate runs from sharing a file.
  const fs::path path = fs::temp_directory_path() / ("lmv_progress_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + ".bin");
  {
    // The scope closes the stream, so the whole file is written before the job opens it.
    std::ofstream out(path, std::ios::binary);
    std::string chunk(1 << 20, 'x');
    // 48 chunks of 1048576 bytes make 50331648 bytes, the same number as 48u << 20 below.
    for (int i = 0; i < 48; ++i) out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
  }
  Md5Requester requester;
  AthrMan manager;
  auto* job = new ostrellib::core::AsyncMd5(&requester.thread, path.string().c_str());
  job->Progress().AddListener(&requester, &Md5Requester::OnProgress);
  ASSERT_TRUE(manager.StartJob(requester.Request(job)));
  ASSERT_TRUE(lmvtest::WaitUntil([&] { return requester.HasFinished(job); }, 60000));
  {
    std::lock_guard<std::mutex> guard(requester.lock);
    // With exactly one finished entry, two or more entries mean that at least one progress event
    // came in. Finished being last shows that no progress entry followed it.
    ASSERT_GE(requester.journal.size(), 2u);
    EXPECT_EQ(requester.journal.back(), "finished");
    EXPECT_EQ(std::count(requester.journal.begin(), requester.journal.end(), "finished"), 1);
  }
  EXPECT_EQ(job->Error(), 0u);
  EXPECT_EQ(job->BytesDone(), 48u << 20);
  delete job;  // the requester owns the job after its finished event
  fs::remove(path);
}

} // namespace
