/*
 * Decodes a byte string into a map and one route calculation over it, and encodes the well-formed
 * strings that fuzzing starts from. Both directions use the same junction and segment tables, so a
 * seed's connection lists agree with the geometry the decoder lays out. The decoder and the
 * encoder each spell out the byte layout, so a change to one needs the same change in the other.
 */
#include "ostrellib/routing/tests/RouteFuzzInput.h"

#include <algorithm>

#include "ostrellib/position/Location.h"
#include "ostrellib/routing/RouteCalculator.h"
#include "ostrellib/routing/tests/RouteFixtures.h"

using road_fixture::At;

namespace route_fuzz {

namespace {

constexpr size_t kMaxAttributes = 510;
constexpr uint8_t kFuzzMapTag = 2;

// Junctions of two rows of three; roads along both rows and across.
std::vector<road_fixture::MapPoint> Junctions() {
  return {At(0, 0), At(400, 0), At(800, 0), At(0, 400), At(400, 400), At(800, 400)};
}

std::vector<route_fixture::SegmentSpec> Segments() {
  const uint32_t ends[kRoadCount][2] = {{0, 1}, {1, 2}, {3, 4}, {4, 5}, {0, 3}, {1, 4}, {2, 5}};
  std::vector<route_fixture::SegmentSpec> segments(kRoadCount);
  for (size_t i = 0; i < kRoadCount; ++i) {
    segments[i].from = ends[i][0];
    segments[i].to = ends[i][1];
  }
  return segments;
}

} // namespace

bool FuzzRouteInput(const uint8_t* data, size_t size) {
  // Checked before the first read, so a null pointer with size 0 is accepted.
  if (size < 1) {
    return false;
  }
  const uint32_t profile = data[0] % 12;
  size_t at = 1;
  std::vector<road_fixture::Road> roads;
  const auto junctions = Junctions();
  const auto segments = Segments();
  for (size_t i = 0; i < kRoadCount; ++i) {
    size_t length = 0;
    if (at + 2 <= size) {
      // A stated length of 65535 becomes 510, then at most what is left. The cursor moves by the
      // reduced length, so the next road's length is read right after the bytes taken.
      length = std::min<size_t>(data[at] | (size_t{data[at + 1]} << 8), kMaxAttributes);
      at += 2;
    }
    length = std::min(length, size - std::min(at, size));
    Bytes attributes(data + at, data + at + length);
    at += length;
    roads.emplace_back(std::vector<road_fixture::MapPoint>{junctions[segments[i].from], junctions[segments[i].to]},
                       attributes);
  }
  std::vector<std::pair<std::string, Bytes>> extra;
  // A single byte left over cannot form a length: the remaining roads get empty attributes and
  // that byte becomes the routing data.
  if (at < size) {
    extra.emplace_back("ROUT", Bytes(data + at, data + size));
  }
  auto map = road_fixture::WriteRoadMap(kFuzzMapTag, roads, extra);
  if (map == nullptr) {
    return false;
  }
  // Declared after the map, so the set, which was given a raw pointer, is destroyed before it.
  road_fixture::ScopedMapSet maps;
  maps.Maps().Add(map.get());
  ostrellib::routing::OverlayGraph graph;
  graph.SetProfile(profile);
  // The points lie beside the middle of road 1 and of road 4, in opposite rows, so a route between
  // them has to use a road across.
  const road_fixture::MapPoint from = At(200, 40);
  const road_fixture::MapPoint to = At(600, 360);
  ostrellib::routing::RouteCalculator calculator(
      graph, nullptr, std::make_unique<ostrellib::position::Location>(GeoPoint{from.lon, from.lat}, 0),
      std::make_unique<ostrellib::position::Location>(GeoPoint{to.lon, to.lat}, 0));
  return ostrellib::routing::RunRouteCalculation(calculator) == 1 && calculator.Search().Found();
}

// Roads without an entry are written with length 0, which keeps the seven length fields in place.
// Attributes must not exceed 510 bytes, or the decoder would read the rest as the next road's
// length.
Bytes EncodeRouteFuzzInput(uint8_t profile, const std::vector<Bytes>& attributes, const Bytes& routing) {
  Bytes out{profile};
  for (size_t i = 0; i < kRoadCount; ++i) {
    const Bytes& a = i < attributes.size() ? attributes[i] : Bytes{};
    out.push_back(static_cast<uint8_t>(a.size()));
    out.push_back(static_cast<uint8_t>(a.size() >> 8));
    out.insert(out.end(), a.begin(), a.end());
  }
  out.insert(out.end(), routing.begin(), routing.end());
  return out;
}

std::vector<Bytes> RouteFuzzSeeds() {
  std::vector<Bytes> seeds;
  auto segments = Segments();
  auto attributesOf = [&](const std::vector<route_fixture::SegmentSpec>& specs) {
    std::vector<Bytes> attributes;
    for (const auto& road : route_fixture::BuildRoads(Junctions(), specs)) {
      attributes.push_back(road.attributes);
    }
    return attributes;
  };
  // These seeds are encoded before any vertex id is set below, so their roads name no graph
  // vertex.
  for (uint8_t profile : {0, 3, 9}) {
    seeds.push_back(EncodeRouteFuzzInput(profile, attributesOf(segments), {}));
  }
  // An overlay over the digitised directions: each vertex with an edge to
  // the next and a shortcut over it to the one after.
  constexpr uint32_t n = kRoadCount;
  std::vector<route_fixture::VertexSpec> vertices(n);
  for (uint32_t i = 0; i < n; ++i) {
    vertices[i].storedId = i + 1;
    vertices[i].level = static_cast<uint8_t>(i % 2);
    // Adding n first keeps the unsigned subtraction from wrapping: vertex 0 gets 6 as its
    // predecessor.
    vertices[i].incoming = {(i + n - 1) % n};
    vertices[i].edges.push_back(route_fixture::EdgeSpec{(i + 1) % n, 3, 60, -1, {}});
    // The shortcut costs 120, the sum of the two edges of 60 it spans. For vertex 6 the middle is
    // 0 and the target 1.
    vertices[i].edges.push_back(route_fixture::EdgeSpec{(i + 2) % n, 1, 120, static_cast<int32_t>((i + 1) % n), {}});
    vertices[i].edges.push_back(route_fixture::EdgeSpec{(i + 3) % n, 2, 200, -1, {(i + 1) | 0x80000000u}});
  }
  std::vector<uint32_t> offsets;
  const Bytes routing = route_fixture::EncodeRouting(vertices, &offsets);
  for (size_t i = 0; i < kRoadCount; ++i) {
    // A vertex's id is its byte offset, so the ids are known only after encoding. The other
    // direction keeps kNoVertex, as the overlay has no vertices for it.
    segments[i].vertex0 = offsets[i];
  }
  for (uint8_t profile : {0, 5}) {
    seeds.push_back(EncodeRouteFuzzInput(profile, attributesOf(segments), routing));
  }
  return seeds;
}

} // namespace route_fuzz
