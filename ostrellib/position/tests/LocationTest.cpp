// Snapping points to the roads of a small written map: the growing search
// radius, the fixed radius with its ranking of road ends, positions along a
// road's shape, and reading candidates' elements.
#include <gtest/gtest.h>

#include "ostrellib/address/ARelement.h"
#include "ostrellib/geomath/GeoDistance.h"
#include "ostrellib/position/Location.h"
#include "ostrellib/position/tests/RoadMapFixture.h"
#include "tests/support/CaptureSink.h"

using namespace road_fixture;
using ostrellib::position::CollectRoads;
using ostrellib::position::Location;
using ostrellib::position::MatchRecord;
using ostrellib::position::RankRoads;
using ostrellib::position::RoadList;
using ostrellib::position::SegmentCandidate;

namespace {

GeoPoint G(const MapPoint& p) { return GeoPoint{p.lon, p.lat}; }

// The northward offset (map units) whose distance first reaches `decimetres`.
int32_t NorthFor(int32_t east, uint32_t decimetres) {
  int32_t k = 0;
  while (static_cast<uint32_t>(ApproxDistance(G(At(east, 0)), G(At(east, k)))) < decimetres) {
    ++k;
  }
  return k;
}

int32_t Round4(int32_t value) { return value - (((value % 4) + 4) % 4); }

// Groups of roads far enough apart that no search of one reaches another.
constexpr int32_t kShapeGroup = 0;
constexpr int32_t kSquareGroup = 100000;
constexpr int32_t kFarGroup = 200000;
constexpr int32_t kRadiusGroup = 300000;

class SnappingMap : public ::testing::Test {
protected:
  void SetUp() override {
    // Shape points lie on multiples of 4 units; the probe points anywhere.
    k20m_ = NorthFor(kShapeGroup, 200);
    k200m_ = Round4(NorthFor(kFarGroup, 2000));
    k900_ = NorthFor(kRadiusGroup, 900);
    k300_ = Round4(k900_ + NorthFor(kRadiusGroup, 300)) - k900_;
    k950_ = Round4(k900_ + NorthFor(kRadiusGroup, 950)) - k900_;
    const int32_t k45m = Round4(NorthFor(kSquareGroup, 450));
    std::vector<Road> roads = {
        // 1: a road of four points running east.
        Road{{At(kShapeGroup - 3000, 0), At(kShapeGroup - 1000, 0), At(kShapeGroup, 0), At(kShapeGroup + 2000, 0)}},
        // 2 and 3: 45 m north, and 40 m east (outside the first square, whose
        // east-west side is shorter on the ground than its north-south one).
        Road{{At(kSquareGroup - 1000, k45m), At(kSquareGroup + 1000, k45m)}},
        Road{{At(kSquareGroup + 228, -1000), At(kSquareGroup + 228, 1000)}},
        // 4: 200 m north of its group.
        Road{{At(kFarGroup - 1000, k200m_), At(kFarGroup + 1000, k200m_)}},
        // Around the probe point k900_ south of the group: 5 about 30 m
        // south of it; 6 running north from 90 m north; 7 about 95 m south.
        Road{{At(kRadiusGroup - 300, -k900_ - k300_), At(kRadiusGroup + 300, -k900_ - k300_)}},
        Road{{At(kRadiusGroup, 0), At(kRadiusGroup, 1000)}},
        Road{{At(kRadiusGroup - 300, -k900_ - k950_), At(kRadiusGroup + 300, -k900_ - k950_)}},
    };
    map_ = WriteRoadMap(4, roads);
    ASSERT_NE(map_, nullptr);
    ASSERT_TRUE(maps_.Maps().Add(map_.get()));
  }

  int32_t k20m_ = 0, k200m_ = 0, k300_ = 0, k900_ = 0, k950_ = 0;
  std::unique_ptr<MapArchive> map_;
  ScopedMapSet maps_;
};

TEST_F(SnappingMap, NearestRoadWithAGrowingRadius) {
  const struct {
    const char* name;
    MapPoint point;
    uint32_t segmentId;
    uint32_t extraCost;  // 0xFFFFFFFF: none expected
    uint32_t tolerance;
  } cases[] = {
      {"on the road", At(kShapeGroup + 500, 0), 1, 0, 0},
      {"20 m away, first pass", At(kShapeGroup + 500, k20m_), 1, 200 / 30, 1},
      {"45 m north beats a nearer road outside the first square", At(kSquareGroup, 0), 2, 450 / 30, 1},
      {"200 m away, second pass", At(kFarGroup, 0), 4, 2000 / 30, 1},
      {"the point (0, 0)", MapPoint{0, 0}, 0, 0xFFFFFFFFu, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    lmv::testing::CaptureSink sink("Location");
    Location location(G(c.point), 0);
    if (c.extraCost == 0xFFFFFFFFu) {
      EXPECT_FALSE(location.EnsureCandidates());
      EXPECT_EQ(location.CandidateCount(), 0u);
      EXPECT_TRUE(sink.Has("Location magneting reached maximal radius."));
      // Converted once: asking again searches no more.
      EXPECT_FALSE(location.EnsureCandidates());
      EXPECT_EQ(sink.Messages().size(), 1u);
      EXPECT_EQ(location.GetElement(0), nullptr);
      continue;
    }
    ASSERT_TRUE(location.EnsureCandidates());
    ASSERT_EQ(location.CandidateCount(), 1u);
    const SegmentCandidate& candidate = location.GetCandidate(0);
    EXPECT_EQ(candidate.mapId, 4u);
    EXPECT_EQ(candidate.segmentId, c.segmentId);
    EXPECT_NEAR(candidate.extraCost, c.extraCost, c.tolerance);
    EXPECT_EQ(candidate.direction, 0);
    EXPECT_EQ(candidate.twoWay, 1);
    EXPECT_EQ(candidate.flag, 0);
    ASSERT_NE(location.GetElement(0), nullptr);
    EXPECT_EQ(location.GetElement(0)->id, c.segmentId);
    EXPECT_TRUE(sink.Messages().empty());
  }
}

TEST_F(SnappingMap, PositionsAlongTheFirstShapePart) {
  const GeoPoint p0 = G(At(kShapeGroup - 3000, 0));
  const GeoPoint p1 = G(At(kShapeGroup - 1000, 0));
  const GeoPoint p2 = G(At(kShapeGroup, 0));
  const struct {
    int32_t east;
    uint32_t expected;
  } cases[] = {
      {kShapeGroup - 3000, 0},
      {kShapeGroup - 2000, static_cast<uint32_t>(ApproxDistance(p0, G(At(kShapeGroup - 2000, 0))))},
      {kShapeGroup + 500, static_cast<uint32_t>(ApproxDistance(p0, p1) + ApproxDistance(p1, p2) +
                                                ApproxDistance(p2, G(At(kShapeGroup + 500, 0))))},
  };
  for (const auto& c : cases) {
    Location location(G(At(c.east, 0)), 0);
    ASSERT_TRUE(location.EnsureCandidates());
    EXPECT_NEAR(location.GetCandidate(0).position, c.expected, 1) << c.east;
    EXPECT_EQ(location.GetCandidate(0).extraCost, 0u);
  }
}

TEST_F(SnappingMap, WithinARadiusARoadEndRanksHalfTheRadiusFartherAndStopsTheList) {
  const GeoPoint p = G(At(kRadiusGroup, -k900_));
  // What the ranking sees: road 6's nearest point is its end, 900 dm away.
  RoadList roads;
  CollectRoads(p, 100, roads);
  std::vector<MatchRecord> matches;
  ASSERT_TRUE(RankRoads(p, matches, 1000, roads));
  ASSERT_EQ(matches.size(), 3u);
  EXPECT_EQ(matches[1].segmentId, 6u);
  EXPECT_TRUE(matches[1].clamped);
  EXPECT_EQ(matches[1].distance, 900u);
  EXPECT_EQ(matches[2].segmentId, 7u);
  EXPECT_FALSE(matches[2].clamped);
  EXPECT_GT(matches[2].distance, 900u);
  EXPECT_LE(matches[2].distance, 1000u);

  // Road 6 ranks at 900 + 500 = 1,400 dm, beyond 1,000: the list stops
  // there, so road 7 (950 dm, within the radius) is not taken either.
  Location location(p, 100);
  ASSERT_TRUE(location.EnsureCandidates());
  ASSERT_EQ(location.CandidateCount(), 1u);
  EXPECT_EQ(location.GetCandidate(0).segmentId, 5u);
  EXPECT_NEAR(location.GetCandidate(0).extraCost, 300 / 30, 1);
  EXPECT_EQ(location.GetCandidate(0).twoWay, 1);

  // A wider radius keeps the end (900 + 1,000 is within 2,000) and takes
  // every road in ranking order.
  Location wide(p, 200);
  ASSERT_TRUE(wide.EnsureCandidates());
  std::vector<uint32_t> ids;
  for (uint32_t i = 0; i < wide.CandidateCount(); ++i) {
    ids.push_back(wide.GetCandidate(i).segmentId);
  }
  EXPECT_EQ(ids, (std::vector<uint32_t>{5, 6, 7}));
}

TEST_F(SnappingMap, AnIndexBeyondTheCandidatesReadsTheEmptyCandidate) {
  Location location(G(At(kShapeGroup + 500, 0)), 0);
  const SegmentCandidate& beyond = location.GetCandidate(1);
  EXPECT_EQ(beyond, SegmentCandidate{});
  EXPECT_EQ(&beyond, &location.GetCandidate(7));
  EXPECT_EQ(location.CandidateCount(), 1u);  // the first read converted the point
  EXPECT_EQ(location.GetElement(1), nullptr);
}

TEST_F(SnappingMap, NamedCandidatesReadTheirElementsAndAnUnreadableOneIsLogged) {
  lmv::testing::CaptureSink sink("Location");
  Location location(G(At(kShapeGroup, 0)), 0);
  location.AddCandidate(SegmentCandidate{4, 99, 0, 0, 1, 0, 0});
  location.AddCandidate(SegmentCandidate{4, 3, 10, 1, 0, 5, 0});
  ASSERT_TRUE(location.EnsureCandidates());
  EXPECT_EQ(location.CandidateCount(), 2u);  // the point is never converted
  EXPECT_EQ(location.GetElement(0), nullptr);
  EXPECT_TRUE(sink.Has("Could not read element with map id 4 and segment id 99."));
  ARelement* element = location.GetElement(1);
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->id, 3u);
  EXPECT_EQ(location.GetElement(1), element);  // kept
  EXPECT_EQ(sink.Messages().size(), 1u);
  EXPECT_EQ(location.ToText(), "");
}

} // namespace
