#include "ostrellib/system/Athr.h"

#include <chrono>

#include "ostrellib/core/IJob.h"
#include "ostrellib/core/Notifier.h"
#include "ostrellib/debug/Log.h"
#include "ostrellib/eventloop/EventLoop.h"
#include "ostrellib/eventloop/MessageSources.h"
#include "ostrellib/system/JobSources.h"
#include "platform/system/ErrorCodes.h"
#include "platform/system/Tick.h"

LMV_DEFINE_LOG_MODULE(g_logAthr, "Athr");

using ostrellib::debug::kError;
using ostrellib::debug::kWarning;

namespace {
// The library thread object whose thread function runs on this thread.
thread_local const Athr* t_currentThread = nullptr;
} // namespace

Athr::Athr() {
  CreateEventLoop();
}

Athr::~Athr() {
  if (abandoned_) {
    LMV_LOG_FN(g_logAthr, kError, "Athr::~Athr", "Thread #%u was abandoned and may still use this object",
               ThreadId());
  }
  if (thread_.Joinable() && IsCurrentThread()) {
    thread_.Detach();  // a thread that deletes its own object at its end
    t_currentThread = nullptr;
  }
  if (thread_.Joinable()) {
    if (!IsFinished()) {
      LMV_LOG_FN(g_logAthr, kError, "Athr::~Athr", "Thread #%u destroyed while running; waiting for it", ThreadId());
      PostMsg(platform::kMessageQuit, 0, 0);
    }
    thread_.Join();
  }
  eventLoop_.reset();
}

void Athr::CreateEventLoop() {
  eventLoop_ = std::make_unique<ostrellib::eventloop::EventLoop>(this);
  (new ostrellib::system::JobStarterLoopSource)->Attach(eventLoop_.get());
  (new ostrellib::eventloop::EventDispatcherLoopSource)->Attach(eventLoop_.get());
  asyncCallSource_ = new ostrellib::eventloop::AsyncCallLoopSource;
  asyncCallSource_->Attach(eventLoop_.get());
}

uint32_t Athr::StackReservation(uint32_t requested) {
  if (requested == 0) {
    return kDefaultStackSize;
  }
  const uint64_t rounded = (static_cast<uint64_t>(requested) + 4095u) & ~uint64_t{4095u};
  return rounded > 0xFFFFF000u ? 0xFFFFF000u : static_cast<uint32_t>(rounded);
}

bool Athr::CreateThread(uint32_t stackSize) {
  if (threadCreated_) {
    return true;
  }
  {
    std::lock_guard<std::mutex> guard(startLock_);
    startState_ = StartState::kPending;
    creatorLeft_ = false;
  }
  finished_.store(false, std::memory_order_release);
  threadId_.store(platform::AllocateThreadId(), std::memory_order_release);
  if (!thread_.Start(StackReservation(stackSize), [this] { ThreadMain(); })) {
    threadId_.store(0, std::memory_order_release);
    return false;
  }
  threadCreated_ = true;

  std::unique_lock<std::mutex> guard(startLock_);
  const bool signalled = startSignal_.wait_for(guard, std::chrono::milliseconds(kStartTimeoutMs),
                                               [this] { return startState_ != StartState::kPending; });
  if (!signalled || startState_ == StartState::kSucceeded) {
    // This call touches the object no more: a thread that deletes its own
    // object at its end may go ahead.
    creatorLeft_ = true;
    startSignal_.notify_all();
  }
  if (!signalled) {
    return false;  // the thread may still run; the caller decides
  }
  if (startState_ == StartState::kFailed) {
    guard.unlock();
    thread_.Join();  // it ends at once through ExitInstance
    threadCreated_ = false;
    threadId_.store(0, std::memory_order_release);
    return false;
  }
  return true;
}

void Athr::SignalStarted(bool succeeded) {
  {
    std::lock_guard<std::mutex> guard(startLock_);
    startState_ = succeeded ? StartState::kSucceeded : StartState::kFailed;
  }
  startSignal_.notify_all();
}

bool Athr::IsCurrentThread() const {
  return t_currentThread == this;
}

void Athr::ThreadMain() {
  t_currentThread = this;
  const bool initialised = InitInstance();
  SignalStarted(initialised);
  if (initialised) {
    Run();
  }
  const int code = ExitInstance();
  // Whatever the loop left unhandled, and whatever is still queued, is freed.
  platform::ThreadMessage left;
  if (eventLoop_->TakePendingMessage(&left)) {
    DisposeUndelivered(left);
  }
  platform::CloseThreadQueue(ThreadId(), &Athr::DisposeUndelivered);
  eventLoop_->SetQueue(nullptr);
  queue_.reset();
  exitCode_.store(code, std::memory_order_release);
  if (initialised) {
    {
      std::unique_lock<std::mutex> guard(startLock_);
      startSignal_.wait(guard, [this] { return creatorLeft_; });
    }
    OnThreadEnd();
  }
}

bool Athr::InitInstance() {
  if (ThreadId() == 0) {
    return true;  // not started through CreateThread: no queue of its own
  }
  queue_ = platform::OpenThreadQueue(ThreadId());
  if (!queue_) {
    LMV_LOG_FN(g_logAthr, kError, "Athr::InitInstance", "Error %d when creating WIN32 msg queue for thread %p",
               platform::GetLastError(), static_cast<const void*>(this));
    return false;
  }
  eventLoop_->SetQueue(queue_.get());
  return true;
}

void Athr::Run() {
  eventLoop_->Run();
  SetFinished();
}

int Athr::ExitInstance() {
  SetFinished();
  return 0;
}

bool Athr::PostMsg(uint32_t message, intptr_t lParam, uintptr_t wParam) {
  if (eventLoop_ && eventLoop_->IsQuitting()) {
    return false;
  }
  if (!platform::PostThreadMessage(ThreadId(), message, lParam, wParam)) {
    LMV_LOG_FN(g_logAthr, kError, "Athr::PostMsg", "Failed posting of message %04X to Thread %u with error %d",
               message, ThreadId(), platform::GetLastError());
    return false;
  }
  return true;
}

bool Athr::PostAsyncCall(std::function<void()> callback) {
  if (!asyncCallSource_) {
    return false;
  }
  // Queued before the post, so that the wake-up always finds it.
  const uint64_t ticket = asyncCallSource_->Queue(std::move(callback));
  ostrellib::eventloop::EventLoop* loop = asyncCallSource_->Loop();
  Athr* owner = loop ? loop->OwnerThread() : nullptr;
  if (owner && owner->PostMsg(ostrellib::eventloop::kMessageAsyncCall, 0, 0)) {
    return true;
  }
  // Refused: a caller may free what the call uses, so it must never run. A
  // wake-up posted earlier may have taken it to run already; then it runs,
  // and the call counts as made.
  return !asyncCallSource_->Withdraw(ticket);
}

bool Athr::HardStop() {
  const uint32_t start = platform::GetTickCount();
  PostMsg(platform::kMessageQuit, 0, 0);
  if (!threadCreated_ || abandoned_) {
    return !abandoned_;
  }
  for (;;) {
    if (IsFinished()) {
      thread_.Join();
      return true;
    }
    platform::Sleep(kStopPollMs);
    if (IsFinished()) {
      thread_.Join();
      return true;
    }
    if (platform::GetTickCount() - start >= kStopTimeoutMs) {
      break;
    }
  }
  // Threads are never killed: this one is left to run on by itself, and
  // its objects must stay alive.
  LMV_LOG_FN(g_logAthr, kWarning, "Athr::HardStop", "Forced termination of thread #%d.", static_cast<int>(ThreadId()));
  abandoned_ = true;
  thread_.Detach();
  return false;
}

bool Athr::WaitForEnd() {
  if (!IsFinished()) {
    return false;
  }
  thread_.Join();
  return true;
}

void Athr::DisposeUndelivered(const platform::ThreadMessage& message) {
  if (message.message == ostrellib::core::Notifier::kMessageEvent) {
    delete reinterpret_cast<ostrellib::core::Event*>(message.lParam);
  } else if (message.message == ostrellib::system::kMessageStartJob &&
             message.wParam == ostrellib::system::kStartJobWParam) {
    // The job thread owned the job from the accepted start on.
    std::unique_ptr<ostrellib::core::JobStartRequest> request(
        reinterpret_cast<ostrellib::core::JobStartRequest*>(message.lParam));
    if (request) {
      delete request->job;
    }
  }
}
