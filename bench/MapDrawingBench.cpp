// DrawMap of an 800 x 480 view over a generated map of 2^16 named road
// segments, through the raster painter with the DejaVu fonts of the golden
// frames (the street labels drawn as text), at three zoom layers: the time of
// a frame over 1,000 frames (p50, p99 and the slowest; the goal is p99 under
// 16.7 ms, 60 frames a second on the handheld's screen size). Each figure is
// the drawing thread's CPU time; the same frames without the mark layer's
// labels show what label placement costs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "bench/BenchMode.h"
#include "bench/ThreadCpuTime.h"
#include "ostrellib/raster/FreeTypeFontService.h"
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
  ostrellib::raster::FreeTypeFontService fonts(map_drawing_testing::MapFonts());
  display_testing::EngineHarness harness(kWidth, kHeight, &fonts, map_drawing_testing::MapFonts());
  harness.engine.SetMapStyle(ostrellib::ui::DefaultMapStyle());
  const bool labels = state.range(1) != 0;
  map_drawing_testing::MapScene scene(harness.engine, Grid(), labels ? 0xFF : 0);
  if (!scene.Opened()) {
    state.SkipWithError("the generated map does not open");
    return;
  }
  const int32_t layer = int32_t(state.range(0));
  scene.Show(map_drawing_testing::At(0, 0), layer);
  const ScreenRect frame{0, 0, kWidth, kHeight};
  harness.engine.DrawMap(frame);  // view shapes made for the layer, glyphs rendered
  std::vector<double> times;
  times.reserve(size_t(state.max_iterations));
  for (auto _ : state) {
    const double start = lmv::bench::ThreadCpuMilliseconds();
    harness.painter.FillRect565(0, 0, kWidth, kHeight, harness.engine.Style().background);
    harness.engine.DrawMap(frame);
    times.push_back(lmv::bench::ThreadCpuMilliseconds() - start);
  }
  state.counters["entries"] = double(harness.engine.GetDisplayList()->Count());
  state.counters["labels"] = double(harness.engine.GetMarkLayer()->LineLabels().Count());
  state.counters["p50_ms"] = Percentile(times, 0.50);
  state.counters["p99_ms"] = Percentile(times, 0.99);
  state.counters["max_ms"] = times.empty() ? 0 : *std::max_element(times.begin(), times.end());
}
// Arguments: the layer, and whether the mark layer places labels (1) or
// not (0: the frame without label placement and text). A smoke run draws
// one frame at the nearest layer with labels.
void Layers(benchmark::internal::Benchmark* b) {
  if (lmv::bench::SmokeMode()) {
    b->Args({3, 1})->Iterations(1);
    return;
  }
  for (const int64_t labels : {1, 0}) {
    for (const int64_t layer : {3, 5, 7}) {
      b->Args({layer, labels});
    }
  }
  b->Iterations(1000);
}
BENCHMARK(BM_DrawMapFrame)->ArgNames({"layer", "labels"})->Apply(Layers)->Unit(benchmark::kMillisecond);

}  // namespace
