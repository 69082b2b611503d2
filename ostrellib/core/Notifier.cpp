#include <unordered_map>
#include "ostrellib/core/Notifier.h"

#include <algorithm>
#include <mutex>

#include "ostrellib/system/Athr.h"

namespace ostrellib::core {
namespace {

// One lock for every notifier list and listener array: registrations cross
// both sides, and one lock cannot be taken in two orders. It is never held
// while a handler runs.
std::recursive_mutex& NotificationLock() {
  static std::recursive_mutex lock;
  return lock;
}

} // namespace

ListenerBase::~ListenerBase() {
  std::lock_guard<std::recursive_mutex> guard(NotificationLock());
  while (!notifiers_.empty()) {
    notifiers_.front()->RemoveListener(this);
  }
}

void ListenerBase::AddNotifier(Notifier* notifier) {
  std::lock_guard<std::recursive_mutex> guard(NotificationLock());
  if (std::find(notifiers_.begin(), notifiers_.end(), notifier) == notifiers_.end()) {
    notifiers_.push_back(notifier);
  }
}

void ListenerBase::RemoveNotifier(Notifier* notifier) {
  std::lock_guard<std::recursive_mutex> guard(NotificationLock());
  auto it = std::find(notifiers_.begin(), notifiers_.end(), notifier);
  if (it != notifiers_.end()) {
    notifiers_.erase(it);
  }
}

void ListenerBase::DisconnectAll() {
  std::lock_guard<std::recursive_mutex> guard(NotificationLock());
  for (Notifier* notifier : notifiers_) {
    notifier->KillEntries(this);
  }
  notifiers_.clear();
}

std::vector<Notifier*> ListenerBase::Notifiers() const {
  std::lock_guard<std::recursive_mutex> guard(NotificationLock());
  return notifiers_;
}

namespace {

// The notifiers alive now, each with the serial of its life, so that an event
// queued for a notifier that is gone (or for another one built at the same
// address since) is recognised and not delivered.
std::unordered_map<const Notifier*, uint64_t>& LiveNotifiers() {
  static auto* live = new std::unordered_map<const Notifier*, uint64_t>;
  return *live;
}
uint64_t g_nextNotifierSerial = 1;

} // namespace

Notifier::Notifier(Athr* target) : target_(target) {
  std::lock_guard<std::recursive_mutex> guard(NotificationLock());
  serial_ = g_nextNotifierSerial++;
  LiveNotifiers()[this] = serial_;
}

void Notifier::DeliverPosted(Event* event) {
  bool alive = false;
  {
    std::lock_guard<std::recursive_mutex> guard(NotificationLock());
    const auto it = LiveNotifiers().find(event->notifier);
    alive = it != LiveNotifiers().end() && it->second == event->notifierSerial;
  }
  if (alive) {
    event->notifier->Notify(event);
  } else {
    delete event;
  }
}

Notifier::~Notifier() {
  std::lock_guard<std::recursive_mutex> guard(NotificationLock());
  LiveNotifiers().erase(this);
  for (Entry& entry : handlers_) {
    if (!entry.dead && entry.listener) {
      entry.listener->RemoveNotifier(this);
    }
  }
  handlers_.clear();
}

void Notifier::AddListener(ListenerBase* listener, Handler handler) {
  std::lock_guard<std::recursive_mutex> guard(NotificationLock());
  listener->AddNotifier(this);
  handlers_.push_front(Entry{listener, std::move(handler), false});
}

void Notifier::RemoveListener(ListenerBase* listener) {
  std::lock_guard<std::recursive_mutex> guard(NotificationLock());
  KillEntries(listener);
  listener->RemoveNotifier(this);
}

void Notifier::KillEntries(ListenerBase* listener) {
  // While a walk runs, entries stay linked (the walk stands on them and a
  // running handler must not be destroyed); the walk's end unlinks them.
  for (auto it = handlers_.begin(); it != handlers_.end();) {
    if (it->listener == listener && !it->dead) {
      if (walking_ == 0) {
        it = handlers_.erase(it);
        continue;
      }
      it->dead = true;
      it->listener = nullptr;
    }
    ++it;
  }
}

void Notifier::SweepDeadEntries() {
  handlers_.remove_if([](const Entry& entry) { return entry.dead; });
}

void Notifier::Notify(Event* event) {
  std::unique_lock<std::recursive_mutex> guard(NotificationLock());
  ++walking_;
  for (auto it = handlers_.begin(); it != handlers_.end(); ++it) {
    if (it->dead) {
      continue;
    }
    Handler& handler = it->handler;
    guard.unlock();
    handler(event);
    guard.lock();
  }
  if (--walking_ == 0) {
    SweepDeadEntries();
  }
  guard.unlock();
  delete event;
}

void Notifier::Post(Event* event) {
  event->notifier = this;
  event->notifierSerial = serial_;
  if (target_) {
    if (!target_->PostMsg(kMessageEvent, reinterpret_cast<intptr_t>(event), 0)) {
      delete event;
    }
    return;
  }
  Notify(event);
}

std::size_t Notifier::EntryCount() const {
  std::lock_guard<std::recursive_mutex> guard(NotificationLock());
  return handlers_.size();
}

} // namespace ostrellib::core
