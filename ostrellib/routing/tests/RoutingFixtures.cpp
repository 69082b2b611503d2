/*
 * Turns road, vertex and map descriptions into archive files, opens them and makes them the
 * process-wide map set. Roads become attribute words inside map elements, while vertex records are
 * packed bit by bit and reach a map as its ready-made routing bytes. The FixtureMaps constructor
 * writes, opens and adds one map after another and installs the set last; the destructor withdraws
 * it. A map that fails to open or to be added only clears the flag behind IsOpen, so a test has to
 * ask.
 */
#include "ostrellib/routing/tests/RoutingFixtures.h"

#include "ostrellib/routing/tests/RoutingTestMaps.h"

namespace routing_test {

// Nothing is masked: a kind above 7 would spill into the class bits and a speed above 255 into bit
// 23. Class 4, open both ways, speed 50 and w set give 0x80 + 0x6000 + 0x190000 + 0x4000000 =
// 0x4196080.
uint32_t RoadWord(uint32_t kind, uint32_t cls, bool open0, bool open1, uint32_t speed, bool z, bool fast, bool w) {
  return (kind << 2) | (cls << 5) | (open1 ? 1u << 13 : 0) | (open0 ? 1u << 14 : 0) | (speed << 15) |
         (z ? 1u << 23 : 0) | (fast ? 1u << 25 : 0) | (w ? 1u << 26 : 0);
}

map_writer::Bytes RoadAttributeBytes(const RoadSpec& road) {
  if (road.rawAttributes) {
    return *road.rawAttributes;
  }
  std::vector<uint32_t> words = {road.word0, 0, static_cast<uint32_t>(road.vertex0),
                                 static_cast<uint32_t>(road.vertex1), 0, road.length};
  // The count sits above the low four bits: one entry with header bit 1 << 18 gives 0x40010. An
  // empty list still writes this word, because list B is found only by stepping over list A.
  words.push_back((static_cast<uint32_t>(road.listA.size()) << 4) | road.headerA);
  words.insert(words.end(), road.listA.begin(), road.listA.end());
  words.push_back((static_cast<uint32_t>(road.listB.size()) << 4) | road.headerB);
  words.insert(words.end(), road.listB.begin(), road.listB.end());
  map_writer::Bytes bytes;
  for (uint32_t word : words) {
    archive_fixtures::PutLe32(bytes, word);
  }
  return bytes;
}

namespace {

class BitsLsb {
public:
  void Put(uint32_t value, unsigned bits) {
    for (unsigned i = 0; i < bits; ++i, ++used_) {
      // A value may straddle two words; its remaining bits continue at bit 0 of the new one.
      if (used_ % 32 == 0) {
        words_.push_back(0);
      }
      if ((value >> i) & 1) {
        words_.back() |= 1u << (used_ % 32);
      }
    }
  }
  // The last word is padded with zero bits, so a record's size is a multiple of four bytes.
  map_writer::Bytes Bytes() const {
    map_writer::Bytes out;
    for (uint32_t word : words_) {
      archive_fixtures::PutLe32(out, word);
    }
    return out;
  }

private:
  std::vector<uint32_t> words_;
  size_t used_ = 0;
};

} // namespace

map_writer::Bytes EncodeVertex(const VertexSpec& vertex) {
  BitsLsb bits;
  bits.Put(vertex.id, 32);
  bits.Put(static_cast<uint32_t>(vertex.edges.size()), 12);
  bits.Put(vertex.level, 2);
  bits.Put(vertex.foreignMask, 2);
  bits.Put(static_cast<uint32_t>(vertex.incoming.size()), 16);
  for (uint32_t id : vertex.incoming) {
    bits.Put(id, 32);
  }
  for (const EdgeSpec& edge : vertex.edges) {
    bits.Put(edge.target, 30);
    bits.Put(edge.directions, 2);
    // Put drops bits beyond the width, so more than 15 groups would write a wrong count in front
    // of the full list. The same holds for more than 127 via entries.
    bits.Put(static_cast<uint32_t>(edge.groups.size()), 4);
    for (const auto& [mask, cost] : edge.groups) {
      bits.Put(mask, 8);
      bits.Put(cost, 24);
    }
    // This one bit tells a reader which form follows. With a middle vertex set, the via list is
    // not written.
    if (edge.middle) {
      bits.Put(1, 1);
      bits.Put(*edge.middle, 32);
    } else {
      bits.Put(0, 1);
      bits.Put(static_cast<uint32_t>(edge.via.size()), 7);
      for (uint32_t id : edge.via) {
        bits.Put(id, 32);
      }
    }
  }
  return bits.Bytes();
}

FixtureMaps::FixtureMaps(const std::vector<MapSpec>& specs, const std::string& name) {
  routing_test::InstallMapMemory();
  for (const MapSpec& spec : specs) {
    map_writer::MapParams params;
    params.mapTag = spec.tag;
    params.code = spec.code;
    params.treeFlag = 0;
    params.bounds = map_writer::MapBounds{0, 0, 400000, 400000};
    map_writer::GrafWriter graf(params);
    std::vector<uint32_t> offsets;
    for (size_t i = 0; i < spec.roads.size(); ++i) {
      const RoadSpec& road = spec.roads[i];
      map_writer::ElementSpec element;
      element.kind = 0xA0;
      element.flags = road.noRoadAttributes ? 0x00 : 0x04;
      element.id = road.id;
      if (!road.noRoadAttributes) {
        element.roadAttributes = RoadAttributeBytes(road);
      }
      // Lines are 20 long and start 40 apart (1000 to 1020, 1040 to 1060), so no two roads touch.
      // Connections come from the lists alone.
      const int32_t x = 1000 + 40 * static_cast<int32_t>(i);
      element.shape = map_writer::Shape::Line({map_writer::MapPoint{x, 1000}, map_writer::MapPoint{x + 20, 1000}});
      offsets.push_back(graf.Add(element));
    }
    map_writer::MapArchiveWriter writer(params);
    writer.SetSection(map_writer::Tag("GRAF"), graf.Data());
    writer.SetSection(map_writer::Tag("GIDX"), map_writer::EncodeGidx(offsets));
    if (spec.rawBorders) {
      writer.SetSection(map_writer::Tag("BORD"), *spec.rawBorders);
    } else if (!spec.borders.empty()) {
      writer.SetSection(map_writer::Tag("BORD"), map_writer::EncodeBorders(spec.borders));
    }
    if (spec.routing) {
      writer.SetSection(map_writer::Tag("ROUT"), *spec.routing);
    }
    const std::string path = archive_fixtures::TempPath(name + "_" + std::to_string(spec.tag) + ".ost");
    writer.WriteTo(path);
    auto map = std::make_unique<MapArchive>();
    // Add is skipped when Open fails.
    if (!map->Open(path.c_str()) || !set_.Add(map.get())) {
      open_ = false;
    }
    // The set was given the raw pointer; moving the owner leaves the map at the same address.
    maps_.push_back(std::move(map));
  }
  SetMapSet(&set_);
}

FixtureMaps::~FixtureMaps() {
  // A set installed later by another object stays in place.
  if (GetMapSet() == &set_) {
    SetMapSet(nullptr);
  }
}

} // namespace routing_test
