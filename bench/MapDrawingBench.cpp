// DrawMap of an 800 x 480 view over a generated map of 2^16 named road
// segments, through the raster painter, at three zoom layers: the time of a
// frame (p50 and p99 over the iterations; the goal is p99 under 33 ms, 30
// frames a second on the handheld's screen size). Each figure is time on
// one core.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "bench/BenchMode.h"
#include "ostrellib/ui/A3Dengine.h"
#include "ostrellib/ui/DisplayList.h"
#include "ostrellib/ui/MapStyle.h"
#include "ostrellib/ui/MarkLayer.h"
#include "ostrellib/ui/tests/MapDrawingFixture.h"
#include "tests/display/EngineTestSupport.h"

namespace {

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 480;
constexpr int32_t kGridSide = 256;  // 2^16 road segments

const map_writer::MapArchiveWriter& Grid() {
  static const map_writer::MapArchiveWriter grid = map_drawing_testing::GridMap(kGridSide);
  return grid;
}

double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t index = std::min(values.size() - 1, size_t(fraction * double(values.size())));
  return values[index];
}

void BM_DrawMapFrame(benchmark::State& state) {
  display_testing::EngineHarness harness(kWidth, kHeight);
  harness.engine.SetMapStyle(ostrellib::ui::DefaultMapStyle());
  map_drawing_testing::MapScene scene(harness.engine, Grid(), 0xFF);
  if (!scene.Opened()) {
    state.SkipWithError("the generated map does not open");
    return;
  }
  const int32_t layer = int32_t(state.range(0));
  scene.Show(map_drawing_testing::At(0, 0), layer);
  const ScreenRect frame{0, 0, kWidth, kHeight};
  harness.engine.DrawMap(frame);  // view shapes made for the layer
  std::vector<double> times;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    harness.painter.FillRect565(0, 0, kWidth, kHeight, harness.engine.Style().background);
    harness.engine.DrawMap(frame);
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["entries"] = double(harness.engine.GetDisplayList()->Count());
  state.counters["labels"] = double(harness.engine.GetMarkLayer()->LineLabels().Count());
  state.counters["p50_ms"] = Percentile(times, 0.50);
  state.counters["p99_ms"] = Percentile(times, 0.99);
}
BENCHMARK(BM_DrawMapFrame)
    ->ArgsProduct({lmv::bench::Sizes({3, 5, 7})})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(lmv::bench::MinSeconds(2.0));

}  // namespace
