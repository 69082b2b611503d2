// Map frames drawn on the engine's thread while the traffic service's
// thread fills and empties the traffic index: every lookup of a road's
// traffic holds only its table's lock, and the frames see whole items.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <random>
#include <thread>

#include "ostrellib/ui/A3Dengine.h"
#include "ostrellib/ui/DisplayList.h"
#include "ostrellib/ui/MapStyle.h"
#include "ostrellib/ui/TrafficIndex.h"
#include "ostrellib/ui/tests/MapDrawingFixture.h"
#include "tests/display/EngineTestSupport.h"

namespace ostrellib::ui {
namespace {

constexpr int32_t kWidth = 400;
constexpr int32_t kHeight = 240;
constexpr uint32_t kTownRoads = 13;  // element ids 1..13
constexpr int kFrames = 40;

TEST(MapDrawingThreadTest, FramesWhileAnotherThreadFillsTheTrafficIndex) {
  display_testing::EngineHarness harness(kWidth, kHeight);
  harness.engine.SetMapStyle(DefaultMapStyle());
  map_drawing_testing::MapScene scene(harness.engine, map_drawing_testing::TownMap(), 0xFF);
  ASSERT_TRUE(scene.Opened());
  scene.Show(map_drawing_testing::At(0, 0), 3);
  ASSERT_GT(harness.engine.GetDisplayList()->Count(), 0u);

  TrafficIndex traffic;
  TrafficIndex* previous = SetTrafficIndex(&traffic);
  std::atomic<bool> stop{false};
  std::atomic<uint32_t> changes{0};
  std::thread service([&] {
    std::mt19937 random(11);
    while (!stop.load()) {
      const auto table = TrafficIndex::Table(random() % TrafficIndex::kTableCount);
      const uint32_t id = 1 + random() % kTownRoads;
      if (random() % 4 == 0) {
        traffic.Remove(table, 0, id);
      } else {
        // Types 3 and 4, both directions, classes 0..4, both sides, codes around the threshold.
        const uint32_t value = (3 + random() % 2) | ((random() % 2) << 3) | ((random() % 5) << 5) |
                               ((random() % 2) << 8) | ((random() % 400) << 9);
        traffic.Add(table, 0, id, value);
      }
      if (random() % 64 == 0) traffic.SetCodeThreshold(random() % 400);
      if (random() % 128 == 0) traffic.EnableDirection(random() % 2, random() % 2 == 0);
      changes.fetch_add(1);
      if (random() % 16 == 0) std::this_thread::yield();
    }
  });

  for (int frame = 0; frame < kFrames; ++frame) {
    harness.painter.FillRect565(0, 0, kWidth, kHeight, harness.engine.Style().background);
    harness.engine.DrawMap({0, 0, kWidth, kHeight});
    EXPECT_EQ(harness.engine.FrameChanged(), 1);
  }
  // Frames go on until the service has changed the index a good deal.
  while (changes.load() < 2000) {
    harness.engine.DrawMap({0, 0, kWidth, kHeight});
  }
  stop = true;
  service.join();
  SetTrafficIndex(previous);
  EXPECT_GT(harness.engine.GetDisplayList()->Count(), 0u);
}

}  // namespace
}  // namespace ostrellib::ui
