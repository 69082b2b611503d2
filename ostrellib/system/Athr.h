// The library's worker thread: its own message queue and event loop. Work
// reaches it as thread messages (events, jobs, queued calls, quit).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "ostrellib/core/Event.h"
#include "platform/system/NativeThread.h"
#include "platform/system/ThreadMessageQueue.h"

namespace ostrellib::eventloop {
class EventLoop;
class AsyncCallLoopSource;
} // namespace ostrellib::eventloop

class Athr : public ostrellib::core::NotifiedBase {
public:
  static constexpr uint32_t kDefaultStackSize = 262144;
  static constexpr uint32_t kStartTimeoutMs = 60000;
  static constexpr uint32_t kStopTimeoutMs = 5000;
  static constexpr uint32_t kStopPollMs = 50;

  // Creates the event loop with its job starter, event dispatcher and
  // asynchronous-call sources; the thread does not start.
  Athr();
  // Owners stop the thread first (HardStop, or quit and a wait). A thread
  // still running here is asked to quit and waited for.
  virtual ~Athr();
  Athr(const Athr&) = delete;
  Athr& operator=(const Athr&) = delete;

  // Posts a thread message (note: lParam before wParam). False without a
  // log line once the loop has fetched the quit message; false and logged
  // when the queue refuses (closed or full).
  virtual bool PostMsg(uint32_t message, intptr_t lParam, uintptr_t wParam);
  // Runs first on the new thread: opens the thread's queue.
  virtual bool InitInstance();
  // Runs the event loop until it quits, then sets the finished flag.
  virtual void Run();
  // Sets the finished flag; the thread's exit code.
  virtual int ExitInstance();
  // The very last call on a thread that initialised, after its queue is
  // closed and once CreateThread has returned. A thread object that owns
  // itself may delete itself here: its destructor, run on its own thread,
  // lets the thread end by itself instead of waiting for it.
  virtual void OnThreadEnd() {}

  // Starts the thread and waits (up to 60 s) until it has initialised. True
  // only when its initialisation succeeded; true at once when started already.
  bool CreateThread(uint32_t stackSize = 0);
  // Posts quit and polls every 50 ms. True when the thread ended. After
  // 5000 ms it is logged and detached and false is returned: the object must
  // then stay alive, since the thread may still use it.
  bool HardStop();
  // Queues a call for the thread's loop and posts 0x408 for it. False when
  // the post is refused: the call is then taken back and destroyed, and
  // never runs.
  bool PostAsyncCall(std::function<void()> callback);
  // Waits for a thread that has finished to end; true when it ended.
  bool WaitForEnd();

  // Whether the caller runs on this object's thread.
  bool IsCurrentThread() const;

  uint32_t ThreadId() const { return threadId_.load(std::memory_order_acquire); }
  bool IsFinished() const { return finished_.load(std::memory_order_acquire); }
  bool IsAbandoned() const { return abandoned_; }
  int ExitCode() const { return exitCode_.load(std::memory_order_acquire); }
  ostrellib::eventloop::EventLoop* GetEventLoop() const { return eventLoop_.get(); }

  // The stack reserved for a request: 256 KiB for 0, else rounded up to 4 KiB.
  static uint32_t StackReservation(uint32_t requested);
  // Frees the payload of a message that was never handled.
  static void DisposeUndelivered(const platform::ThreadMessage& message);

protected:
  void SetFinished() { finished_.store(true, std::memory_order_release); }

private:
  enum class StartState { kNone, kPending, kSucceeded, kFailed };

  void CreateEventLoop();
  void ThreadMain();
  void SignalStarted(bool succeeded);

  platform::NativeThread thread_;
  bool threadCreated_ = false;
  bool abandoned_ = false;
  std::mutex startLock_;
  std::condition_variable startSignal_;
  StartState startState_ = StartState::kNone;
  // Set when CreateThread no longer touches the object.
  bool creatorLeft_ = false;
  std::atomic<uint32_t> threadId_{0};
  std::atomic<bool> finished_{false};
  std::atomic<int> exitCode_{0};
  std::shared_ptr<platform::ThreadMessageQueue> queue_;
  ostrellib::eventloop::AsyncCallLoopSource* asyncCallSource_ = nullptr;
  std::unique_ptr<ostrellib::eventloop::EventLoop> eventLoop_;
};
