// Notifiers and listeners: a reporter posts events on a notifier; the
// handlers registered on it run either at once on the posting thread or,
// when the notifier has a target thread, on that thread's event loop.
// Every posted event is deleted exactly once after its handlers ran (or
// when it could not be posted).
//
// A notifier may be destroyed on any thread, also while its events wait in
// the target thread's queue (they are then dropped) or are being delivered
// there: the destructor waits until a delivery that has begun on another
// thread has ended, so a handler must never wait for the thread that
// destroys its notifier. A handler may destroy the notifier it runs on; the
// handlers after it then do not run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "ostrellib/core/Event.h"

class Athr;

namespace ostrellib::core {

class Notifier;

// The listening side: remembers every notifier it has handlers on and
// takes them off again when it is destroyed.
class ListenerBase {
public:
  ListenerBase() = default;
  virtual ~ListenerBase();
  ListenerBase(const ListenerBase&) = delete;
  ListenerBase& operator=(const ListenerBase&) = delete;

  void AddNotifier(Notifier* notifier);
  void RemoveNotifier(Notifier* notifier);
  // Kills every handler of this listener on every notifier; safe inside a
  // handler that is running.
  void DisconnectAll();
  std::vector<Notifier*> Notifiers() const;

private:
  std::vector<Notifier*> notifiers_;
};

class Notifier {
public:
  using Handler = std::function<void(Event*)>;
  static constexpr unsigned kMessageEvent = 0x403;

  explicit Notifier(Athr* target = nullptr);
  ~Notifier();
  Notifier(const Notifier&) = delete;
  Notifier& operator=(const Notifier&) = delete;

  // Registers a handler at the front: the handler added last runs first.
  void AddListener(ListenerBase* listener, Handler handler);
  template <typename T, typename E>
  void AddListener(T* object, void (T::*function)(E*)) {
    AddListener(static_cast<ListenerBase*>(object),
                [object, function](Event* event) { (object->*function)(static_cast<E*>(event)); });
  }
  // Removes every handler of the listener.
  void RemoveListener(ListenerBase* listener);

  // Delivers an event that was posted to a target thread: to its notifier
  // when that notifier still exists, else the event is only deleted (its
  // owner may have gone while the event waited in the queue).
  static void DeliverPosted(Event* event);

  // Runs the live handlers on the calling thread, then deletes the event.
  // A notifier with a target thread is notified on that thread only.
  void Notify(Event* event);
  // Delivers the event, which the notifier owns from here on: through the
  // target thread when there is one (the event is deleted when that post
  // fails), else at once. A null event is ignored.
  void Post(std::unique_ptr<Event> event);

  Athr* Target() const { return target_; }
  // Entries in the list, dead ones included.
  std::size_t EntryCount() const;

private:
  friend class ListenerBase;

  uint64_t serial_ = 0;

  struct Entry {
    ListenerBase* listener;
    Handler handler;
    bool dead;
  };

  struct Walk;

  // Runs the live handlers with the lock held on entry (and released on
  // return), then deletes the event.
  void RunHandlers(std::unique_lock<std::recursive_mutex>& guard, Event* event);
  // Kills the listener's entries (unlinks them at once unless a walk runs).
  void KillEntries(ListenerBase* listener);
  void SweepDeadEntries();

  Athr* const target_;
  std::list<Entry> handlers_;
  // The walks over the handlers in progress, on any thread, outermost first.
  std::vector<Walk*> walks_;
};

} // namespace ostrellib::core
