// Timers: a callback run on a library thread's event loop after an
// interval, once, N times, or until stopped. Tick arithmetic uses signed
// differences, so deadlines survive the wrap-around of the 32-bit tick.
#pragma once

#include <cstdint>
#include <functional>

#include "ostrellib/eventloop/EventLoopSource.h"

class Athr;

namespace ostrellib::eventloop {

class TimerLoopSource;

class Timer {
public:
  Timer() = default;
  // Stops the timer, so that its source never calls into a dead record.
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  template <typename T>
  void SetCallback(T* object, void (T::*function)()) {
    callback = [object, function] { (object->*function)(); };
  }

  // Arms the timer on the owner thread's loop, or restarts its countdown
  // from now when it is armed already. repeat: 1 once, N > 1 N times,
  // 0 or below until stopped.
  void Start(uint32_t interval, int32_t repeat);
  // Unbinds the source; it ends at its loop's next turn.
  void Stop();

  std::function<void()> callback;  // nothing is called while empty
  uint32_t interval = 0;
  Athr* ownerThread = nullptr;
  int32_t repeat = 1;
  uint32_t state = 0;  // 0 never started, 1 started, 2 has fired
  TimerLoopSource* source = nullptr;
  const char* name = nullptr;
};

class TimerLoopSource : public EventLoopSource {
public:
  static constexpr int32_t kPriority = 1500;

  explicit TimerLoopSource(Timer* timer);
  ~TimerLoopSource() override;

  int Attach(EventLoop* loop) override;
  bool Prepare(int* timeoutMs) override;
  bool Check() override;
  bool Dispatch() override;

  void Rearm();
  void Unbind() { timer_ = nullptr; }
  Timer* BoundTimer() const { return timer_; }
  uint32_t Deadline() const { return deadline_; }

private:
  int32_t Remaining() const;

  uint32_t deadline_ = 0;
  Timer* timer_;
};

} // namespace ostrellib::eventloop
