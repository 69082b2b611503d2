// The area loader and the display list over a generated map, and the mark
// layer's label placement. Each figure is time on one core.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

#include "bench/BenchMode.h"
#include "ostrellib/address/MapArchive.h"
#include "ostrellib/address/MapSet.h"
#include "ostrellib/ui/AreaLoader.h"
#include "ostrellib/ui/DisplayList.h"
#include "ostrellib/ui/MarkLayer.h"
#include "ostrellib/ui/TextMarks.h"
#include "tests/maps/ArchiveFixtures.h"
#include "tests/maps/MapMemory.h"
#include "tests/maps/MapWriter.h"

namespace {

using namespace map_writer;
using ostrellib::ui::AesBlok;
using ostrellib::ui::AreaLoader;
using ostrellib::ui::DisplayList;
using ostrellib::ui::ElementMap;

constexpr int32_t kLon = 40000000;
constexpr uint32_t kLat = 40000000;
constexpr int32_t kGrid = 256;     // roads per side: 2^16 in all
constexpr int32_t kCell = 1600;    // map units per road cell
constexpr int32_t kLeafCells = 16;  // cells per side of a leaf node

// A node over the cells [x0, x0 + span) x [y0, y0 + span), its roads
// written in leaf order.
TreeNodeSpec BuildNode(GrafWriter& graf, int32_t x0, int32_t y0, int32_t span) {
  TreeNodeSpec node;
  node.rect = MapBounds{kLon + x0 * kCell, uint32_t(int32_t(kLat) + y0 * kCell), kLon + (x0 + span) * kCell,
                        uint32_t(int32_t(kLat) + (y0 + span) * kCell)};
  node.fieldA = 15;
  node.fieldC = 15;
  node.first = uint32_t(graf.Data().size());
  if (span == kLeafCells) {
    for (int32_t y = y0; y < y0 + span; ++y) {
      for (int32_t x = x0; x < x0 + span; ++x) {
        ElementSpec road;
        road.kind = 0xA0 | uint8_t((x + y) % 8);
        road.kind2 = uint8_t(((x * 7 + y * 3) % 16) << 4);  // visible up to level 0..15
        road.flags = 0x04;
        road.id = uint32_t(y * kGrid + x + 1);
        const int32_t lon = kLon + x * kCell + 100;
        const int32_t lat = int32_t(kLat) + y * kCell + 100;
        road.shape = Shape::Line({{lon, uint32_t(lat)}, {lon + 600, uint32_t(lat + 200)},
                                  {lon + 1000, uint32_t(lat + 1200)}, {lon + 1400, uint32_t(lat + 1400)}});
        graf.Add(road);
      }
    }
    node.fieldB = 0;
    node.end = uint32_t(graf.Data().size());
    return node;
  }
  node.fieldB = 15;
  node.end = node.first;
  const int32_t half = span / 2;
  for (int32_t q = 0; q < 4; ++q) node.children.push_back(BuildNode(graf, x0 + (q % 2) * half, y0 + (q / 2) * half, half));
  return node;
}

MapArchive* GeneratedMap() {
  static std::unique_ptr<MapArchive> map = [] {
    InstallMapMemory();
    MapParams params;
    params.mapTag = 1;
    params.bounds = MapBounds{kLon, kLat, kLon + kGrid * kCell, kLat + uint32_t(kGrid * kCell)};
    GrafWriter graf(params);
    TreeNodeSpec root = BuildNode(graf, 0, 0, kGrid);
    MapArchiveWriter writer(params);
    writer.SetSection(Tag("GRAF"), graf.Data());
    writer.SetSection(Tag("TREE"), EncodeTree(root, params.categoryCount));
    const std::string path = archive_fixtures::TempPath("map_display_bench.map");
    writer.WriteTo(path);
    auto opened = std::make_unique<MapArchive>();
    if (!opened->Open(path.c_str())) opened.reset();
    return opened;
  }();
  return map.get();
}

// A full 800 x 480 view at the centre of the map, 2^level map units per pixel.
GeoRect ViewAt(uint32_t level) {
  const int32_t centreLon = kLon + kGrid * kCell / 2;
  const int32_t centreLat = int32_t(kLat) + kGrid * kCell / 2;
  const int32_t halfWidth = 400 << level;
  const int32_t halfHeight = 240 << level;
  return GeoRect{centreLon - halfWidth, uint32_t(centreLat - halfHeight), centreLon + halfWidth,
                 uint32_t(centreLat + halfHeight)};
}

// Loads the view's elements into a fresh display list and builds their view shapes.
void BM_LoadFullView(benchmark::State& state) {
  MapArchive* map = GeneratedMap();
  if (map == nullptr) {
    state.SkipWithError("the generated map does not open");
    return;
  }
  MapSet maps;
  maps.Add(map);
  SetMapSet(&maps);
  const uint32_t level = uint32_t(state.range(0));
  const GeoRect view = ViewAt(level);
  ShapeBuilder work(AesBlok::kViewShapeGrowth);
  int64_t loaded = 0;
  for (auto _ : state) {
    DisplayList list;
    ElementMap elements;
    AreaLoader loader;
    loader.SetQuery(view, level);
    while (loader.Step(list, elements, nullptr, 1000) || loader.Active()) {
    }
    for (AesBlok* entry = list.Head(); entry != nullptr; entry = DisplayList::NextEntry(entry)) {
      entry->BuildViewShape(uint8_t(level), &view, nullptr, 0, work);
    }
    loaded += list.Count();
    benchmark::DoNotOptimize(list.Head());
  }
  SetMapSet(nullptr);
  state.counters["elements"] = benchmark::Counter(double(loaded) / double(state.iterations()));
  state.counters["elements/s"] = benchmark::Counter(double(loaded), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoadFullView)->ArgsProduct({lmv::bench::Sizes({4, 6, 8})})->Unit(benchmark::kMillisecond);

// Places n labels (the argument) of random levels and places on an 800 x
// 480 screen: each is tested against the shown marks before it and shown
// when free. The time per label should not grow with n.
void BM_PlaceLabels(benchmark::State& state) {
  const int64_t labels = state.range(0);
  ostrellib::ui::MarkLayer layer;
  std::mt19937 random(7);
  for (int64_t i = 0; i < labels; ++i) {
    auto* label = new ostrellib::ui::AaddrBlok(uint8_t(1 + random() % 126), u"12", 2, nullptr);
    label->textWidth = uint16_t(20 + random() % 60);
    label->textHeight = 12;
    label->screenX = int16_t(random() % 800);
    label->screenY = int16_t(random() % 480);
    label->SetAnchor(ostrellib::ui::kAlignCentre);
    layer.AddPointMark(label, nullptr);
  }
  int64_t shown = 0;
  for (auto _ : state) {
    shown = 0;
    layer.BeginPlacement(ScreenRect{0, 0, 800, 480});
    for (ostrellib::ui::AmsBlok* mark = layer.Head(); mark != nullptr; mark = mark->NextMark()) {
      mark->flags &= uint16_t(~ostrellib::ui::kMarkShown);
      if (!layer.Overlaps(mark)) {
        layer.ShowPlaced(mark);
        ++shown;
      }
    }
    layer.EndPlacement();
    benchmark::DoNotOptimize(shown);
  }
  state.counters["shown"] = benchmark::Counter(double(shown));
  state.counters["per_label"] =
      benchmark::Counter(double(labels), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlaceLabels)->ArgsProduct({lmv::bench::Sizes({1000, 10000, 100000})})->Unit(benchmark::kMillisecond);

}  // namespace
