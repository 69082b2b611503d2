// Elements decoded per second: every record of a 200,000-element "GRAF"
// (roads with attributes, ids, values, references and shapes of 2 to 9
// points) walked and decoded by one element reader, the section stored or
// LZMA-compressed in 64 KiB chunks. The chunk cache holds the whole section
// and an untimed first pass fills it, so the compressed runs measure decoding
// from cached chunks, with the copies of records that cross chunk ends.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>

#include "bench/BenchMode.h"
#include "ostrellib/address/ElementReader.h"
#include "ostrellib/address/MapArchive.h"
#include "ostrellib/files/SharedBlockCache.h"
#include "ostrellib/system/AmemoryManager.h"
#include "tests/maps/MapWriter.h"

using namespace map_writer;

namespace {

const uint32_t kElements = lmv::bench::FullOrSmoke(200000u, 20000u);

// Archives take the process-wide memory and block cache when they are made.
bool InstallBenchMemory() {
  if (ostrellib::files::SharedBlockCache::Instance() == nullptr) {
    auto memory = std::make_unique<ostrellib::system::AmemoryManager>(512u << 20);
    auto cache = std::make_unique<ostrellib::files::SharedBlockCache>(256u << 20);
    memory->SetBlockCache(cache.get());
    ostrellib::files::SharedBlockCache::InstallInstance(std::move(cache));
    ostrellib::system::AmemoryManager::InstallInstance(std::move(memory));
  }
  return true;
}

struct BenchMap {
  explicit BenchMap(bool compressed) {
    MapParams params;
    params.formatVersion = 8;
    params.idWidth = 20;
    params.valueCountWidth = 6;
    params.roadFlag = 1;
    params.bounds = MapBounds{60000000, 30000000, 61000000, 31000000};
    GrafWriter graf(params);
    std::mt19937 random(7);
    for (uint32_t i = 0; i < kElements; ++i) {
      ElementSpec road;
      road.kind = static_cast<uint8_t>(0xA0 | (i % 6));
      road.flags = 0x04 | 0x02 | (i % 4 == 0 ? 0x40 : 0);
      road.roadAttributes.resize(16);
      for (uint8_t& byte : road.roadAttributes) {
        byte = static_cast<uint8_t>(random());
      }
      road.id = (i % 0xFFFFF) + 1;
      road.values = {i, i * 3};
      if (i % 4 == 0) {
        road.references = {i % 0xFFFFFF, (i + 1) % 0xFFFFFF};
      }
      MapPoint point{60000000 + 4 * static_cast<int32_t>(random() % 200000),
                     30000000 + 4 * static_cast<uint32_t>(random() % 200000)};
      const int points = 2 + static_cast<int>(random() % 8);
      for (int p = 0; p < points; ++p) {
        road.shape.Point(point);
        point.lon += 4 * (static_cast<int32_t>(random() % 401) - 200);
        point.lat += 4 * (random() % 201);
      }
      road.shape.End();
      graf.Add(road);
    }
    end = static_cast<uint32_t>(graf.Data().size());
    MapArchiveWriter writer(params);
    writer.SetSection(Tag("GRAF"), graf.Data(), SectionLayout{compressed, 64 << 10});
    path = archive_fixtures::TempPath(compressed ? "bench_graf_lzma.ost" : "bench_graf_stored.ost");
    writer.WriteTo(path);
    opened = map.Open(path.c_str());
  }
  ~BenchMap() { std::remove(path.c_str()); }

  bool memory = InstallBenchMemory();
  std::string path;
  MapArchive map;
  uint32_t end = 0;
  bool opened = false;
};

BenchMap& Map(bool compressed) {
  static BenchMap stored(false);
  static BenchMap lzma(true);
  return compressed ? lzma : stored;
}

void BM_DecodeElements(benchmark::State& state) {
  BenchMap& bench = Map(state.range(0) != 0);
  if (!bench.opened) {
    state.SkipWithError("map not opened");
    return;
  }
  auto reader = std::make_unique<ElementReader>();
  uint64_t points = 0;
  // One pass before timing, so that the compressed runs read cached chunks.
  ostrellib::address::Node warm;
  warm.end = bench.end;
  warm.map = &bench.map;
  for (reader->SelectMap(warm); reader->HasMore(); reader->Advance()) {
    points += reader->GetElement().shape.PointCount();
  }
  for (auto _ : state) {
    ostrellib::address::Node node;
    node.end = bench.end;
    node.map = &bench.map;
    reader->SelectMap(node);
    uint32_t decoded = 0;
    while (reader->HasMore()) {
      const RawElement& element = reader->GetElement();
      points += element.shape.PointCount();
      decoded += element.malformed ? 0 : 1;
      reader->Advance();
    }
    if (decoded != kElements) {
      state.SkipWithError("not every element decoded");
      return;
    }
  }
  benchmark::DoNotOptimize(points);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kElements);
  state.SetLabel(state.range(0) != 0 ? "LZMA, 64 KiB chunks" : "stored");
}
BENCHMARK(BM_DecodeElements)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
