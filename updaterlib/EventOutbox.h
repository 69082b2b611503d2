// Events made while a lock is held, posted once it has been released: the
// listeners of a notifier without a target thread run at once on the posting
// thread, and a listener that runs inside the lock deadlocks as soon as it
// waits for another thread that needs the lock. Declare the outbox before
// the lock's guard, so that it posts after the guard has let go:
//
//   EventOutbox outbox;
//   std::lock_guard<std::recursive_mutex> hold(lock_);
//   outbox.Add(stateNotifier, std::make_unique<StateChangedEvent>(now, old));
//
// The events go out in the order they were added, on the thread that made
// them, before the function that made them returns.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "ostrellib/core/Event.h"
#include "ostrellib/core/Notifier.h"

namespace updaterlib {

class EventOutbox {
public:
  EventOutbox() = default;
  ~EventOutbox() { PostAll(); }
  EventOutbox(const EventOutbox&) = delete;
  EventOutbox& operator=(const EventOutbox&) = delete;

  void Add(ostrellib::core::Notifier& notifier, std::unique_ptr<ostrellib::core::Event> event) {
    events_.emplace_back(&notifier, std::move(event));
  }

  // Posts what has been added so far, in order.
  void PostAll() {
    std::vector<std::pair<ostrellib::core::Notifier*, std::unique_ptr<ostrellib::core::Event>>> events;
    events.swap(events_);
    for (auto& [notifier, event] : events) notifier->Post(std::move(event));
  }

private:
  std::vector<std::pair<ostrellib::core::Notifier*, std::unique_ptr<ostrellib::core::Event>>> events_;
};

} // namespace updaterlib
