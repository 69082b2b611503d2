/*
 * Builds a road map, writes it to a temporary file and opens it as an archive. The bounds are
 * worked out first, since the map parameters and both tree nodes use them; then each road becomes
 * an element whose offset goes into the segment index. The child node is filled in after the last
 * element, when the size of the element data is final. The result is null when the archive cannot
 * be opened.
 */
#include "ostrellib/position/tests/RoadMapFixture.h"

#include <algorithm>
#include <atomic>

#include "ostrellib/files/SharedBlockCache.h"
#include "ostrellib/system/AmemoryManager.h"

using namespace map_writer;

namespace road_fixture {

namespace {

// In C++ -5 % 4 is -1; adding 4 makes the remainder 3, so -5 goes down to -8 and not towards zero.
int32_t RoundDown4(int64_t value) { return static_cast<int32_t>(value - (((value % 4) + 4) % 4)); }
int32_t RoundUp4(int64_t value) { return RoundDown4(value + 3); }

} // namespace

std::unique_ptr<MapArchive> WriteRoadMap(uint8_t tag, const std::vector<Road>& roads,
                                         const std::vector<std::pair<std::string, Bytes>>& extra) {
  InstallMapMemory();
  int64_t lon0 = INT64_MAX, lon1 = INT64_MIN, lat0 = INT64_MAX, lat1 = INT64_MIN;
  for (const Road& road : roads) {
    for (const MapPoint& p : road.points) {
      lon0 = std::min<int64_t>(lon0, p.lon);
      lon1 = std::max<int64_t>(lon1, p.lon);
      lat0 = std::min<int64_t>(lat0, p.lat);
      lat1 = std::max<int64_t>(lat1, p.lat);
    }
  }
  if (roads.empty()) {
    lon0 = lon1 = kBaseLon;
    lat0 = lat1 = kBaseLat;
  }
  MapParams params;
  params.mapTag = tag;
  params.idWidth = 24;
  // The margin of 400 units gives even a single straight road bounds with some area, and rounding
  // outwards never eats into it.
  params.bounds = MapBounds{RoundDown4(lon0 - 400), static_cast<uint32_t>(RoundDown4(lat0 - 400)),
                            RoundUp4(lon1 + 400), static_cast<uint32_t>(RoundUp4(lat1 + 400))};
  // Tag 4 gives M, E, P and a zero byte, which is appended as a string of its own because a plain
  // literal would end before it.
  params.code = std::string("M") + static_cast<char>('A' + tag % 26) + "P" + std::string(1, '\0');
  GrafWriter graf(params);
  std::vector<uint32_t> offsets;
  for (size_t i = 0; i < roads.size(); ++i) {
    ElementSpec element;
    element.kind = roads[i].kind;
    element.kind2 = roads[i].kind2;
    element.flags = 0x04;
    element.roadAttributes = roads[i].attributes;
    if (element.roadAttributes.size() < 8) {
      element.roadAttributes.resize(8, 0);
    }
    element.id = static_cast<uint32_t>(i + 1);
    element.shape = Shape::Line(roads[i].points);
    offsets.push_back(graf.Add(element));
  }
  TreeNodeSpec root;
  root.first = 0;
  root.end = 0;
  root.rect = params.bounds;
  TreeNodeSpec child;
  child.first = 0;
  child.end = static_cast<uint32_t>(graf.Data().size());
  child.rect = params.bounds;
  child.nodeFlags = 1;
  root.children.push_back(child);

  MapArchiveWriter writer(params);
  writer.SetSection(Tag("GRAF"), graf.Data());
  writer.SetSection(Tag("GIDX"), EncodeGidx(offsets));
  writer.SetSection(Tag("TREE"), EncodeTree(root, params.categoryCount));
  for (const auto& [name, data] : extra) {
    // Only the first four characters are used, so a name needs at least four.
    char tagText[5] = {name[0], name[1], name[2], name[3], 0};
    writer.SetSection(Tag(tagText), data);
  }
  // A new number for each call keeps the maps of one process in separate files.
  static std::atomic<int> serial{0};
  const std::string path = archive_fixtures::TempPath("roads_" + std::to_string(serial++) + ".ost");
  writer.WriteTo(path);
  auto map = std::make_unique<MapArchive>();
  if (!map->Open(path.c_str())) {
    return nullptr;
  }
  return map;
}

} // namespace road_fixture
