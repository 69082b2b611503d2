/*
 * Checks the order in which an EventLoop serves its sources, turn by turn and without a real
 * message queue. Test sources write to a shared Journal when they are dispatched, list sources
 * also when they are deleted, and the fixture's handler adds the messages that no source claimed.
 * A typical test sets readiness flags, pushes messages into the FakeQueue, runs a fixed number of
 * turns through Turns and compares the journal with the expected order. Attached sources come from
 * new and belong to the loop, which deletes them.
 */
#include "ostrellib/eventloop/EventLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ostrellib/eventloop/EventLoopSource.h"
#include "ostrellib/eventloop/tests/FakeQueue.h"

namespace {

using ostrellib::eventloop::EventLoop;
using ostrellib::eventloop::EventLoopSource;
using ostrellib::eventloop::kEndOfMessageIds;

struct Journal {
  std::vector<std::string> entries;
};

// A list source whose readiness and sleep limit the test sets.
class ListSource : public EventLoopSource {
public:
  ListSource(int32_t priority, const char* name, Journal& journal) : EventLoopSource(priority, name), journal_(journal) {}
  ~ListSource() override { journal_.entries.push_back(std::string("deleted ") + Name()); }
  bool Prepare(int* timeoutMs) override {
    // A negative limit leaves *timeoutMs untouched, so this source puts no bound on the sleep; a
    // limit of 40 does.
    if (timeoutLimit >= 0) *timeoutMs = timeoutLimit;
    return ready;
  }
  bool Check() override { return ready; }
  bool Dispatch() override {
    journal_.entries.push_back(Name());
    return keep;
  }
  bool ready = true;
  // False ends the source at its next dispatch; the loop then deletes it, so the test's pointer
  // must not be used afterwards.
  bool keep = true;
  int timeoutLimit = -1;

private:
  Journal& journal_;
};

constexpr uint32_t kEventIds[] = {0x403, kEndOfMessageIds};
// The end mark comes first, so this list names no message at all.
constexpr uint32_t kNoIds[] = {kEndOfMessageIds};

class MessageSource : public EventLoopSource {
public:
  MessageSource(int32_t priority, const uint32_t* ids, Journal& journal)
      : EventLoopSource(priority, "messages", ids), journal_(journal) {}
  bool Prepare(int* timeoutMs) override {
    *timeoutMs = -1;
    // Never ready by itself: whether this source is dispatched depends on Check, which needs a
    // current message and the accept flag.
    return false;
  }
  bool Check() override { return accept && loop_->CurrentMessage(); }
  bool Dispatch() override {
    // lParam is read before ConsumeMessage, which gives the current message up.
    journal_.entries.push_back("message " + std::to_string(loop_->CurrentMessage()->lParam));
    loop_->ConsumeMessage();
    return true;
  }
  bool accept = true;

private:
  Journal& journal_;
};

class EventLoopTurns : public ::testing::Test {
protected:
  EventLoopTurns() : loop(nullptr, &queue) {
    loop.SetUnclaimedMessageHandler([this](const platform::ThreadMessage& m) {
      journal.entries.push_back("unclaimed " + std::to_string(m.message));
    });
  }
  ListSource* AddList(int32_t priority, const char* name) {
    auto* source = new ListSource(priority, name, journal);
    source->Attach(&loop);
    return source;
  }
  std::vector<std::string> Turns(int count) {
    // Each call returns just the entries of its own turns; queue.waits, in contrast, keeps
    // growing.
    journal.entries.clear();
    for (int i = 0; i < count; ++i) loop.Iterate();
    return journal.entries;
  }

  // The order matters: loop is built last, when queue exists, and destroyed first, while the
  // sources it deletes can still write to journal.
  lmvtest::FakeQueue queue;
  Journal journal;
  EventLoop loop;
};

using Strings = std::vector<std::string>;

TEST_F(EventLoopTurns, RunWithoutSourcesReturnsAtOnce) {
  EXPECT_FALSE(loop.Run());
}

TEST_F(EventLoopTurns, SmallerPriorityFirstAndOneDispatchPerTurn) {
  ListSource* idle = AddList(3000, "idle");
  ListSource* timer = AddList(1500, "timer");
  // The timer stays ready and wins both turns, so a source with a larger priority number can
  // starve.
  EXPECT_EQ(Turns(2), (Strings{"timer", "timer"}));
  timer->ready = false;
  EXPECT_EQ(Turns(1), (Strings{"idle"}));
  idle->ready = false;
  EXPECT_EQ(Turns(1), Strings{});
}

TEST_F(EventLoopTurns, EqualPrioritiesTakeTurns) {
  AddList(5500, "a");
  AddList(5500, "b");
  AddList(5500, "c");
  // A dispatched source goes behind its equals: after a's turn the order is b, c, a.
  EXPECT_EQ(Turns(6), (Strings{"a", "b", "c", "a", "b", "c"}));
}

TEST_F(EventLoopTurns, ReadySourceMeansNoSleepAndSleepLimitIsHonoured) {
  ListSource* job = AddList(5500, "job");
  ListSource* timer = AddList(1500, "timer");
  timer->ready = false;
  timer->timeoutLimit = 40;
  Turns(1);
  // The ready job overrides the timer's limit of 40, so the loop polls the queue without sleeping.
  EXPECT_EQ(queue.waits.back(), 0);
  job->ready = false;
  Turns(1);
  EXPECT_EQ(queue.waits.back(), 40);
}

TEST_F(EventLoopTurns, MessageWithoutSourceWaitsWhileListSourcesAreReady) {
  ListSource* job = AddList(5500, "job");
  queue.Push(0x1234);
  queue.Push(0x1235);
  // The first turn fetches the window message; the job still runs, and no
  // further message is fetched while this one is pending.
  EXPECT_EQ(Turns(3), (Strings{"job", "job", "job"}));
  // One of the two messages has left the queue and is held by the loop; the other is still here.
  EXPECT_EQ(queue.entries.size(), 1u);
  job->ready = false;
  // The handler logs message numbers in decimal: 0x1234 is 4660 and 0x1235 is 4661.
  EXPECT_EQ(Turns(2), (Strings{"unclaimed 4660", "unclaimed 4661"}));
}

TEST_F(EventLoopTurns, EventMessageIsServedBeforeTheNextJobStep) {
  AddList(5500, "job");
  AddList(1500, "timer")->ready = false;
  auto* events = new MessageSource(1000, kEventIds, journal);
  events->Attach(&loop);
  EXPECT_EQ(Turns(1), (Strings{"job"}));
  queue.Push(0x403, 7);
  // Priority 1000 beats 5500, so the message takes one turn and the job resumes in the next.
  EXPECT_EQ(Turns(2), (Strings{"message 7", "job"}));
}

TEST_F(EventLoopTurns, RefusedMessageStaysPendingForItsSource) {
  ListSource* idle = AddList(3000, "idle");
  auto* events = new MessageSource(1000, kEventIds, journal);
  events->Attach(&loop);
  events->accept = false;
  queue.Push(0x403, 1);
  queue.Push(0x403, 2);
  // Only sources up to the message source's priority are asked while it waits.
  EXPECT_EQ(Turns(2), Strings{});
  idle->ready = true;
  events->accept = true;
  // Message 1 was kept through both refusals, so it still comes before message 2; idle, at 3000,
  // runs once no message is left.
  EXPECT_EQ(Turns(3), (Strings{"message 1", "message 2", "idle"}));
}

TEST_F(EventLoopTurns, UnclaimedStopJobMessageIsDroppedQuietly) {
  queue.Push(0x402, 5);
  queue.Push(0x999);
  AddList(5500, "job")->ready = false;
  // 0x402 uses up a turn without reaching the handler; 0x999 is 2457.
  EXPECT_EQ(Turns(2), (Strings{"unclaimed 2457"}));
}

TEST_F(EventLoopTurns, QuitTurnDispatchesNothingAndKeepsTheMessageBehindIt) {
  AddList(5500, "job");
  queue.Push(platform::kMessageQuit);
  queue.Push(0x403, 9);
  auto* events = new MessageSource(1000, kEventIds, journal);
  events->Attach(&loop);
  journal.entries.clear();
  EXPECT_TRUE(loop.Run());
  EXPECT_TRUE(loop.IsQuitting());
  // The job was ready all along, yet the turn that met the quit message ran nothing.
  EXPECT_EQ(journal.entries, Strings{});
  platform::ThreadMessage left;
  ASSERT_TRUE(loop.TakePendingMessage(&left));
  EXPECT_EQ(left.lParam, 9);
}

TEST_F(EventLoopTurns, EndedSourceIsDetachedAndDeletedInTheSameTurn) {
  ListSource* once = AddList(1500, "once");
  once->keep = false;
  EXPECT_EQ(Turns(1), (Strings{"once", "deleted once"}));
  EXPECT_TRUE(loop.ListSources().empty());
}

TEST_F(EventLoopTurns, SourceRegistration) {
  ListSource* a = AddList(3000, "a");
  EXPECT_FALSE(loop.AddSource(a));  // already listed
  MessageSource empty(1000, kNoIds, journal);
  // Accepted, but kept out of ListSources: the size checked below is 3, for first, a and b.
  EXPECT_TRUE(loop.AddSource(&empty));
  EXPECT_EQ(loop.MessageSourceFor(0x403), nullptr);
  AddList(1000, "first");
  AddList(3000, "b");
  ASSERT_EQ(loop.ListSources().size(), 3u);
  EXPECT_STREQ(loop.ListSources()[0]->Name(), "first");
  EXPECT_STREQ(loop.ListSources()[2]->Name(), "b");
  // This source lives on the stack, so the loop must not delete it.
  empty.SetOwnedByLoop(false);
}

TEST_F(EventLoopTurns, DestructionDeletesOwnedSources) {
  {
    EventLoop local(nullptr, &queue);
    (new ListSource(1500, "x", journal))->Attach(&local);
    (new MessageSource(1000, kEventIds, journal))->Attach(&local);
  }
  // The message source is deleted too, but its class has no destructor that writes to the journal.
  EXPECT_EQ(journal.entries, (Strings{"deleted x"}));
}

} // namespace
