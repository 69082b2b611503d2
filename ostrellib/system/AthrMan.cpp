/*
 * Hands each job to an idle thread of the pool and adds a thread when none is idle. The hand-over
 * is a posted message that carries the request's address; the job state kept in each thread, set
 * here before the post and later by the job's loop source, shows which threads are free.
 * Cancelling finds a running job through the same state. Stopping posts quit to the whole pool
 * before it waits, so the threads wind down side by side. The thread lists have no lock, so calls
 * must not overlap.
 */
#include "ostrellib/system/AthrMan.h"

#include <atomic>
#include <new>

#include "ostrellib/debug/Log.h"
#include "ostrellib/system/JobSources.h"
#include "ostrellib/system/JobThread.h"
#include "platform/system/Tick.h"

LMV_DEFINE_LOG_MODULE(g_logAthrMan, "AthrMan");

using ostrellib::core::IJob;
using ostrellib::core::JobStartRequest;
using ostrellib::debug::kError;
using ostrellib::system::JobThread;

namespace {

std::atomic<AthrMan*> g_threadManager{nullptr};

// Null for a plain Athr added through AddThread; the job scans skip such a thread, while StopAll
// still ends it.
JobThread* AsJobThread(Athr* thread) {
  return dynamic_cast<JobThread*>(thread);
}

} // namespace

AthrMan::AthrMan(int /*unused*/) {
  g_threadManager.store(this, std::memory_order_release);
}

AthrMan::~AthrMan() {
  AthrMan* self = this;
  // Clears the pointer only while it still names this manager, so a manager constructed later
  // stays registered.
  g_threadManager.compare_exchange_strong(self, nullptr);
  StopAll();
  threads_.clear();
  for (auto& thread : abandoned_) {
    (void)thread.release();  // its thread may still run: never freed
  }
}

AthrMan* AthrMan::Instance() {
  return g_threadManager.load(std::memory_order_acquire);
}

Athr* AthrMan::NewThread() {
  return new Athr;
}

bool AthrMan::StartJob(JobStartRequest* request) {
  if (Nastartuj(request)) {
    return true;
  }
  // An attempt fails either because no thread is idle or because a post was refused, which leaves
  // that thread marked busy. The scan tells the two apart: with another idle thread left the loop
  // just tries again, otherwise it adds one first.
  for (;;) {
    bool anyIdle = false;
    for (const auto& thread : threads_) {
      JobThread* jobThread = AsJobThread(thread.get());
      if (jobThread && jobThread->IsIdle()) {
        anyIdle = true;
        break;
      }
    }
    if (!anyIdle && !AnotherThreadCount()) {
      return false;
    }
    if (Nastartuj(request)) {
      return true;
    }
  }
}

bool AthrMan::Nastartuj(JobStartRequest* request) {
  for (const auto& thread : threads_) {
    JobThread* jobThread = AsJobThread(thread.get());
    if (!jobThread || !jobThread->IsIdle()) {
      continue;
    }
    // Must come before the post: the job thread may take the message at once and store kRunning,
    // which a later store here would overwrite. The low byte of 0x80000080 is 0x80, so the thread
    // no longer counts as idle.
    jobThread->SetJobState(JobThread::kStartPosted);
    if (jobThread->PostMsg(ostrellib::system::kMessageStartJob, reinterpret_cast<intptr_t>(request),
                           ostrellib::system::kStartJobWParam)) {
      return true;
    }
    // The thread keeps the posted state and is offered no more jobs.
    LMV_LOG_FN(g_logAthrMan, kError, "AthrMan::Nastartuj", "PostMsg failed for thread %p: message=%04X, request=%p, id=%d",
               static_cast<const void*>(jobThread), ostrellib::system::kMessageStartJob,
               static_cast<const void*>(request), static_cast<int>(ostrellib::system::kStartJobWParam));
    return false;
  }
  return false;
}

bool AthrMan::AnotherThreadCount() {
  JobThread* thread = new (std::nothrow) JobThread;
  if (!thread) {
    LMV_LOG_FN(g_logAthrMan, kError, "AthrMan::AnotherThreadCount", "AthrMan::AnotherThreadCount: AthrMan::CreateThread failed!");
    return false;
  }
  return AddThread(thread);
}

bool AthrMan::AddThread(Athr* thread) {
  std::unique_ptr<Athr> owned(thread);
  if (!owned->CreateThread(kJobThreadStackSize)) {
    LMV_LOG_FN(g_logAthrMan, kError, "AthrMan::AddThread", "AthrMan::AddThread: Athr::CreateThread failed!");
    if (!owned->IsFinished() && owned->ThreadId() != 0) {
      // It did not signal in time and may still run: it must stay alive.
      owned->HardStop();
      abandoned_.push_back(std::move(owned));
    }
    return false;
  }
  threads_.push_back(std::move(owned));
  return true;
}

bool AthrMan::CancelJob(IJob* job, uint32_t typeMask) {
  if (!job) {
    return false;
  }
  bool counted = false;
  for (const auto& thread : threads_) {
    JobThread* jobThread = AsJobThread(thread.get());
    // A job whose start message is still queued has low byte 0x80, not 0x81, so it is not found
    // here.
    if (!jobThread || (jobThread->JobState() & 0xFFu) != JobThread::kRunning || jobThread->CurrentJob() != job) {
      continue;
    }
    if (typeMask != 0 && (job->GetJobType() & typeMask) == 0) {
      continue;
    }
    // The stop message names the job by address, so one that arrives late does not end the next
    // job on that thread.
    if (!job->Cancel()) {
      jobThread->PostMsg(ostrellib::system::kMessageStopJob, reinterpret_cast<intptr_t>(job), 0);
    }
    counted = true;
  }
  return counted;
}

void AthrMan::StopAll() {
  if (threads_.empty()) {
    return;
  }
  const uint32_t start = platform::GetTickCount();
  for (const auto& thread : threads_) {
    thread->PostMsg(platform::kMessageQuit, 0, 0);
  }
  for (;;) {
    // Sleeps before the first look, so even an idle pool takes one 50 ms poll to stop.
    platform::Sleep(Athr::kStopPollMs);
    bool anyRunning = false;
    for (auto it = threads_.begin(); it != threads_.end();) {
      if ((*it)->IsFinished()) {
        (*it)->WaitForEnd();
        it = threads_.erase(it);
      } else {
        anyRunning = true;
        ++it;
      }
    }
    if (threads_.empty()) {
      return;
    }
    if (!anyRunning || platform::GetTickCount() - start >= Athr::kStopTimeoutMs) {
      break;
    }
  }
  // Each thread left over gets its own HardStop with a further 5000 ms: two stuck threads can hold
  // this call for about 15 seconds.
  while (!threads_.empty()) {
    std::unique_ptr<Athr> thread = std::move(threads_.front());
    threads_.erase(threads_.begin());
    if (!thread->HardStop()) {
      abandoned_.push_back(std::move(thread));
    }
  }
}
