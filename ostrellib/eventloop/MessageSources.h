// The message sources every library thread's loop carries: delivery of
// posted events (0x403) and queued asynchronous calls (0x408).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

#include "ostrellib/eventloop/EventLoopSource.h"

namespace ostrellib::eventloop {

constexpr uint32_t kMessageAsyncCall = 0x408;
constexpr int32_t kPriorityEvents = 1000;

// Runs the listeners of the notifier an event was posted on; the event is
// deleted there.
class EventDispatcherLoopSource : public EventLoopSource {
public:
  EventDispatcherLoopSource();
  bool Prepare(int* timeoutMs) override;
  bool Check() override;
  bool Dispatch() override;
};

// Runs the calls queued for the thread, in order, every one queued until
// the queue is found empty (those queued by the calls themselves too).
class AsyncCallLoopSource : public EventLoopSource {
public:
  using Callback = std::function<void()>;

  AsyncCallLoopSource();
  // Queued callbacks are destroyed without running.
  ~AsyncCallLoopSource() override;

  bool Prepare(int* timeoutMs) override;
  bool Check() override;
  bool Dispatch() override;

  // Appends under the lock; any thread. Returns the call's ticket.
  uint64_t Queue(Callback callback);
  // Takes the call back out unless the loop has already taken it to run:
  // true when it was still queued (it is destroyed here, never run).
  bool Withdraw(uint64_t ticket);
  std::size_t QueuedCount() const;

private:
  struct QueuedCall {
    uint64_t ticket;
    Callback callback;
  };
  mutable std::recursive_mutex lock_;
  std::deque<QueuedCall> calls_;
  uint64_t nextTicket_ = 1;
};

} // namespace ostrellib::eventloop
