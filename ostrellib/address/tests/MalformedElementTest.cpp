// Damaged element records: every walk ends, nothing is read outside a
// record or the reader's buffers, and an invalid record is marked malformed
// with what was decoded before the fault. Run under the address and
// undefined-behaviour sanitizers in CI.
#include <gtest/gtest.h>

#include <functional>

#include "ostrellib/address/ElementReader.h"
#include "ostrellib/address/tests/MapFixtures.h"
#include "tests/maps/MapWriter.h"

using namespace map_writer;
using map_fixtures::OpenWrittenMap;

namespace {

constexpr int32_t kLon = 40000;
constexpr uint32_t kLat = 40000;

MapParams Params() {
  MapParams params;
  params.formatVersion = 8;
  params.bounds = MapBounds{kLon, kLat, kLon + 4000, kLat + 4000};
  return params;
}

ElementSpec Road(uint32_t id) {
  ElementSpec road;
  road.kind = 0xA0;
  road.flags = 0x04 | 0x02;
  road.roadAttributes = Bytes(8, 1);
  road.id = id;
  road.values = {id};
  road.shape = Shape::Line({MapPoint{kLon, kLat}, MapPoint{kLon + 8, kLat + 8}});
  return road;
}

struct Walk {
  size_t visited = 0;
  size_t valid = 0;
  std::vector<uint32_t> validIds;
};

// Walks the whole section as the display and routing code do: malformed
// elements are skipped. A bound on the steps turns a walk that never ends
// into a failure instead of a hang.
Walk WalkAll(MapArchive* map, uint32_t first, uint32_t end) {
  ElementReader reader;
  ostrellib::address::Node node;
  node.first = first;
  node.end = end;
  node.map = map;
  reader.SelectMap(node);
  Walk walk;
  while (reader.HasMore() && walk.visited < 1000) {
    ++walk.visited;
    const RawElement& element = reader.GetElement();
    if (!element.malformed) {
      ++walk.valid;
      walk.validIds.push_back(element.id);
    }
    reader.Advance();
  }
  return walk;
}

struct MalformedCase {
  const char* name;
  // The damaged record (between two good roads, ids 1 and 3).
  std::function<Bytes(const MapParams&)> record;
  // Whether the walk still reaches the road after it.
  bool reachesNext;
};

Bytes WithLength(const MapParams& params, ElementSpec spec, uint16_t length) {
  spec.lengthOverride = length;
  return EncodeElement(params, spec);
}

const MalformedCase kCases[] = {
    {"length 0", [](const MapParams& p) { return WithLength(p, Road(2), 0); }, false},
    {"length 1", [](const MapParams& p) { return WithLength(p, Road(2), 1); }, false},
    {"length 3", [](const MapParams& p) { return WithLength(p, Road(2), 3); }, false},
    {"header fields past the record",
     [](const MapParams& p) {
       ElementSpec spec = Road(2);
       spec.flags |= 0x20;  // eight extra bytes in a record of 6
       Bytes record = EncodeElement(p, spec);
       record[0] = 6;
       record[1] = 0;
       record.resize(6);
       return record;
     },
     true},
    {"bit stream past the record",
     [](const MapParams& p) {
       ElementSpec spec = Road(2);
       Bytes full = EncodeElement(p, spec);
       spec.lengthOverride = static_cast<uint16_t>(full.size() - 4);  // the shape runs past the end
       Bytes record = EncodeElement(p, spec);
       record.resize(record.size() - 4);
       return record;
     },
     true},
    {"unary count 13",
     [](const MapParams& p) {
       ElementSpec spec = Road(2);
       spec.shape = Shape{};
       spec.shape.RawBits(0b000, 3).RawBits(0x3FFE, 14).RawBits(0, 60).End();
       return EncodeElement(p, spec);
     },
     true},
    {"2,049 references",
     [](const MapParams& p) {
       ElementSpec spec = Road(2);
       spec.flags |= 0x40;
       spec.references.assign(2049, 7);
       return EncodeElement(p, spec);
     },
     true},
    {"765 attribute bytes",
     [](const MapParams& p) {
       ElementSpec spec = Road(2);
       spec.flags |= 0x01;
       spec.attributes = Bytes(255, 2);
       spec.roadAttributes = Bytes(765, 3);  // 255, then an escape and 255 more
       return EncodeElement(p, spec);
     },
     true},
    {"shape without its end code",
     [](const MapParams& p) {
       ElementSpec spec = Road(2);
       spec.shape = Shape{};
       spec.shape.Point(MapPoint{kLon, kLat}).Point(MapPoint{kLon + 4, kLat});
       return EncodeElement(p, spec);
     },
     true},
};

TEST(MalformedElement, EveryWalkEndsAndSkipsTheDamagedRecord) {
  for (size_t chunk : {size_t{0}, size_t{29}}) {
    for (const MalformedCase& c : kCases) {
      SCOPED_TRACE(std::string(c.name) + (chunk != 0 ? ", compressed" : ", stored"));
      const MapParams params = Params();
      GrafWriter graf(params);
      graf.Add(Road(1));
      graf.AddRaw(c.record(params));
      graf.Add(Road(3));
      MapArchiveWriter writer(params);
      writer.SetSection(Tag("GRAF"), graf.Data());
      writer.CompressAll(chunk);
      auto map = OpenWrittenMap(writer);
      ASSERT_NE(map, nullptr);
      const Walk walk = WalkAll(map.get(), 0, static_cast<uint32_t>(graf.Data().size()));
      EXPECT_LT(walk.visited, 1000u);
      EXPECT_EQ(walk.visited, c.reachesNext ? 3u : 2u);
      EXPECT_EQ(walk.validIds, c.reachesNext ? (std::vector<uint32_t>{1, 3}) : (std::vector<uint32_t>{1}));
    }
  }
}

TEST(MalformedElement, ARecordRunningPastTheSection) {
  for (size_t chunk : {size_t{0}, size_t{29}}) {
    SCOPED_TRACE(chunk);
    const MapParams params = Params();
    GrafWriter graf(params);
    graf.Add(Road(1));
    ElementSpec last = Road(2);
    last.lengthOverride = 400;  // the section ends long before
    graf.Add(last);
    MapArchiveWriter writer(params);
    writer.SetSection(Tag("GRAF"), graf.Data());
    writer.CompressAll(chunk);
    auto map = OpenWrittenMap(writer);
    ASSERT_NE(map, nullptr);
    const Walk walk = WalkAll(map.get(), 0, static_cast<uint32_t>(graf.Data().size()));
    EXPECT_EQ(walk.visited, 2u);
    EXPECT_EQ(walk.validIds, std::vector<uint32_t>{1});
  }
}

TEST(MalformedElement, KeepsWhatWasDecodedBeforeTheFault) {
  const MapParams params = Params();
  ElementSpec spec = Road(9);
  spec.shape = Shape{};
  spec.shape.Point(MapPoint{kLon + 4, kLat + 4}).Point(MapPoint{kLon + 8, kLat});  // no end code
  GrafWriter graf(params);
  graf.Add(spec);
  MapArchiveWriter writer(params);
  writer.SetSection(Tag("GRAF"), graf.Data());
  auto map = OpenWrittenMap(writer);
  ASSERT_NE(map, nullptr);
  ElementReader reader;
  ostrellib::address::Node node;
  node.end = static_cast<uint32_t>(graf.Data().size());
  node.map = map.get();
  reader.SelectMap(node);
  const RawElement& element = reader.GetElement();
  EXPECT_TRUE(element.malformed);
  EXPECT_EQ(element.id, 9u);
  EXPECT_EQ(element.values, std::vector<uint32_t>{9});
  EXPECT_EQ(element.shape.PointCount(), 2u);
  // The zero bits after the last byte read as a point code: the shape runs
  // past the record and stops there.
}

TEST(MalformedElement, AdvanceEndsTheRangeWhenTheRecordCannotBeRead) {
  const MapParams params = Params();
  GrafWriter graf(params);
  graf.Add(Road(1));
  MapArchiveWriter writer(params);
  writer.SetSection(Tag("GRAF"), graf.Data());
  auto map = OpenWrittenMap(writer);
  ASSERT_NE(map, nullptr);
  const uint32_t size = static_cast<uint32_t>(graf.Data().size());
  // A range past the section: the seek fails and the range ends.
  const Walk beyond = WalkAll(map.get(), size + 100, size + 5000);
  EXPECT_EQ(beyond.visited, 1u);
  EXPECT_EQ(beyond.valid, 0u);
  // A range starting two bytes before the end: the length cannot be read.
  const Walk tail = WalkAll(map.get(), size - 2, size + 5000);
  EXPECT_EQ(tail.visited, 1u);
  // A map without "GRAF": nothing to read, the walk ends at once.
  auto bare = OpenWrittenMap(MapArchiveWriter(params));
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(WalkAll(bare.get(), 0, 1000).visited, 1u);
}

TEST(MalformedElement, TheWidestCodedWidthsAndTheMostBytesAreValid) {
  const MapParams params = Params();
  ElementSpec wide = Road(1);
  wide.shape = Shape{};
  wide.shape.PointWithWidths(MapPoint{kLon + 4, kLat + 4}, 12, 12).End();
  ElementSpec most = Road(2);
  most.flags |= 0x01 | 0x40;
  most.attributes = Bytes(2, 5);
  most.roadAttributes = Bytes(512, 6);  // 2 + 255 + 255
  most.references.assign(RawElement::kMaxReferences, 1);
  GrafWriter graf(params);
  graf.Add(wide);
  graf.Add(most);
  MapArchiveWriter writer(params);
  writer.SetSection(Tag("GRAF"), graf.Data());
  auto map = OpenWrittenMap(writer);
  ASSERT_NE(map, nullptr);
  const Walk walk = WalkAll(map.get(), 0, static_cast<uint32_t>(graf.Data().size()));
  EXPECT_EQ(walk.validIds, (std::vector<uint32_t>{1, 2}));
}

TEST(MalformedElement, CoordinatesWrapAsUnsigned) {
  // An origin near the top of the signed range: the sums pass it without
  // overflowing (the sanitizer build would stop on a signed overflow).
  MapParams params = Params();
  params.bounds.lon0 = 2147483640;
  params.bounds.lat0 = 0x3FFFFFF0u;
  ElementSpec spec = Road(1);
  spec.shape = Shape{};
  // Code 000, both widths 6 bits, 10 and 8 quarter units east and north.
  spec.shape.RawBits(0b000, 3).RawBits(0b00, 2).RawBits(10, 6).RawBits(8, 6).End();
  GrafWriter graf(params);
  graf.Add(spec);
  MapArchiveWriter writer(params);
  writer.SetSection(Tag("GRAF"), graf.Data());
  auto map = OpenWrittenMap(writer);
  ASSERT_NE(map, nullptr);
  ElementReader reader;
  ostrellib::address::Node node;
  node.end = static_cast<uint32_t>(graf.Data().size());
  node.map = map.get();
  reader.SelectMap(node);
  const RawElement& element = reader.GetElement();
  EXPECT_FALSE(element.malformed);
  ASSERT_EQ(element.shape.PointCount(), 1u);
  EXPECT_EQ(element.Shape()->Points()[0].lon, static_cast<int32_t>(0x80000020u));
  EXPECT_EQ(element.Shape()->Points()[0].lat, 0x40000010u);  // the latitude field ran into bit 30
}

TEST(MalformedElement, AnOverlongShapeIsCutAtTheBuffer) {
  // About 30,000 points of 17 bits: more than the 131,072-byte shape area holds.
  const MapParams params = Params();
  ElementSpec spec = Road(1);
  spec.shape = Shape{};
  for (int i = 0; i < 30000; ++i) {
    spec.shape.Point(MapPoint{kLon + 4 * (i % 2), kLat});
  }
  spec.shape.End();
  GrafWriter graf(params);
  graf.Add(spec);
  MapArchiveWriter writer(params);
  writer.SetSection(Tag("GRAF"), graf.Data());
  auto map = OpenWrittenMap(writer);
  ASSERT_NE(map, nullptr);
  ElementReader reader;
  ostrellib::address::Node node;
  node.end = static_cast<uint32_t>(graf.Data().size());
  node.map = map.get();
  reader.SelectMap(node);
  const RawElement& element = reader.GetElement();
  EXPECT_FALSE(element.malformed);
  EXPECT_EQ(element.shape.PointCount(), (RawElement::kShapeBytes - 24) / 8);
  EXPECT_EQ(element.ShapeBytes(), RawElement::kShapeBytes);
}

} // namespace
