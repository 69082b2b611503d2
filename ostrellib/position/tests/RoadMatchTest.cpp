// Projecting a point onto shape segments, collecting the roads around a
// point from a written map and ranking them.
#include <gtest/gtest.h>

#include "ostrellib/geomath/GeoDistance.h"
#include "ostrellib/position/RoadMatch.h"
#include "ostrellib/position/tests/RoadMapFixture.h"

using namespace road_fixture;
using ostrellib::position::CollectRoads;
using ostrellib::position::MatchRecord;
using ostrellib::position::MatchSegment;
using ostrellib::position::RankRoads;
using ostrellib::position::RoadList;

namespace {

GeoPoint G(const MapPoint& p) { return GeoPoint{p.lon, p.lat}; }

TEST(MatchSegment, ProjectsOrClampsToTheNearerEnd) {
  const GeoPoint a = G(At(0, 0));
  const GeoPoint b = G(At(1000, 0));  // due east
  const struct {
    const char* name;
    GeoPoint p;
    bool clamped;
    int32_t along;  // -1: the segment's length
    bool toNearerEnd;
  } cases[] = {
      {"on the segment", G(At(400, 0)), false, ApproxDistance(a, G(At(400, 0))), false},
      {"beside the segment", G(At(500, 80)), false, -2, false},
      {"before A", G(At(-300, 10)), true, 0, true},
      {"beyond B", G(At(1300, -10)), true, -1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MatchRecord m;
    MatchSegment(c.p, a, b, m);
    EXPECT_EQ(m.clamped, c.clamped);
    EXPECT_EQ(m.length, static_cast<uint32_t>(ApproxDistance(a, b)));
    EXPECT_EQ(m.toA, static_cast<uint32_t>(ApproxDistance(c.p, a)));
    EXPECT_EQ(m.toB, static_cast<uint32_t>(ApproxDistance(c.p, b)));
    EXPECT_EQ(m.bearing, 90);
    EXPECT_EQ(m.rankingDistance, m.distance);
    if (c.along == -1) {
      EXPECT_EQ(m.along, static_cast<int32_t>(m.length));
    } else if (c.along >= 0) {
      EXPECT_NEAR(m.along, c.along, 1);
    }
    if (c.toNearerEnd) {
      EXPECT_EQ(m.distance, std::min(m.toA, m.toB));
    } else {
      EXPECT_EQ(m.distance, m.perpendicular);
    }
  }
  // Exactly on the segment: no distance at all.
  MatchRecord on;
  MatchSegment(G(At(400, 0)), a, b, on);
  EXPECT_EQ(on.distance, 0u);
  EXPECT_EQ(on.angle, 0);
  // 80 units north at 45 degrees: the perpendicular is the north-south distance.
  MatchRecord beside;
  MatchSegment(G(At(500, 80)), a, b, beside);
  // Whole-degree angles: within a few per cent.
  EXPECT_NEAR(beside.perpendicular, ApproxDistance(G(At(500, 0)), G(At(500, 80))), 6);
  EXPECT_NEAR(beside.along, ApproxDistance(a, G(At(500, 0))), 20);
}

TEST(MatchSegment, ClampsBehindTheStartOfANorthboundSegment) {
  const GeoPoint a = G(At(0, 0));
  const GeoPoint b = G(At(0, 100));  // due north
  MatchRecord m;
  MatchSegment(G(At(0, -50)), a, b, m);
  EXPECT_EQ(m.bearing, 0);
  EXPECT_EQ(m.angle, 180);
  EXPECT_TRUE(m.clamped);
  EXPECT_EQ(m.along, 0);
  EXPECT_EQ(m.distance, m.toA);
  // Between the ends, seen from the north end: not clamped, on the line.
  MatchSegment(G(At(0, 50)), b, a, m);
  EXPECT_FALSE(m.clamped);
  EXPECT_EQ(m.distance, 0u);
  EXPECT_NEAR(m.along, ApproxDistance(b, G(At(0, 50))), 1);
}

class RoadsAround : public ::testing::Test {
protected:
  void SetUp() override {
    std::vector<Road> roads = {
        Road{{At(-200, 40), At(200, 40)}},                 // 1: near, north
        Road{{At(-200, -20), At(200, -20)}},               // 2: nearer, south
        {{At(-200, 60), At(200, 60)}, {}, 0x01},       // 3: a road of another second kind
        {{At(-200, -60), At(200, -60)}, {}, 0x00, 0x70},  // 4: not a road
        Road{{At(5000, 0), At(6000, 0)}},                  // 5: far east
        Road{{At(-100, 32), At(0, 32), At(100, 32)}},      // 6: two segments
    };
    map_ = WriteRoadMap(3, roads);
    ASSERT_NE(map_, nullptr);
    ASSERT_TRUE(maps_.Maps().Add(map_.get()));
  }

  std::unique_ptr<MapArchive> map_;
  ScopedMapSet maps_;
};

TEST_F(RoadsAround, CollectsTheRoadsOfTheSquareAndRanksTheirSegments) {
  RoadList roads;
  CollectRoads(G(At(0, 0)), 50, roads);
  std::vector<uint32_t> ids;
  for (const auto& road : roads) {
    ids.push_back(road->id);
    EXPECT_EQ((road->kind >> 16) & 0xFF, 3u);
  }
  EXPECT_EQ(ids, (std::vector<uint32_t>{1, 2, 6}));

  std::vector<MatchRecord> matches;
  ASSERT_TRUE(RankRoads(G(At(0, 0)), matches, 10000, roads));
  ASSERT_EQ(matches.size(), 4u);
  EXPECT_EQ(matches[0].segmentId, 2u);
  for (size_t i = 1; i < matches.size(); ++i) {
    EXPECT_LE(matches[i - 1].rankingDistance, matches[i].rankingDistance);
  }
  for (const MatchRecord& m : matches) {
    EXPECT_EQ(m.mapId, 3u);
    EXPECT_EQ(roads[m.element]->id, m.segmentId);
  }
  // The maximum drops the farther records; the point (0, 0) and an empty
  // list rank nothing.
  std::vector<MatchRecord> near;
  ASSERT_TRUE(RankRoads(G(At(0, 0)), near, matches[0].distance, roads));
  ASSERT_EQ(near.size(), 1u);
  EXPECT_EQ(near[0].segmentId, 2u);
  std::vector<MatchRecord> none;
  EXPECT_FALSE(RankRoads(GeoPoint{0, 0}, none, 10000, roads));
  EXPECT_FALSE(RankRoads(G(At(0, 0)), none, 10000, RoadList{}));
  EXPECT_TRUE(none.empty());

  // A wider square reaches the far road; no map set, no roads.
  RoadList wide;
  CollectRoads(G(At(0, 0)), 2000, wide);
  EXPECT_EQ(wide.size(), 4u);
  SetMapSet(nullptr);
  RoadList without;
  CollectRoads(G(At(0, 0)), 2000, without);
  EXPECT_TRUE(without.empty());
}

} // namespace
