#include "ostrellib/system/Athr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "ostrellib/eventloop/EventLoop.h"
#include "ostrellib/system/tests/ThreadTestHelpers.h"
#include "platform/system/NativeThread.h"

namespace {

TEST(Athr, StackReservationRule) {
  EXPECT_EQ(Athr::StackReservation(0), 262144u);
  EXPECT_EQ(Athr::StackReservation(10000), 12288u);
  EXPECT_EQ(Athr::StackReservation(4096), 4096u);
  // The platform raises a reservation below its minimum.
  EXPECT_GE(platform::NativeThread::ClampStackSize(Athr::StackReservation(10000)), 12288u);
}

TEST(Athr, StartsOnceRunsQueuedCallsAndStops) {
  Athr thread;
  ASSERT_TRUE(thread.CreateThread(10000));
  const uint32_t id = thread.ThreadId();
  EXPECT_NE(id, 0u);
  EXPECT_TRUE(thread.CreateThread());  // already running: nothing new
  EXPECT_EQ(thread.ThreadId(), id);

  std::atomic<int> order{0};
  std::atomic<bool> secondPosted{false};
  std::atomic<std::thread::id> ranOn{};
  EXPECT_TRUE(thread.PostAsyncCall([&] {
    ranOn = std::this_thread::get_id();
    order = order * 10 + 1;
    // Wait until the second call is queued, so that this one's own post lands behind it.
    lmvtest::WaitUntil([&] { return secondPosted.load(); });
    thread.PostAsyncCall([&] { order = order * 10 + 3; });
  }));
  EXPECT_TRUE(thread.PostAsyncCall([&] { order = order * 10 + 2; }));
  secondPosted = true;
  ASSERT_TRUE(lmvtest::WaitUntil([&] { return order.load() == 123; }));
  EXPECT_NE(ranOn.load(), std::this_thread::get_id());

  EXPECT_TRUE(thread.HardStop());
  EXPECT_TRUE(thread.IsFinished());
  EXPECT_FALSE(thread.PostMsg(0x403, 0, 0));  // quitting: refused
  EXPECT_FALSE(thread.PostAsyncCall([] {}));
}

// A refused post means the call never runs, and what it holds is freed at
// once: a caller may retry it or free what it uses. Refusals: a thread not
// started (no queue yet) and a full queue; each followed by a later call
// whose wake-up would run anything left queued.
TEST(Athr, ACallWhosePostIsRefusedNeverRuns) {
  Athr thread;
  std::atomic<int> refusedRuns{0};
  auto held = std::make_shared<int>(0);
  EXPECT_FALSE(thread.PostAsyncCall([&refusedRuns, held] { ++refusedRuns; }));
  EXPECT_EQ(held.use_count(), 1);  // the callback was destroyed
  ASSERT_TRUE(thread.CreateThread());

  // Block the loop inside a call, then fill its queue.
  std::atomic<bool> blocking{false};
  std::atomic<bool> release{false};
  ASSERT_TRUE(thread.PostAsyncCall([&] {
    blocking = true;
    lmvtest::WaitUntil([&] { return release.load(); });
  }));
  ASSERT_TRUE(lmvtest::WaitUntil([&] { return blocking.load(); }));
  int posted = 0;
  while (thread.PostMsg(platform::kMessageUser, 0, 0)) {
    ++posted;
  }
  EXPECT_EQ(posted, static_cast<int>(platform::kThreadQueueCapacity));
  EXPECT_FALSE(thread.PostAsyncCall([&refusedRuns, held] { ++refusedRuns; }));
  EXPECT_EQ(held.use_count(), 1);
  release = true;

  // Later calls are posted as soon as the queue has room, and each runs once;
  // a refused try among them runs never.
  std::atomic<int> laterRuns{0};
  int accepted = 0;
  ASSERT_TRUE(lmvtest::WaitUntil([&] {
    if (thread.PostAsyncCall([&laterRuns] { ++laterRuns; })) {
      ++accepted;
    }
    return accepted == 2;
  }));
  ASSERT_TRUE(lmvtest::WaitUntil([&] { return laterRuns.load() == 2; }));
  std::atomic<bool> drained{false};
  ASSERT_TRUE(thread.PostAsyncCall([&] { drained = true; }));
  ASSERT_TRUE(lmvtest::WaitUntil([&] { return drained.load(); }));
  EXPECT_EQ(refusedRuns.load(), 0);
  EXPECT_EQ(laterRuns.load(), 2);
  EXPECT_TRUE(thread.HardStop());
}

class FailingInit : public Athr {
public:
  bool InitInstance() override {
    Athr::InitInstance();
    return false;
  }
};

TEST(Athr, FailedInitialisationIsReportedByCreateThread) {
  FailingInit thread;
  EXPECT_FALSE(thread.CreateThread());
  EXPECT_TRUE(thread.IsFinished());
}

// A thread whose own work ignores the quit message for a while.
class Stubborn : public Athr {
public:
  void Run() override {
    while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    SetFinished();
  }
  std::atomic<bool> release{false};
};

TEST(Athr, HardStopOfAResponsiveThreadReturnsAfterOnePoll) {
  Athr thread;
  ASSERT_TRUE(thread.CreateThread());
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_TRUE(thread.HardStop());
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(2));
}

TEST(Athr, MessagesLeftInTheQueueAreFreedWhenTheThreadEnds) {
  Stubborn thread;
  ASSERT_TRUE(thread.CreateThread());
  // Run does not read the queue: everything posted stays queued.
  static std::atomic<int> live{0};
  struct Counted : ostrellib::core::Event {
    Counted() { ++live; }
    ~Counted() override { --live; }
  };
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(thread.PostMsg(0x403, reinterpret_cast<intptr_t>(new Counted), 0));
  }
  EXPECT_EQ(live.load(), 5);
  thread.release = true;
  ASSERT_TRUE(lmvtest::WaitUntil([&] { return thread.IsFinished(); }));
  EXPECT_TRUE(thread.WaitForEnd());
  EXPECT_EQ(live.load(), 0);
  EXPECT_FALSE(thread.PostMsg(0x403, 0, 0));  // no queue any more
}

// A thread that runs one piece of work instead of a loop and deletes its
// own object as its last act.
class SelfDeletingThread : public Athr {
public:
  explicit SelfDeletingThread(std::atomic<int>* state) : state_(state) {}
  ~SelfDeletingThread() override { *state_ = 2; }
  void Run() override { *state_ = 1; }
  void OnThreadEnd() override {
    EXPECT_TRUE(IsCurrentThread());
    delete this;
  }

private:
  std::atomic<int>* state_;
};

TEST(Athr, ThreadMayDeleteItsOwnObjectAtItsEnd) {
  std::atomic<int> state{0};
  auto* thread = new SelfDeletingThread(&state);
  EXPECT_FALSE(thread->IsCurrentThread());
  ASSERT_TRUE(thread->CreateThread());
  ASSERT_TRUE(lmvtest::WaitUntil([&] { return state.load() == 2; }));
}

} // namespace
