// The frame's costs on an 800 x 480 frame: an opaque rectangle fill against
// a memory fill of the same rows, a fill at alpha 128 against the plain
// vectorised blend loop, and a map frame of 200 wide outlined polylines and
// 50 texts drawn by the raster painter (FreeType, DejaVu Sans).
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ostrellib/geomath/GeoPoint.h"
#include "ostrellib/graphic/Renderer.h"
#include "ostrellib/raster/FreeTypeFontService.h"
#include "ostrellib/raster/RasterPainter.h"

// Each benchmark redraws one 800 x 480 frame of 16-bit pixels, allocated before its timing starts.
// The memory fill is the yardstick for opaque fills, and the two loops declared here, defined in
// another source file and therefore outside the unnamed namespace, are the yardstick for blended
// ones. These fills all count two bytes per pixel, so their throughputs compare directly.
// DoNotOptimize and ClobberMemory make the pixel writes count as used, since nothing reads the
// frame afterwards. The map frame prepares its fonts, roads and labels first and times the drawing
// alone.
void ReferenceBlendRows(uint16_t* pixels, size_t count, uint16_t source, uint32_t weight);
void ReferenceBlendRowsWide(uint16_t* pixels, size_t count, uint16_t source, uint32_t weight);

namespace {

constexpr uint32_t kWidth = 800;
constexpr uint32_t kHeight = 480;

void BM_MemsetRows(benchmark::State& state) {
  std::vector<uint16_t> frame(kWidth * kHeight);
  for (auto _ : state) {
    for (uint32_t y = 0; y < kHeight; ++y) std::memset(frame.data() + y * kWidth, 0x5A, kWidth * sizeof(uint16_t));
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * 2);
}
BENCHMARK(BM_MemsetRows);

// The whole frame filled with one colour: 0xFF5A5A5A (opaque, both bytes of
// its RGB565 value alike, as black and white are), 0xFF3060C0 (opaque, bytes
// unlike) and 0x80FF00FF (alpha 128, blended with weight 8).
void BM_FillRect(benchmark::State& state) {
  const uint32_t colour = static_cast<uint32_t>(state.range(0));
  std::vector<uint16_t> frame(kWidth * kHeight, 0x1234);
  ostrellib::graphic::Renderer renderer;
  renderer.Attach(frame.data(), nullptr, kWidth, kHeight, 1);
  for (auto _ : state) {
    renderer.FillRect(0, colour, 0, 0, kWidth, kHeight, 0, nullptr, true, true, true, true);
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * 2);
}
BENCHMARK(BM_FillRect)->Arg(0xFF5A5A5A)->Arg(0xFF3060C0)->Arg(0x80FF00FF);

template <void (*blend)(uint16_t*, size_t, uint16_t, uint32_t)>
void BM_BlendLoopVectorised(benchmark::State& state) {
  std::vector<uint16_t> frame(kWidth * kHeight, 0x1234);
  for (auto _ : state) {
    // 0xF81F is the RGB565 form of 0xFF00FF, and weight 8 of 16 is an even mix, matching the
    // blended case of BM_FillRect. The first pass turns 0x1234 into 0x8119: red 2 and 31 give 16,
    // green 17 and 0 give 8, blue 20 and 31 give 25. Later passes blend over that result.
    for (uint32_t y = 0; y < kHeight; ++y) blend(frame.data() + y * kWidth, kWidth, 0xF81F, 8);
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * 2);
}
BENCHMARK(BM_BlendLoopVectorised<ReferenceBlendRows>);
BENCHMARK(BM_BlendLoopVectorised<ReferenceBlendRowsWide>);

// 200 roads of 8 points, 6 to 12 pixels wide with an outline, and 50 labels.
void BM_MapFrame(benchmark::State& state) {
  ostrellib::graphic::FontSpec sans;
  sans.face = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  sans.pixelSize = 14;
  ostrellib::raster::FreeTypeFontService fonts({{1, sans}});
  // Measuring the 12 characters also proves that the font loads; otherwise the run could time a
  // frame without its labels.
  if (fonts.TextWidth(u"Hauptstrasse", 12, 1, 0, false) <= 0) {
    state.SkipWithError("no text width: is DejaVu Sans (fonts-dejavu-core) installed?");
    return;
  }
  // Font id 1 must be the same in the service, the painter and the DrawText calls.
  ostrellib::raster::RasterPainter painter(&fonts, {{1, sans}});
  std::vector<uint16_t> frame(kWidth * kHeight);
  painter.Attach(frame.data(), nullptr, kWidth, kHeight, 1);
  ostrellib::graphic::PainterView view;
  view.centre = {81000000, kGeoEquator};
  // At 64 units per pixel, the ranges below written as pixels * 64 start roads up to 400 pixels
  // beside and 240 above or below the centre, which spans the frame. Steps of up to 60 pixels can
  // carry a road outside it, where the clip applies.
  view.unitsPerPixel = 64;
  view.viewRect = {0, 0, kWidth, kHeight};
  const ScreenRect clip{0, 0, kWidth, kHeight};
  painter.SetView(1, view, 48, clip);

  // The fixed seed gives every run the same roads and widths.
  std::mt19937 random(30);
  std::uniform_int_distribution<int32_t> dx(-400 * 64, 400 * 64);
  std::uniform_int_distribution<int32_t> dy(-240 * 64, 240 * 64);
  std::uniform_int_distribution<int32_t> step(-60 * 64, 60 * 64);
  std::vector<std::vector<GeoPoint>> roads(200);
  std::vector<int32_t> widths;
  for (auto& road : roads) {
    GeoPoint p{81000000 + dx(random), static_cast<uint32_t>(kGeoEquator + dy(random))};
    for (int i = 0; i < 8; ++i) {
      road.push_back(p);
      p.lon += step(random);
      // Latitude is unsigned but a step may be negative, so the sum is made in signed arithmetic
      // and cast back.
      p.lat = static_cast<uint32_t>(static_cast<int32_t>(p.lat) + step(random));
    }
    widths.push_back(24 + static_cast<int32_t>(random() % 25));
  }
  std::vector<std::u16string> labels;
  // Letters wrap after Z, so the 50 labels hold 26 different texts.
  for (int i = 0; i < 50; ++i) labels.push_back(u"Hauptstrasse " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)));

  for (auto _ : state) {
    // Repainting the background is part of the timed frame and covers the previous one, so every
    // iteration draws over the same pixels.
    painter.FillRect565(0, 0, kWidth, kHeight, 0xEF5D);
    painter.SetPenColors(0xFFE0, 0x8200);
    for (size_t i = 0; i < roads.size(); ++i) {
      painter.DrawPolyline(roads[i].data(), static_cast<uint32_t>(roads[i].size()), 0, widths[i], nullptr, 0, 9, 3,
                           clip);
    }
    for (size_t i = 0; i < labels.size(); ++i) {
      // Labels follow the roads so that they lie on top, in 5 columns and 10 rows: label 7 is at x
      // 310, y 55, and the last, 49, at x 610, y 415.
      painter.DrawText(static_cast<int32_t>(i % 5) * 150 + 10, static_cast<int32_t>(i / 5) * 45 + 10,
                       labels[i].data(), static_cast<int32_t>(labels[i].size()), 1, 0, clip);
    }
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MapFrame)->Unit(benchmark::kMillisecond);

} // namespace
