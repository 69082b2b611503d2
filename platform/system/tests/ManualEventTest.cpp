/*
 * Checks that a ManualEvent stays signalled through waits until it is reset, and that one Set
 * releases several waiting threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/system/ManualEvent.h"

namespace platform {
namespace {

TEST(ManualEventTest, StaysSignalledUntilReset) {
  ManualEvent event;
  EXPECT_FALSE(event.Wait(0));
  EXPECT_FALSE(event.Wait(5));  // times out
  event.Set();
  EXPECT_TRUE(event.Wait(0));
  EXPECT_TRUE(event.IsSignalled()) << "a wait does not reset it";
  event.Reset();
  EXPECT_FALSE(event.IsSignalled());
  EXPECT_TRUE(ManualEvent(true).IsSignalled());
}

TEST(ManualEventTest, ASetFromAnotherThreadWakesTheWaiters) {
  ManualEvent event;
  std::atomic<int> woken{0};
  std::thread first([&] { woken += event.Wait(60000) ? 1 : 0; });
  std::thread second([&] { woken += event.Wait(60000) ? 1 : 0; });
  // May run before either thread waits; the event stays signalled, so a late waiter returns at
  // once.
  event.Set();
  first.join();
  second.join();
  EXPECT_EQ(woken, 2);
}

}  // namespace
}  // namespace platform
