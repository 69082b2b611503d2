#include <gtest/gtest.h>

#include "tools/lumavika_wizard/dialogs/ServiceProgressDialog.h"

namespace {

TEST(ProgressShareTest, TruncatesAndCapsThePercentage) {
  struct Case {
    uint64_t done;
    uint64_t total;
    int percent;
    bool capped;
  };
  const Case cases[] = {
      {0, 0, 0, false},
      {5, 0, 0, true},  // beyond a total of nothing
      {1, 3, 33, false},
      {2, 3, 66, false},  // truncated, not rounded
      {5, 10, 50, false},
      {3, 3, 100, false},
      {4, 3, 100, true},
      // Exact 64-bit values: one byte short of 6 GiB is still 99 %.
      {(6ull << 30) - 1, 6ull << 30, 99, false},
      {UINT64_MAX, UINT64_MAX, 100, false},
  };
  for (const Case& c : cases) {
    const ProgressShare share = ComputeProgressShare(c.done, c.total);
    EXPECT_EQ(share.percent, c.percent) << c.done << "/" << c.total;
    EXPECT_EQ(share.capped, c.capped) << c.done << "/" << c.total;
  }
}

} // namespace
