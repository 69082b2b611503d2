/*
 * Serves two kinds of thread message, posted events and queued calls. Neither source affects how
 * long the loop sleeps; each becomes ready only when the loop's pending message carries its
 * number. Dispatch consumes that message before running foreign code, so a nested turn does not
 * find it again.
 */
#include "ostrellib/eventloop/MessageSources.h"

#include <iterator>

#include "ostrellib/core/Event.h"
#include "ostrellib/core/Notifier.h"
#include "ostrellib/eventloop/EventLoop.h"

namespace ostrellib::eventloop {
namespace {

constexpr uint32_t kEventMessages[] = {core::Notifier::kMessageEvent, kEndOfMessageIds};
constexpr uint32_t kAsyncCallMessages[] = {kMessageAsyncCall, kEndOfMessageIds};

bool PendingMessageIs(const EventLoop* loop, uint32_t number) {
  const platform::ThreadMessage* message = loop ? loop->CurrentMessage() : nullptr;
  return message && message->message == number;
}

} // namespace

EventDispatcherLoopSource::EventDispatcherLoopSource()
    : EventLoopSource(kPriorityEvents, "EventDispatcher", kEventMessages) {}

bool EventDispatcherLoopSource::Prepare(int* timeoutMs) {
  *timeoutMs = -1;
  return false;
}

bool EventDispatcherLoopSource::Check() {
  return PendingMessageIs(loop_, core::Notifier::kMessageEvent);
}

bool EventDispatcherLoopSource::Dispatch() {
  // Must precede ConsumeMessage, after which CurrentMessage is null.
  auto* event = reinterpret_cast<core::Event*>(loop_->CurrentMessage()->lParam);
  loop_->ConsumeMessage();
  if (event) {
    if (event->notifier) {
      core::Notifier::DeliverPosted(event);
    } else {
      delete event;  // never posted through a notifier: nobody to tell
    }
  }
  return true;
}

AsyncCallLoopSource::AsyncCallLoopSource() : EventLoopSource(kPriorityEvents, "AsyncCall", kAsyncCallMessages) {}

AsyncCallLoopSource::~AsyncCallLoopSource() {
  std::deque<QueuedCall> left;
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // The callbacks are destroyed with `left`, after the lock is released.
    left.swap(calls_);
  }
}

bool AsyncCallLoopSource::Prepare(int* timeoutMs) {
  *timeoutMs = -1;
  return false;
}

bool AsyncCallLoopSource::Check() {
  return PendingMessageIs(loop_, kMessageAsyncCall);
}

bool AsyncCallLoopSource::Dispatch() {
  loop_->ConsumeMessage();
  for (;;) {
    Callback call;
    {
      std::lock_guard<std::recursive_mutex> guard(lock_);
      if (calls_.empty()) {
        break;
      }
      // Taken off the queue before it runs, and run without the lock, so other threads can queue
      // meanwhile. While call 1 of 3 runs, Withdraw(1) returns false but Withdraw(2) still
      // succeeds. A later message may find the queue empty, which is harmless.
      call = std::move(calls_.front().callback);
      calls_.pop_front();
    }
    if (call) {
      call();
    }
  }
  return true;
}

uint64_t AsyncCallLoopSource::Queue(Callback callback) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  const uint64_t ticket = nextTicket_++;
  // Only stores the call; it runs once a kMessageAsyncCall message reaches the loop.
  calls_.push_back(QueuedCall{ticket, std::move(callback)});
  return ticket;
}

bool AsyncCallLoopSource::Withdraw(uint64_t ticket) {
  Callback withdrawn;  // destroyed outside the lock: it may hold anything
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // Calls run in order, so a late one is searched from the back.
    for (auto it = calls_.rbegin(); it != calls_.rend(); ++it) {
      if (it->ticket == ticket) {
        withdrawn = std::move(it->callback);
        // A reverse iterator's base lies one element further on: for ticket 2 in 1, 2, 3,
        // it.base() is 3 and std::next(it).base() is 2.
        calls_.erase(std::next(it).base());
        return true;
      }
    }
  }
  return false;
}

std::size_t AsyncCallLoopSource::QueuedCount() const {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return calls_.size();
}

} // namespace ostrellib::eventloop
