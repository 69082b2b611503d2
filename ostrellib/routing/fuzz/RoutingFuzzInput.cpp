/*
 * Turns one fuzz input into small road maps, opens them through FixtureMaps and runs bounded
 * two-sided searches on an OverlayGraph. Header bytes choose the profile and the offsets or
 * lengths; the remaining bytes go in unparsed as routing, attribute or border data, while the
 * roads around them keep a fixed shape. Both entry points give 0 when the header is too short or
 * the maps do not open, otherwise the summed steps.
 */
#include "ostrellib/routing/fuzz/RoutingFuzzInput.h"

#include "ostrellib/routing/BidirectionalAStar.h"
#include "ostrellib/routing/OverlayGraph.h"
#include "ostrellib/routing/tests/RoutingFixtures.h"

namespace routing_fuzz {

namespace {

// The limit holds for each search; FuzzRoadAttributes runs four, so it returns at most 16000.
constexpr size_t kMaxSteps = 4000;
constexpr size_t kMaxAttributes = 510;

uint32_t Le16(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8);
}

routing_test::RoadSpec Road(uint32_t id, std::vector<uint32_t> listA, std::vector<uint32_t> listB) {
  routing_test::RoadSpec road;
  road.id = id;
  road.word0 = routing_test::RoadWord(0, 4, true, true, 40);
  road.listA = std::move(listA);
  road.listB = std::move(listB);
  return road;
}

size_t Search(ostrellib::routing::OverlayGraph& graph, const VertexKey& source, const VertexKey& target) {
  ostrellib::routing::BidirectionalAStar search(graph);
  search.Reset();
  // The graph is shared by successive searches, so its current vertex is reset before seeding.
  graph.ResetCurrentVertex();
  search.Seed(0, source, 0);
  search.Seed(1, target, 0);
  size_t steps = 0;
  while (steps < kMaxSteps && search.StepBalanced()) {
    ++steps;
  }
  return steps;
}

} // namespace

size_t FuzzVertexRecords(const uint8_t* data, size_t size) {
  if (size < 6) {
    return 0;
  }
  const uint32_t profile = data[0] % 10;
  const uint32_t source = Le16(data + 2);
  const uint32_t target = Le16(data + 4);
  routing_test::MapSpec map;
  map.tag = 1;
  map.roads = {Road(1, {2}, {}), Road(2, {3}, {1u | (1u << 31)}), Road(3, {}, {2u | (1u << 31)})};
  // The search keys below use these same offsets, so the searches start and end at vertices that
  // roads 1 and 3 name.
  map.roads[0].vertex0 = static_cast<int32_t>(source);
  map.roads[2].vertex0 = static_cast<int32_t>(target);
  map.routing = map_writer::Bytes(data + 6, data + size);
  routing_test::FixtureMaps maps({map}, "fuzz_vertex");
  if (!maps.IsOpen()) {
    return 0;
  }
  ostrellib::routing::OverlayGraph graph;
  graph.SetProfile(profile);
  graph.cacheFlag = data[1] & 1;
  if ((data[1] & 2) != 0) {
    graph.turnPenalties[VertexKey{1, source}][0] = ostrellib::routing::TurnRecord{1, 2, 0, 3};
    graph.turnPenalties[VertexKey{1, target}][1] = ostrellib::routing::TurnRecord{0, 2, 5, 0};
  }
  size_t steps = Search(graph, VertexKey{1, source}, VertexKey{1, target});
  // Enters from the pseudo-vertex of road 1 instead of the offset.
  steps += Search(graph, VertexKey{1, 1u | VertexKey::kPseudoVertex}, VertexKey{1, target});
  return steps;
}

size_t FuzzRoadAttributes(const uint8_t* data, size_t size) {
  if (size < 7) {
    return 0;
  }
  const uint32_t profile = data[0] % 10;
  size_t lengths[3] = {Le16(data + 1), Le16(data + 3), Le16(data + 5)};
  size_t at = 7;
  map_writer::Bytes parts[4];
  for (int i = 0; i < 3; ++i) {
    // Clamping keeps at within size: with 20 bytes and lengths 10, 10 and 5, the parts get 10, 3
    // and 0 bytes and the last one is empty.
    const size_t length = std::min(lengths[i], size - at);
    parts[i].assign(data + at, data + at + length);
    at += length;
  }
  parts[3].assign(data + at, data + size);
  for (int i = 0; i < 2; ++i) {
    if (parts[i].size() > kMaxAttributes) {
      // Cut after the split, so surplus bytes are dropped and do not shift into the next part.
      parts[i].resize(kMaxAttributes);
    }
  }
  routing_test::MapSpec one;
  one.tag = 1;
  one.roads = {Road(1, {2}, {2u | (1u << 31)}), Road(2, {1}, {1u | (1u << 31)})};
  one.roads[0].rawAttributes = parts[0];
  one.rawBorders = parts[2];
  routing_test::MapSpec two;
  two.tag = 2;
  // The explicit length keeps the zero byte in the string.
  two.code = std::string("BBB\0", 4);
  two.roads = {Road(1, {2}, {2u | (1u << 31)}), Road(2, {1}, {1u | (1u << 31)})};
  two.roads[0].rawAttributes = parts[1];
  two.rawBorders = parts[3];
  routing_test::FixtureMaps maps({one, two}, "fuzz_attributes");
  if (!maps.IsOpen()) {
    return 0;
  }
  ostrellib::routing::OverlayGraph graph;
  graph.SetProfile(profile);
  size_t steps = 0;
  for (uint32_t direction = 0; direction < 2; ++direction) {
    const VertexKey first{1, 1u | VertexKey::kPseudoVertex | (direction << 31)};
    // Takes the opposite top bit to first; searching both ways round crosses the two maps in
    // either order.
    const VertexKey second{2, 1u | VertexKey::kPseudoVertex | ((1 - direction) << 31)};
    steps += Search(graph, first, second);
    steps += Search(graph, second, first);
  }
  return steps;
}

} // namespace routing_fuzz
