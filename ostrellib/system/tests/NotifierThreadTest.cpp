#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "ostrellib/core/Notifier.h"
#include "ostrellib/system/Athr.h"
#include "ostrellib/system/tests/ThreadTestHelpers.h"

namespace {

using ostrellib::core::Event;
using ostrellib::core::ListenerBase;
using ostrellib::core::Notifier;

std::atomic<int> g_live{0};

struct CountedEvent : Event {
  explicit CountedEvent(int value) : value(value) { ++g_live; }
  ~CountedEvent() override { --g_live; }
  int value;
};

struct Receiver : ListenerBase {
  void OnEvent(CountedEvent* event) {
    // Handled only on the notifier's thread.
    thread = std::this_thread::get_id();
    sum += event->value;
    ++count;
  }
  std::atomic<std::thread::id> thread{};
  std::atomic<int> sum{0};
  std::atomic<int> count{0};
};

TEST(NotifierOnThread, EventWaitingForANotifierThatIsGoneIsDeletedUndelivered) {
  Athr target;
  ASSERT_TRUE(target.CreateThread());
  Receiver receiver;
  std::atomic<bool> release{false};
  // Keep the target thread busy so that the events wait in its queue.
  ASSERT_TRUE(target.PostAsyncCall([&] { lmvtest::WaitUntil([&] { return release.load(); }); }));
  auto notifier = std::make_unique<Notifier>(&target);
  notifier->AddListener(&receiver, &Receiver::OnEvent);
  notifier->Post(std::make_unique<CountedEvent>(1));
  notifier->Post(std::make_unique<CountedEvent>(2));
  notifier.reset();
  // A new notifier may take the same address: the old events are still not its own.
  Notifier successor(&target);
  successor.AddListener(&receiver, &Receiver::OnEvent);
  release = true;
  EXPECT_TRUE(lmvtest::WaitUntil([] { return g_live.load() == 0; }));
  successor.Post(std::make_unique<CountedEvent>(40));
  ASSERT_TRUE(lmvtest::WaitUntil([&] { return receiver.count.load() == 1; }));
  EXPECT_EQ(receiver.sum.load(), 40);
  EXPECT_TRUE(target.HardStop());
}

TEST(NotifierOnThread, EventReachesItsListenerOnTheTargetThreadAndIsDeleted) {
  Athr target;
  ASSERT_TRUE(target.CreateThread());
  Receiver receiver;
  {
    Notifier notifier(&target);
    notifier.AddListener(&receiver, &Receiver::OnEvent);
    for (int i = 1; i <= 100; ++i) notifier.Post(std::make_unique<CountedEvent>(i));
    ASSERT_TRUE(lmvtest::WaitUntil([&] { return receiver.count.load() == 100; }));
    EXPECT_EQ(receiver.sum.load(), 5050);
    EXPECT_NE(receiver.thread.load(), std::this_thread::get_id());
    EXPECT_TRUE(lmvtest::WaitUntil([] { return g_live.load() == 0; }));
    EXPECT_TRUE(target.HardStop());
  }
  EXPECT_EQ(g_live.load(), 0);
}

TEST(NotifierOnThread, PostingAfterQuitFailsAndDeletesTheEvent) {
  Athr target;
  ASSERT_TRUE(target.CreateThread());
  Receiver receiver;
  Notifier notifier(&target);
  notifier.AddListener(&receiver, &Receiver::OnEvent);
  ASSERT_TRUE(target.HardStop());
  EXPECT_FALSE(target.PostMsg(0x403, 0, 0));
  notifier.Post(std::make_unique<CountedEvent>(1));
  EXPECT_EQ(g_live.load(), 0);
  EXPECT_EQ(receiver.count.load(), 0);
}

TEST(NotifierOnThread, PostingToAThreadThatNeverStartedDeletesTheEvent) {
  Athr never;
  Notifier notifier(&never);
  notifier.Post(std::make_unique<CountedEvent>(1));
  EXPECT_EQ(g_live.load(), 0);
}

TEST(NotifierOnThread, DestroyingANotifierWaitsForItsDeliveryUnderWayOnAnotherThread) {
  Athr target;
  ASSERT_TRUE(target.CreateThread());
  ListenerBase listener;
  std::atomic<bool> entered{false}, release{false}, handled{false}, destroyed{false};
  auto notifier = std::make_unique<Notifier>(&target);
  notifier->AddListener(&listener, [&](Event*) {
    entered = true;
    lmvtest::WaitUntil([&] { return release.load(); });
    handled = true;
  });
  notifier->Post(std::make_unique<CountedEvent>(1));
  ASSERT_TRUE(lmvtest::WaitUntil([&] { return entered.load(); }));
  std::thread destroyer([&] {
    notifier.reset();
    destroyed = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(destroyed.load());  // still waiting for the handler
  release = true;
  destroyer.join();
  EXPECT_TRUE(handled.load());
  EXPECT_TRUE(lmvtest::WaitUntil([] { return g_live.load() == 0; }));
  EXPECT_TRUE(target.HardStop());
}

// Tells when a handler has begun, then takes a moment over it.
struct SlowReceiver : ListenerBase {
  void OnEvent(CountedEvent*) {
    ++entered;
    for (int spin = 0; spin < 2000; ++spin) std::atomic_signal_fence(std::memory_order_seq_cst);
  }
  std::atomic<int> entered{0};
};

// The owner deletes the notifier right after posting, while the target
// thread may be delivering those very events: the delivery either finds the
// notifier gone or runs to its end before the notifier goes, never on freed
// memory (the sanitizer builds see the difference).
TEST(NotifierOnThread, NotifierDeletedWhileItsEventsAreDeliveredIsNeverUsedAfterItsEnd) {
  Athr target;
  ASSERT_TRUE(target.CreateThread());
  SlowReceiver receiver;
  for (int i = 0; i < 5000; ++i) {
    auto notifier = std::make_unique<Notifier>(&target);
    notifier->AddListener(&receiver, &SlowReceiver::OnEvent);
    const int entered = receiver.entered.load();
    for (int n = 0; n < 3; ++n) notifier->Post(std::make_unique<CountedEvent>(1));
    if (i % 2 == 0) {
      // A handler has begun: the deletion meets a delivery under way.
      const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (receiver.entered.load() == entered && std::chrono::steady_clock::now() < limit) {
        std::this_thread::yield();
      }
      ASSERT_NE(receiver.entered.load(), entered);
    } else {
      // A varying pause, so that the deletion meets the delivery at every stage.
      for (int spin = 0; spin < i % 64; ++spin) std::atomic_signal_fence(std::memory_order_seq_cst);
    }
    notifier.reset();
  }
  EXPECT_TRUE(lmvtest::WaitUntil([] { return g_live.load() == 0; }));
  EXPECT_TRUE(target.HardStop());
}

// Quit and posts race: whatever the thread does not handle is freed.
TEST(NotifierOnThread, EventsRacingTheQuitAreNeverLost) {
  Athr target;
  ASSERT_TRUE(target.CreateThread());
  Receiver receiver;
  Notifier notifier(&target);
  notifier.AddListener(&receiver, &Receiver::OnEvent);
  std::thread poster([&] {
    for (int i = 0; i < 2000; ++i) notifier.Post(std::make_unique<CountedEvent>(1));
  });
  target.PostMsg(0x12, 0, 0);
  poster.join();
  ASSERT_TRUE(lmvtest::WaitUntil([&] { return target.IsFinished(); }));
  EXPECT_TRUE(target.WaitForEnd());
  EXPECT_EQ(g_live.load(), 0);
}

} // namespace
