#include "ostrellib/eventloop/Timer.h"

#include <gtest/gtest.h>

#include "ostrellib/eventloop/EventLoop.h"
#include "ostrellib/eventloop/tests/FakeQueue.h"
#include "ostrellib/system/Athr.h"

namespace {

using ostrellib::eventloop::Timer;

// A thread object that is never started: its loop is driven by the test.
class TimerTurns : public ::testing::Test {
protected:
  TimerTurns() : clock(0xFFFFFF00u) {
    thread.GetEventLoop()->SetQueue(&queue);
    timer.ownerThread = &thread;
    timer.name = "test";
    timer.callback = [this] {
      ++calls;
      if (onFire) onFire();
    };
  }
  ~TimerTurns() override { timer.Stop(); }

  void TurnAt(uint32_t tick) {
    clock.now = tick;
    thread.GetEventLoop()->Iterate();
  }

  lmvtest::FakeClock clock;
  lmvtest::FakeQueue queue;
  Athr thread;
  Timer timer;
  int calls = 0;
  std::function<void()> onFire;
};

TEST_F(TimerTurns, SingleShotAcrossTheTickWrap) {
  timer.Start(0x200, 1);  // due at 0x100, after the wrap
  EXPECT_EQ(timer.state, 1u);
  TurnAt(0xFFFFFFF0u);
  TurnAt(0x50);
  EXPECT_EQ(queue.waits.back(), 0xB0);  // sleeps until the deadline
  EXPECT_EQ(calls, 0);
  TurnAt(0x100);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(timer.state, 2u);
  EXPECT_EQ(timer.source, nullptr);
  TurnAt(0x400);
  EXPECT_EQ(calls, 1);
}

TEST_F(TimerTurns, RepeatCountsFromEachDispatch) {
  timer.Start(100, 3);
  TurnAt(0xFFFFFF00u + 100);
  TurnAt(0xFFFFFF00u + 250);  // 150 after the first dispatch: fires
  TurnAt(0xFFFFFF00u + 300);  // only 50 later: not yet
  EXPECT_EQ(calls, 2);
  TurnAt(0xFFFFFF00u + 350);  // wrapped: 100 after the second dispatch
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(timer.source, nullptr);
  TurnAt(0xFFFFFF00u + 1000);
  EXPECT_EQ(calls, 3);
}

TEST_F(TimerTurns, RepeatsUntilStoppedInsideItsCallback) {
  timer.Start(10, 0);
  onFire = [this] {
    if (calls == 4) timer.Stop();
  };
  uint32_t tick = 0xFFFFFF00u;
  for (int i = 0; i < 20; ++i) {
    tick += 10;
    TurnAt(tick);
  }
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(timer.source, nullptr);
  // The unbound source was deleted in the turn it was stopped in.
  for (auto* source : thread.GetEventLoop()->ListSources()) {
    EXPECT_NE(source->Priority(), 1500);
  }
}

TEST_F(TimerTurns, StartInsideCallbackRestartsFromNow) {
  timer.Start(100, -1);
  onFire = [this] { timer.Start(300, -1); };
  TurnAt(0xFFFFFF00u + 100);
  EXPECT_EQ(calls, 1);
  TurnAt(0xFFFFFF00u + 300);
  EXPECT_EQ(calls, 1);
  TurnAt(0xFFFFFF00u + 400);
  EXPECT_EQ(calls, 2);
}

TEST_F(TimerTurns, ZeroIntervalFiresEveryTurnWithoutSleeping) {
  timer.Start(0, 0);
  for (int i = 0; i < 5; ++i) TurnAt(0xFFFFFF00u);
  EXPECT_EQ(calls, 5);
  EXPECT_EQ(queue.waits.back(), 0);
}

} // namespace
