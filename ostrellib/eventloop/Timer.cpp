/*
 * Ties a Timer record to a loop source through a pointer on each side, and whichever goes first
 * clears the other's. Start creates the source or rearms it. Stop only unbinds it: an unbound
 * source reports ready at once, and its Dispatch returns false, so the loop disposes of it.
 */
#include "ostrellib/eventloop/Timer.h"

#include "ostrellib/eventloop/EventLoop.h"
#include "ostrellib/system/Athr.h"
#include "platform/system/Tick.h"

namespace ostrellib::eventloop {

Timer::~Timer() {
  Stop();
}

void Timer::Start(uint32_t newInterval, int32_t newRepeat) {
  interval = newInterval;
  repeat = newRepeat;
  if (source) {
    if (source->Loop() && source->BoundTimer() == this) {
      source->Rearm();
    }
    return;
  }
  EventLoop* loop = ownerThread ? ownerThread->GetEventLoop() : nullptr;
  if (!loop) {
    return;  // no loop to serve it: the timer never fires
  }
  source = new TimerLoopSource(this);  // owned by the loop from Attach on
  source->SetName(name);
  source->Attach(loop);
  state = 1;
}

void Timer::Stop() {
  if (source) {
    source->Unbind();
    source = nullptr;
  }
}

TimerLoopSource::TimerLoopSource(Timer* timer) : EventLoopSource(kPriority, "Timer"), timer_(timer) {}

TimerLoopSource::~TimerLoopSource() {
  if (timer_) {
    timer_->source = nullptr;
  }
}

int TimerLoopSource::Attach(EventLoop* loop) {
  EventLoopSource::Attach(loop);
  if (loop_ && timer_) {
    Rearm();
  }
  return 0;
}

void TimerLoopSource::Rearm() {
  deadline_ = platform::GetTickCount() + timer_->interval;
}

int32_t TimerLoopSource::Remaining() const {
  // With a deadline of 0x10 and a tick of 0xFFFFFFF0 the difference is 32, still to come. This
  // holds for intervals up to 0x7FFFFFFF.
  return static_cast<int32_t>(deadline_ - platform::GetTickCount());
}

bool TimerLoopSource::Prepare(int* timeoutMs) {
  if (!timer_) {
    return true;
  }
  const int32_t remaining = Remaining();
  if (remaining > 0) {
    *timeoutMs = remaining;
    return false;
  }
  *timeoutMs = 0;
  return true;
}

bool TimerLoopSource::Check() {
  return !timer_ || Remaining() <= 0;
}

bool TimerLoopSource::Dispatch() {
  if (timer_) {
    timer_->state = 2;
    if (timer_->callback) {
      timer_->callback();
    }
  }
  if (!timer_) {
    return false;  // stopped (perhaps by its own callback)
  }
  // A repeat of 3 counts down to 2 and 1, and the third run ends here. Zero or less passes both
  // tests and goes on.
  if (timer_->repeat == 1) {
    return false;
  }
  if (timer_->repeat > 1) {
    --timer_->repeat;
  }
  if (loop_ && timer_) {
    Rearm();
  }
  return true;
}

} // namespace ostrellib::eventloop
