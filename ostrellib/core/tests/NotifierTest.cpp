/*
 * Exercises a Notifier and its listeners: the order in which handlers run, changes to the list
 * while it is being walked, and the destruction of either side. Recorder writes its name and the
 * event's value to the fixture's log, so one comparison shows who ran and in what order.
 * CountedEvent counts the live events, and the fixture checks after each test that none is left.
 */
#include "ostrellib/core/Notifier.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ostrellib::core::Event;
using ostrellib::core::ListenerBase;
using ostrellib::core::Notifier;

// Not reset between tests, so an event leaked by one test also fails the later ones in the same
// process.
int g_liveEvents = 0;

class CountedEvent : public Event {
public:
  explicit CountedEvent(int value = 0) : value(value) { ++g_liveEvents; }
  // Overrides the base destructor, so deleting through an Event pointer is counted too.
  ~CountedEvent() override { --g_liveEvents; }
  int value;
};

// Keeps a reference to the log, which must outlive it; the fixture's member outlives the locals of
// a test body.
class Recorder : public ListenerBase {
public:
  Recorder(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
  // Event 1 on recorder a gives "a1", a null event gives "a-".
  void OnEvent(CountedEvent* event) { log_.push_back(name_ + (event ? std::to_string(event->value) : "-")); }
  // Records first, then leaves every notifier it is registered with, not just the one that is
  // calling.
  void OnEventThenDisconnect(CountedEvent* event) {
    OnEvent(event);
    DisconnectAll();
  }

private:
  std::string name_;
  std::vector<std::string>& log_;
};

using Strings = std::vector<std::string>;

class NotifierTest : public ::testing::Test {
protected:
  void TearDown() override { EXPECT_EQ(g_liveEvents, 0); }
  std::vector<std::string> log;
};

TEST_F(NotifierTest, PostWithoutListenersDeletesTheEvent) {
  Notifier notifier;
  notifier.Post(std::make_unique<CountedEvent>());
}

TEST_F(NotifierTest, LastRegisteredRunsFirst) {
  Notifier notifier;
  Recorder a("a", log), b("b", log);
  notifier.AddListener(&a, &Recorder::OnEvent);
  notifier.AddListener(&b, &Recorder::OnEvent);
  notifier.Post(std::make_unique<CountedEvent>(1));
  EXPECT_EQ(log, (Strings{"b1", "a1"}));
  EXPECT_EQ(a.Notifiers(), std::vector<Notifier*>{&notifier});
}

TEST_F(NotifierTest, HandlerAddedDuringNotifyRunsFromTheNextEvent) {
  Notifier notifier;
  Recorder a("a", log), late("late", log);
  bool added = false;
  // The lambda receives the base type; the cast down holds because only CountedEvent is posted
  // here. The flag keeps event 2 from adding late again.
  notifier.AddListener(&a, [&](Event* event) {
    a.OnEvent(static_cast<CountedEvent*>(event));
    if (!added) {
      added = true;
      notifier.AddListener(&late, &Recorder::OnEvent);
    }
  });
  notifier.Post(std::make_unique<CountedEvent>(1));
  notifier.Post(std::make_unique<CountedEvent>(2));
  // Event 1 does not reach late, added during its walk. For event 2 late is the newest entry and
  // so runs ahead of a.
  EXPECT_EQ(log, (Strings{"a1", "late2", "a2"}));
}

TEST_F(NotifierTest, HandlerThatDisconnectsItselfWhileRunning) {
  Notifier notifier, other;
  Recorder a("a", log), self("self", log);
  notifier.AddListener(&a, &Recorder::OnEvent);
  notifier.AddListener(&self, &Recorder::OnEvent);              // runs after the disconnect: skipped
  notifier.AddListener(&self, &Recorder::OnEventThenDisconnect);  // runs first
  other.AddListener(&self, &Recorder::OnEvent);
  notifier.Post(std::make_unique<CountedEvent>(1));
  // The walk goes on past the entries that died under it, so a still gets event 1.
  EXPECT_EQ(log, (Strings{"self1", "a1"}));
  EXPECT_TRUE(self.Notifiers().empty());
  EXPECT_EQ(notifier.EntryCount(), 1u);  // dead entries gone after the walk
  EXPECT_EQ(other.EntryCount(), 0u);
  other.Post(std::make_unique<CountedEvent>(2));
  EXPECT_EQ(log.size(), 2u);
}

TEST_F(NotifierTest, DestroyingEitherSideLeavesNoDanglingPointer) {
  Notifier kept;
  {
    Recorder gone("gone", log);
    kept.AddListener(&gone, &Recorder::OnEvent);
    // A second registration of the same listener makes a second entry, and its destruction must
    // remove both.
    kept.AddListener(&gone, &Recorder::OnEvent);
  }
  EXPECT_EQ(kept.EntryCount(), 0u);

  Recorder listener("l", log);
  {
    Notifier shortLived;
    shortLived.AddListener(&listener, &Recorder::OnEvent);
    kept.AddListener(&listener, &Recorder::OnEvent);
    EXPECT_EQ(listener.Notifiers().size(), 2u);
  }
  // The notifier that went out of scope has taken itself off the listener's list.
  EXPECT_EQ(listener.Notifiers(), std::vector<Notifier*>{&kept});
  kept.RemoveListener(&listener);
  EXPECT_TRUE(listener.Notifiers().empty());
  EXPECT_EQ(kept.EntryCount(), 0u);
}

TEST_F(NotifierTest, AHandlerMayDestroyTheNotifierItRunsOn) {
  auto notifier = std::make_unique<Notifier>();
  Recorder later("later", log), self("self", log);
  notifier->AddListener(&later, &Recorder::OnEvent);  // would run after the destruction: skipped
  notifier->AddListener(&self, [&](Event* event) {
    self.OnEvent(static_cast<CountedEvent*>(event));
    // Destroys the notifier while its Post is still on the stack, so Post must not touch the
    // object once this handler returns. The event must still be deleted, which TearDown checks.
    notifier.reset();
  });
  notifier->Post(std::make_unique<CountedEvent>(1));
  EXPECT_EQ(notifier, nullptr);
  EXPECT_EQ(log, (Strings{"self1"}));
  EXPECT_TRUE(self.Notifiers().empty());
  EXPECT_TRUE(later.Notifiers().empty());
}

TEST_F(NotifierTest, NotifyWithNullEventRunsHandlers) {
  Notifier notifier;
  Recorder a("a", log);
  notifier.AddListener(&a, &Recorder::OnEvent);
  notifier.Notify(nullptr);
  EXPECT_EQ(log, (Strings{"a-"}));
}

TEST_F(NotifierTest, PostSetsTheEventsNotifier) {
  Notifier notifier;
  Recorder a("a", log);
  Notifier* seen = nullptr;
  // Post takes ownership of the event, so its field is read while the handler runs.
  notifier.AddListener(&a, [&](Event* event) { seen = event->notifier; });
  notifier.Post(std::make_unique<CountedEvent>());
  EXPECT_EQ(seen, &notifier);
}

} // namespace
