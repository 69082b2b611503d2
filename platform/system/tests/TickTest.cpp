/*
 * Checks that the tick count advances across a sleep, and that elapsed time stays right when a
 * replaced source wraps past 32 bits.
 */
#include "platform/system/Tick.h"

#include <gtest/gtest.h>

namespace {

class FixedTick : public platform::TickSource {
public:
  explicit FixedTick(uint32_t value) : value_(value) {}
  uint32_t Now() const override { return value_; }

private:
  uint32_t value_;
};

TEST(Tick, AdvancesWithSleep) {
  const uint32_t before = platform::GetTickCount();
  platform::Sleep(20);
  const int32_t elapsed = static_cast<int32_t>(platform::GetTickCount() - before);
  EXPECT_GE(elapsed, 19);
}

TEST(Tick, ReplaceableSourceAndWrapArithmetic) {
  FixedTick nearWrap(0xFFFFFFF0u);
  platform::SetTickSource(&nearWrap);
  const uint32_t start = platform::GetTickCount();
  FixedTick afterWrap(0x10u);
  platform::SetTickSource(&afterWrap);
  // Unsigned subtraction wraps: 0x10 - 0xFFFFFFF0 gives 0x20, or 32 ticks.
  EXPECT_EQ(static_cast<int32_t>(platform::GetTickCount() - start), 0x20);
  // The source is a local object, so it is taken out of use before the test returns.
  platform::SetTickSource(nullptr);
  EXPECT_NE(platform::GetTickCount(), 0x10u);
}

} // namespace
