#include "ostrellib/core/Notifier.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "ostrellib/core/ThreadChecker.h"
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

// Signalled at the end of a walk while a destructor waits for one.
std::condition_variable_any& WalkEnded() {
  static auto* ended = new std::condition_variable_any;
  return *ended;
}
int g_destructorsWaiting = 0;

} // namespace

// One walk over the handlers (a delivery), on the walking thread's stack.
struct Notifier::Walk {
  const std::thread::id thread = std::this_thread::get_id();
  // Set when a handler on this thread destroyed the notifier: the walk then
  // ends without touching it.
  bool notifierGone = false;
  // The handler list of a notifier destroyed under its outermost walk (a
  // handler of it is still running), kept until that walk ends.
  std::list<Entry> orphans;
};

Notifier::Notifier(Athr* target) : target_(target) {
  std::lock_guard<std::recursive_mutex> guard(NotificationLock());
  serial_ = g_nextNotifierSerial++;
  LiveNotifiers()[this] = serial_;
}

void Notifier::DeliverPosted(Event* event) {
  std::unique_lock<std::recursive_mutex> guard(NotificationLock());
  const auto it = LiveNotifiers().find(event->notifier);
  if (it == LiveNotifiers().end() || it->second != event->notifierSerial) {
    guard.unlock();
    delete event;
    return;
  }
  // Found alive and the walk begun under one hold of the lock: the
  // notifier's destructor now waits for the walk.
  event->notifier->RunHandlers(guard, event);
}

Notifier::~Notifier() {
  std::unique_lock<std::recursive_mutex> guard(NotificationLock());
  LiveNotifiers().erase(this);  // no queued event starts a delivery from here on
  const std::thread::id self = std::this_thread::get_id();
  auto walkElsewhere = [this, self] {
    return std::any_of(walks_.begin(), walks_.end(), [self](const Walk* walk) { return walk->thread != self; });
  };
  if (walkElsewhere()) {
    ++g_destructorsWaiting;
    WalkEnded().wait(guard, [&walkElsewhere] { return !walkElsewhere(); });
    --g_destructorsWaiting;
  }
  for (Entry& entry : handlers_) {
    if (!entry.dead && entry.listener) {
      entry.listener->RemoveNotifier(this);
    }
  }
  if (!walks_.empty()) {
    // Destroyed by one of its own handlers: the walks on this thread stop
    // when their handlers return, and the outermost keeps the handlers.
    for (Walk* walk : walks_) {
      walk->notifierGone = true;
    }
    walks_.front()->orphans.splice(walks_.front()->orphans.end(), handlers_);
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
      if (walks_.empty()) {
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
  RunHandlers(guard, event);
}

void Notifier::RunHandlers(std::unique_lock<std::recursive_mutex>& guard, Event* event) {
  LMV_DCHECK_ON_THREAD(target_ == nullptr || target_->IsCurrentThread(), "Notifier with a target thread");
  Walk walk;
  walks_.push_back(&walk);
  for (auto it = handlers_.begin(); it != handlers_.end(); ++it) {
    if (it->dead) {
      continue;
    }
    Handler& handler = it->handler;
    guard.unlock();
    handler(event);
    guard.lock();
    if (walk.notifierGone) {
      guard.unlock();
      delete event;
      return;
    }
  }
  walks_.erase(std::find(walks_.begin(), walks_.end(), &walk));
  if (walks_.empty()) {
    SweepDeadEntries();
  }
  if (g_destructorsWaiting > 0) {
    WalkEnded().notify_all();
  }
  guard.unlock();
  delete event;
}

void Notifier::Post(std::unique_ptr<Event> event) {
  if (!event) {
    return;
  }
  event->notifier = this;
  event->notifierSerial = serial_;
  if (target_) {
    // The queue owns the event once the post succeeds; a refused one goes here.
    if (target_->PostMsg(kMessageEvent, reinterpret_cast<intptr_t>(event.get()), 0)) {
      event.release();
    }
    return;
  }
  Notify(event.release());
}

std::size_t Notifier::EntryCount() const {
  std::lock_guard<std::recursive_mutex> guard(NotificationLock());
  return handlers_.size();
}

} // namespace ostrellib::core
