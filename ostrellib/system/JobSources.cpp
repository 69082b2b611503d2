/*
 * Turns a start message into a job source on the thread's event loop, steps the job there and
 * reports its end. The starter copies the request into the new source, and attaching that source
 * marks the owning thread as running. Each dispatch then does one step, until the job has no more
 * work or a stop message matches it. At the end the thread becomes idle and the job pointer leaves
 * in the finished event.
 */
#include "ostrellib/system/JobSources.h"

#include <memory>

#include "ostrellib/core/JobFinishedEvent.h"
#include "ostrellib/eventloop/EventLoop.h"
#include "ostrellib/system/JobThread.h"
#include "platform/system/Tick.h"

namespace ostrellib::system {
namespace {

constexpr uint32_t kStartMessages[] = {kMessageStartJob, eventloop::kEndOfMessageIds};

// Null when the loop's owner is not a JobThread; the job then still runs, without the state
// updates.
JobThread* OwnerJobThread(const eventloop::EventLoop* loop) {
  return loop ? dynamic_cast<JobThread*>(loop->OwnerThread()) : nullptr;
}

} // namespace

bool JobThread::InitInstance() {
  SetJobState(kInitialised);
  return Athr::InitInstance();
}

JobStarterLoopSource::JobStarterLoopSource() : EventLoopSource(kPriority, "JobStarter", kStartMessages) {}

bool JobStarterLoopSource::Prepare(int* timeoutMs) {
  *timeoutMs = -1;
  return false;
}

bool JobStarterLoopSource::Check() {
  const platform::ThreadMessage* message = loop_ ? loop_->CurrentMessage() : nullptr;
  if (!message || message->message != kMessageStartJob || message->wParam != kStartJobWParam) {
    return false;
  }
  std::unique_ptr<core::JobStartRequest> request(reinterpret_cast<core::JobStartRequest*>(message->lParam));
  if (request) {
    // Stamped before the source copies the request, so the time runs from when the thread took the
    // message, not from when the job was requested.
    request->startTick = platform::GetTickCount();
    (new JobLoopSource(*request))->Attach(loop_);  // owned by the loop
  }
  return true;
}

bool JobStarterLoopSource::Dispatch() {
  loop_->ConsumeMessage();
  return true;
}

JobLoopSource::JobLoopSource(const core::JobStartRequest& request)
    : EventLoopSource(kPriority, "JobSource"),
      job_(request.job),
      doneNotifier_(request.doneNotifier),
      tag_(request.tag),
      startTick_(request.startTick) {}

JobLoopSource::~JobLoopSource() {
  if (!done_) {
    delete job_;
  }
}

int JobLoopSource::Attach(eventloop::EventLoop* loop) {
  EventLoopSource::Attach(loop);
  if (JobThread* thread = OwnerJobThread(loop_)) {
    // The job is stored before the state: CancelJob reads them in the opposite order, so once it
    // sees kRunning it also sees the job.
    thread->SetCurrentJob(job_);
    thread->SetJobState(JobThread::kRunning);
  }
  return 0;
}

bool JobLoopSource::Prepare(int* timeoutMs) {
  *timeoutMs = -1;
  return true;
}

bool JobLoopSource::Check() {
  if (!loop_) {
    return false;
  }
  const platform::ThreadMessage* message = loop_->CurrentMessage();
  // An lParam of 0 stops whichever job runs here; any other value must be this job's address. The
  // message is only noted now and consumed in Dispatch.
  if (message && message->message == kMessageStopJob &&
      (message->lParam == 0 || message->lParam == reinterpret_cast<intptr_t>(job_))) {
    done_ = true;
  }
  return true;
}

bool JobLoopSource::Dispatch() {
  // A stop takes effect between steps, since a step under way is not interrupted. A null job ends
  // at its first dispatch.
  if (!done_) {
    done_ = !job_ || !job_->Step();
  } else {
    loop_->ConsumeMessage();  // the stop message
  }
  if (!done_) {
    return true;
  }
  Finish();
  return false;
}

void JobLoopSource::Finish() {
  // The thread is free again before the requester hears of the end, so a
  // job started from the finished event can reuse it. From the post on the
  // job belongs to whoever receives the event.
  if (JobThread* thread = OwnerJobThread(loop_)) {
    thread->SetCurrentJob(nullptr);
    thread->SetJobState(0);
  }
  auto event = std::make_unique<core::JobFinishedEvent>(job_, tag_, startTick_, platform::GetTickCount());
  if (doneNotifier_) {
    doneNotifier_->Post(std::move(event));
  }
}

} // namespace ostrellib::system
