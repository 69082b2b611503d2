// The traffic index: lookups by table, filter and direction, and lookups on
// one thread while another fills the tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "ostrellib/ui/TrafficIndex.h"

namespace ostrellib::ui {
namespace {

// A value of a direction, filter flag, side and event code.
uint32_t Value(uint32_t direction, bool filtered, uint32_t code = 101, uint32_t type = 3) {
  // The parts are OR-ed in without masks: type in bits 0 to 2, direction at bit 3, filter at bit
  // 4, class 2 from bit 5, side 1 at bit 8, code from bit 9. Callers therefore keep type below 8
  // and direction at 0 or 1; a direction of 2 would set the filter bit.
  return type | (direction << 3) | (filtered ? 0x10u : 0u) | (2u << 5) | (1u << 8) | (code << 9);
}

TEST(TrafficIndex, ValuesUnpack) {
  const uint32_t v = Value(1, true, 1001, 4);
  EXPECT_EQ(TrafficValue::Type(v), 4u);
  EXPECT_EQ(TrafficValue::Direction(v), 1u);
  EXPECT_TRUE(TrafficValue::Filtered(v));
  EXPECT_EQ(TrafficValue::Class(v), 2u);
  EXPECT_EQ(TrafficValue::Side(v), 1u);
  EXPECT_EQ(TrafficValue::EventCode(v), 1001);
}

TEST(TrafficIndex, LookupsByTableFilterAndDirection) {
  TrafficIndex index;
  const uint32_t a0 = Value(0, true), a1 = Value(1, false), a2 = Value(1, true);
  index.Add(TrafficIndex::kA, 3, 77, a0);
  index.Add(TrafficIndex::kA, 3, 77, a1);
  index.Add(TrafficIndex::kA, 3, 77, a2);
  index.Add(TrafficIndex::kA, 4, 77, Value(0, true));  // another map
  index.Add(TrafficIndex::kB, 3, 77, Value(0, false, 5));
  index.Add(TrafficIndex::kD, 3, 78, Value(1, false, 6));

  struct Case {
    const char* name;
    bool direction0;
    bool direction1;
    bool all;
    std::vector<uint32_t> want;
  };
  const Case cases[] = {
      {"filtered only", true, true, false, {a0, a2}},
      {"all", true, true, true, {a0, a1, a2}},
      {"direction 1 off", true, false, true, {a0}},
      {"direction 0 off", false, true, false, {a2}},
      {"both off", false, false, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    index.EnableDirection(0, c.direction0);
    index.EnableDirection(1, c.direction1);
    std::vector<uint32_t> out;
    // The expected return is tied to the list: true exactly when something matches. Both lists are
    // sorted before the comparison, so the order of the results is not part of the test.
    EXPECT_EQ(index.FindA(3, 77, c.all, out), !c.want.empty());
    std::sort(out.begin(), out.end());
    std::vector<uint32_t> want = c.want;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(out, want);
  }
  // The last case left both directions off, which would hide the direction 0 value that FindA
  // looks up at 4, 77 below.
  index.EnableDirection(0, true);
  index.EnableDirection(1, true);

  std::vector<uint32_t> out;
  EXPECT_TRUE(index.FindB(3, 77, out));
  EXPECT_EQ(out, std::vector<uint32_t>{Value(0, false, 5)});
  EXPECT_TRUE(index.FindC(3, 77, out));  // appends: the list is not empty
  EXPECT_EQ(out.size(), 1u);
  out.clear();
  EXPECT_FALSE(index.FindC(3, 77, out));
  EXPECT_FALSE(index.FindD(3, 77, out));
  EXPECT_TRUE(index.FindD(3, 78, out));
  EXPECT_FALSE(index.FindA(9, 77, true, out = {}));

  index.Remove(TrafficIndex::kA, 3, 77);
  EXPECT_FALSE(index.FindA(3, 77, true, out = {}));
  // The list is empty here, so true means that the entry of map 4 survived the removal under map
  // 3.
  EXPECT_TRUE(index.FindA(4, 77, true, out));
  index.Clear(TrafficIndex::kA);
  EXPECT_FALSE(index.FindA(4, 77, true, out = {}));
  // Directions other than 0 and 1 read as disabled.
  EXPECT_FALSE(index.DirectionEnabled(2));
}

// The service's thread rewrites every table while the engine's thread looks
// up; every value found is one the service wrote for that element.
TEST(TrafficIndex, LookupsWhileAnotherThreadFillsTheTables) {
  TrafficIndex index;
  ASSERT_EQ(SetTrafficIndex(&index), nullptr);
  std::atomic<bool> done{false};
  std::thread service([&] {
    for (uint32_t round = 0; round < 300; ++round) {
      for (uint32_t table = 0; table < TrafficIndex::kTableCount; ++table) {
        const auto t = TrafficIndex::Table(table);
        // The value follows from the id alone, so the reader can work out what to expect without
        // knowing the round. It is filtered, so FindA with `all` false still returns it.
        for (uint32_t id = 1; id <= 20; ++id) index.Add(t, 1, id, Value(id & 1, true, id));
        // Runs through ids 1 to 20: round 0 removes 1, round 19 removes 20, round 20 starts again.
        index.Remove(t, 1, round % 20 + 1);
        if (round % 50 == 49) index.Clear(t);
      }
      index.SetCodeThreshold(round);
    }
    done = true;
  });
  uint64_t found = 0;
  std::vector<uint32_t> out;
  // The passes overlap the writer by chance, and a lookup may come between a removal and the next
  // Add. Hence `found` is summed but no amount is expected of it.
  while (!done) {
    TrafficIndex* current = CurrentTrafficIndex();
    for (uint32_t id = 1; id <= 20; ++id) {
      out.clear();
      current->FindA(1, id, false, out);
      current->FindB(1, id, out);
      current->FindC(1, id, out);
      current->FindD(1, id, out);
      for (uint32_t v : out) ASSERT_EQ(v, Value(id & 1, true, id));
      found += out.size();
    }
    (void)current->CodeThreshold();
  }
  // The thread holds a reference to `index`, so it has to end before the index is uninstalled and
  // destroyed.
  service.join();
  EXPECT_EQ(SetTrafficIndex(nullptr), &index);
  (void)found;
}

TEST(TrafficIndex, ColourSchemeIsProcessWide) {
  SetTrafficColourScheme(1);
  EXPECT_EQ(TrafficColourScheme(), 1u);
  SetTrafficColourScheme(0);
  EXPECT_EQ(TrafficColourScheme(), 0u);
}

}  // namespace
}  // namespace ostrellib::ui
