// Points and rectangles: normalisation, extension, containment through the
// longitude wrap, outcodes, clipping, overlap and intersection, and damaged
// coordinates far outside the unit range.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "ostrellib/geomath/GeoRect.h"
#include "ostrellib/geomath/ShapePart.h"
#include "ostrellib/geomath/tests/ShapeChainFixture.h"

namespace {

using geomath_test::AsChain;
using geomath_test::ChainWords;

constexpr uint32_t kFlag30 = 0x40000000;
constexpr uint32_t kFlag31 = 0x80000000;
constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();

TEST(GeoPointTest, NormalizeFoldsLongitudeAndClampsLatitude) {
  struct Case {
    GeoPoint in;
    GeoPoint expected;
  };
  const Case cases[] = {
      {{324000001, 100}, {1, 100}},
      {{162000000, 100}, {162000000, 100}},  // the 180th meridian stays
      {{162000001, 100}, {1, 100}},
      {{-5, 100}, {-5, 100}},                // negative longitudes are left alone
      {{kInt32Max, 100}, {kInt32Max - 13 * 162000000, 100}},
      {{0, 81000001}, {0, 81000000}},
      {{0, 81000001 | kFlag31}, {0, 81000000}},    // flags cleared with the clamp
      {{0, 81000000 | kFlag30}, {0, 81000000 | kFlag30}},  // in range: flags kept
      {{0, kGeoLatitudeMask | kFlag31 | kFlag30}, {0, 81000000}},
  };
  for (const Case& c : cases) {
    GeoPoint p = c.in;
    p.Normalize();
    EXPECT_EQ(p, c.expected) << c.in.lon << ", " << c.in.lat;
  }
}

TEST(GeoRectTest, ExtendingTheEmptyRectangleGivesTheDegenerateOne) {
  GeoRect rect;
  EXPECT_TRUE(rect.IsEmpty());
  EXPECT_TRUE(rect.ExtendByPoint({1000, 2000 | kFlag31}));
  EXPECT_EQ(rect, (GeoRect{1000, 2000, 1000, 2000}));  // stored without flags
  EXPECT_FALSE(rect.ExtendByPoint({1000, 2000}));
  EXPECT_FALSE(rect.ExtendByPoint({1000, 2000 | kFlag30}));

  // Each bound moves on its own.
  struct Case {
    GeoPoint point;
    GeoRect expected;
  };
  const Case cases[] = {
      {{900, 2000}, {900, 2000, 1000, 2000}},
      {{950, 1500 | kFlag31}, {900, 1500, 1000, 2000}},
      {{1200, 1600}, {900, 1500, 1200, 2000}},
      {{1000, 2500}, {900, 1500, 1200, 2500}},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(rect.ExtendByPoint(c.point));
    EXPECT_EQ(rect, c.expected);
  }
  EXPECT_FALSE(rect.ExtendByPoint({1000, 2000}));
}

TEST(GeoRectTest, EmptyMeansANorthEastCornerAtZero) {
  EXPECT_TRUE((GeoRect{}).IsEmpty());
  EXPECT_TRUE((GeoRect{500, 600, 0, 0}).IsEmpty());
  EXPECT_TRUE((GeoRect{500, 600, 0, kFlag31}).IsEmpty());
  EXPECT_FALSE((GeoRect{0, 0, 0, 1}).IsEmpty());
  EXPECT_FALSE((GeoRect{0, 0, 1, 0}).IsEmpty());

  // An empty rectangle with a south-west corner still becomes the point's.
  GeoRect rect{500, 600, 0, 0};
  EXPECT_TRUE(rect.ExtendByPoint({7, 8}));
  EXPECT_EQ(rect, (GeoRect{7, 8, 7, 8}));
}

TEST(GeoRectTest, ContainmentHalfOpenAndInclusive) {
  const GeoRect rect{1000, 2000, 3000, 4000};
  const GeoRect degenerate{1000, 2000, 1000, 2000};
  const GeoRect wrapping{161900000, 2000, 162100000, 4000};
  struct Case {
    const char* what;
    GeoRect rect;
    GeoPoint point;
    bool halfOpen;
    bool inclusive;
    int32_t offsetAfter;  // the inclusive test's offset, starting at 7
  };
  const Case cases[] = {
      {"inside", rect, {2000, 3000}, true, true, 7},
      {"south-west corner", rect, {1000, 2000}, true, true, 7},
      {"on lon1", rect, {3000, 3000}, false, true, 7},
      {"on lat1", rect, {2000, 4000}, false, true, 7},
      {"north-east corner", rect, {3000, 4000}, false, true, 7},
      {"west", rect, {999, 3000}, false, false, 7 + 162000000},
      {"east", rect, {3001, 3000}, false, false, 7 + 162000000},
      {"south", rect, {2000, 1999}, false, false, 7},
      {"north", rect, {2000, 4001}, false, false, 7},
      {"degenerate, its own point", degenerate, {1000, 2000}, false, true, 7},
      {"flag 31", rect, {2000, 3000 | kFlag31}, true, true, 7},
      {"flag 30", rect, {2000, 3000 | kFlag30}, true, true, 7},
      {"flags, north", rect, {2000, 4001 | kFlag31 | kFlag30}, false, false, 7},
      {"flags on lat1", rect, {2000, 4000 | kFlag30}, false, true, 7},
      {"through the wrap", wrapping, {50000, 3000}, true, true, 7 + 162000000},
      {"through the wrap, flagged", wrapping, {50000, 3000 | kFlag31}, true, true, 7 + 162000000},
      {"beyond the wrapped edge", wrapping, {200000, 3000}, false, false, 7 + 162000000},
      {"on the wrapped edge", wrapping, {100000, 3000}, false, true, 7 + 162000000},
      {"before the meridian", wrapping, {161950000, 3000}, true, true, 7},
      // A damaged longitude near the top of the 32-bit range: the shift must
      // not wrap it round to a small value inside the rectangle.
      {"damaged longitude", rect, {kInt32Max, 3000}, false, false, 7 + 162000000},
      {"damaged longitude, wrapping", wrapping, {kInt32Max - 100000000, 3000}, false, false, 7 + 162000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.rect.ContainsPoint(c.point), c.halfOpen);
    int32_t offset = 7;
    EXPECT_EQ(c.rect.ContainsPointInclusive(c.point, &offset), c.inclusive);
    EXPECT_EQ(offset, c.offsetAfter);
    EXPECT_EQ(c.rect.ContainsPointInclusive(c.point), c.inclusive);
  }
}

TEST(GeoRectTest, OutCodes) {
  const GeoRect rect{1000, 2000, 3000, 4000};
  struct Case {
    GeoPoint point;
    uint32_t code;
  };
  const Case cases[] = {
      {{2000, 3000}, 0},
      {{1000, 2000}, 0},
      {{3000, 4000}, 0},
      {{999, 3000}, GeoRect::kWest},
      {{2000, 4001}, GeoRect::kNorth},
      {{3001, 3000}, GeoRect::kEast},
      {{2000, 1999}, GeoRect::kSouth},
      {{999, 4001}, GeoRect::kWest | GeoRect::kNorth},
      {{3001, 4001}, GeoRect::kEast | GeoRect::kNorth},
      {{3001, 1999}, GeoRect::kEast | GeoRect::kSouth},
      {{999, 1999}, GeoRect::kWest | GeoRect::kSouth},
      {{2000, 3000 | kFlag31 | kFlag30}, 0},
      {{-1, 0}, GeoRect::kWest | GeoRect::kSouth},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rect.OutCode(c.point), c.code) << c.point.lon << ", " << c.point.lat;
  }
}

TEST(GeoRectTest, ClipSegmentCases) {
  const GeoRect rect{1000, 1000, 2000, 2000};
  struct Case {
    const char* what;
    GeoRect rect;
    GeoPoint a, b;
    bool inside;
    GeoPoint outA, outB;
    int32_t codeA = -1, codeB = -1;
  };
  const Case cases[] = {
      {"wholly inside, flags cleared", rect, {1100, 1200 | kFlag31}, {1900, 1800 | kFlag30}, true, {1100, 1200},
       {1900, 1800}},
      {"on the edges", rect, {1000, 1000}, {2000, 2000}, true, {1000, 1000}, {2000, 2000}},
      {"wholly west", rect, {100, 1200}, {900, 1800}, false, {0, 0}, {0, 0}},
      {"wholly north", rect, {1100, 2100}, {1900, 2500}, false, {0, 0}, {0, 0}},
      {"past a corner", rect, {500, 1400}, {1400, 2600}, false, {0, 0}, {0, 0}},
      // Cut once at lat1: the crossing 1500 + 600 x 500 / 700 = 1928 is inside.
      {"north, cut once", rect, {1500, 1500}, {2100, 2200}, true, {1500, 1500}, {1928, 2000}},
      // Cut at lat1 (1500 + 1100 x 500 / 700 = 2285, still east of lon1),
      // then at lon1: 1500 + 500 x 500 / 785 = 1818.
      {"north-east, cut twice", rect, {1500, 1500}, {2600, 2200}, true, {1500, 1500}, {2000, 1818}},
      {"both ends cut", rect, {500, 1500}, {2500, 1500}, true, {1000, 1500}, {2000, 1500}},
      {"south to north through", rect, {1500, 0}, {1500, 3000}, true, {1500, 1000}, {1500, 2000}},
      {"the first end moves first", rect, {2500, 2500}, {500, 500}, true, {2000, 2000}, {1000, 1000}},
      // Given outcodes are taken as they stand.
      {"given codes", rect, {1500, 1500}, {2500, 1500}, true, {1500, 1500}, {2000, 1500}, 0, GeoRect::kEast},
      // Coordinates a whole 32-bit range apart: the differences are formed in
      // 64 bits. West cut: 40,000,000 x 2e9 / 4e9 = 20,000,000; east cut:
      // 20,000,000 + 20,000,000 x 100 / 2e9 = 20,000,001.
      {"damaged longitudes", {0, 0, 100, 40000000}, {-2000000000, 0}, {2000000000, 40000000}, true,
       {0, 20000000}, {100, 20000001}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GeoPoint outA{-9, 9}, outB{-9, 9};
    EXPECT_EQ(c.rect.ClipSegment(c.a, c.b, outA, outB, c.codeA, c.codeB), c.inside);
    EXPECT_EQ(outA, c.outA);
    EXPECT_EQ(outB, c.outB);
  }
}

TEST(GeoRectTest, ClipSegmentWithCodesThatDoNotFitTheSegmentIsDefined) {
  // A caller's outcode claims "north" for an end point level with its
  // partner: there is no crossing to compute, and the segment is not clipped.
  const GeoRect rect{1000, 1000, 2000, 2000};
  GeoPoint outA, outB;
  EXPECT_FALSE(rect.ClipSegment({1500, 1500}, {1600, 1500}, outA, outB, GeoRect::kNorth, 0));
  EXPECT_EQ(outA, GeoPoint{});
  EXPECT_EQ(outB, GeoPoint{});
}

// The distance in units from a point to the segment a-b.
double DistanceToSegment(const GeoPoint& p, const GeoPoint& a, const GeoPoint& b) {
  const double ax = a.lon, ay = a.Lat(), bx = b.lon, by = b.Lat();
  const double dx = bx - ax, dy = by - ay;
  const double length2 = dx * dx + dy * dy;
  double t = length2 == 0 ? 0 : ((p.lon - ax) * dx + (p.Lat() - ay) * dy) / length2;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(ax + t * dx - p.lon, ay + t * dy - p.Lat());
}

// Random segments clipped against random rectangles: the clipped ends lie
// inside the rectangle (edges included), carry no flags, and lie on the
// segment within one unit for each cut that moved them (every cut truncates
// its crossing and the next cut starts from it, so an end cut at two edges may
// be up to two units off); a segment is rejected only when no point of it
// lies inside.
TEST(GeoRectTest, ClippedSegmentsLieInsideAndOnTheSegment) {
  std::mt19937 random(20261217);
  std::uniform_int_distribution<int32_t> lonOf(0, 162000000);
  std::uniform_int_distribution<int32_t> latOf(0, 81000000);
  std::uniform_int_distribution<int32_t> smallOf(0, 2000);
  int accepted = 0;
  for (int i = 0; i < 20000; ++i) {
    // Half the cases at a small scale, where crossings lie near corners.
    const bool small = i % 2 == 0;
    auto lon = [&] { return small ? smallOf(random) : lonOf(random); };
    auto lat = [&] { return static_cast<uint32_t>(small ? smallOf(random) : latOf(random)); };
    GeoRect rect;
    rect.ExtendByPoint({lon(), lat()});
    rect.ExtendByPoint({lon(), lat()});
    const GeoPoint a{lon(), lat() | (i % 3 == 0 ? kFlag31 : 0)};
    const GeoPoint b{lon(), lat()};
    GeoPoint outA, outB;
    if (!rect.ClipSegment(a, b, outA, outB)) {
      EXPECT_EQ(outA, GeoPoint{});
      EXPECT_EQ(outB, GeoPoint{});
      for (int k = 0; k <= 64; ++k) {
        const double x = a.lon + (b.lon - static_cast<double>(a.lon)) * k / 64;
        const double y = a.Lat() + (b.Lat() - static_cast<double>(a.Lat())) * k / 64;
        ASSERT_FALSE(x > rect.lon0 + 2 && x < rect.lon1 - 2 && y > rect.Lat0() + 2 && y < rect.Lat1() - 2)
            << "case " << i;
      }
      continue;
    }
    ++accepted;
    for (const GeoPoint& out : {outA, outB}) {
      ASSERT_EQ(out.lat & ~kGeoLatitudeMask, 0u) << "case " << i;
      ASSERT_TRUE(rect.ContainsPointInclusive(out)) << "case " << i;
      ASSERT_LT(DistanceToSegment(out, a, b), 2.0) << "case " << i;
    }
  }
  EXPECT_GT(accepted, 2000);
}

// Segments from inside a rectangle across its north edge only: one cut, and
// the crossing lies on the segment within one unit.
TEST(GeoRectTest, AnEndCutOnceLiesWithinOneUnitOfTheSegment) {
  std::mt19937 random(17122026);
  std::uniform_int_distribution<int32_t> lonOf(1000, 2000);
  std::uniform_int_distribution<int32_t> insideLat(1000, 2000);
  std::uniform_int_distribution<int32_t> northLat(2001, 100000);
  const GeoRect rect{1000, 1000, 2000, 2000};
  for (int i = 0; i < 20000; ++i) {
    const GeoPoint a{lonOf(random), static_cast<uint32_t>(insideLat(random))};
    const GeoPoint b{lonOf(random), static_cast<uint32_t>(northLat(random))};
    GeoPoint outA, outB;
    ASSERT_TRUE(rect.ClipSegment(a, b, outA, outB)) << "case " << i;
    ASSERT_EQ(outA, a);
    ASSERT_EQ(outB.Lat(), 2000);
    ASSERT_LE(DistanceToSegment(outB, a, b), 1.0) << "case " << i;
  }
}

TEST(GeoRectTest, IntersectsAndIntersection) {
  const GeoRect wide{161000000, 1000, 163000000, 5000};
  struct Case {
    const char* what;
    GeoRect reference, tested;
    bool intersects;
    bool hasIntersection;
    GeoRect out;  // starts as {-1, 77, -2, 88}
  };
  const Case cases[] = {
      {"across the meridian", wide, {500000, 2000, 2000000, 4000}, true, true, {500000, 2000, 1000000, 4000}},
      {"before the meridian", wide, {160000000, 0, 161500000, 9000}, true, true, {161000000, 1000, 161500000, 5000}},
      {"beyond the wrapped edge", wide, {1500000, 2000, 2000000, 4000}, false, false, {-1, 2000, -2, 4000}},
      {"touching edges", {1000, 1000, 2000, 2000}, {2000, 2000, 3000, 3000}, true, true, {2000, 2000, 2000, 2000}},
      {"north of it", {1000, 1000, 2000, 2000}, {1000, 2001, 3000, 3000}, false, false, {-1, 77, -2, 88}},
      {"south of it", {1000, 1000, 2000, 2000}, {1000, 0, 3000, 999}, false, false, {-1, 77, -2, 88}},
      {"flagged latitudes", {1000, 1000, 2000, 2000 | kFlag31}, {1500, 1500 | kFlag30, 3000, 3000}, true, true,
       {1500, 1500, 2000, 2000}},
      {"inside", {1000, 1000, 2000, 2000}, {1200, 1200, 1300, 1300}, true, true, {1200, 1200, 1300, 1300}},
      // A damaged tested rectangle near the top of the 32-bit range is no
      // overlap: its shifted longitudes must not wrap round to small values.
      {"damaged longitudes", wide, {kInt32Max - 10, 2000, kInt32Max, 4000}, false, false, {-1, 2000, -2, 4000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.tested.Intersects(c.reference), c.intersects);
    GeoRect out{-1, 77, -2, 88};
    EXPECT_EQ(c.reference.Intersection(c.tested, out), c.hasIntersection);
    EXPECT_EQ(out, c.out);
  }
}

TEST(GeoRectTest, StrictAndInclusiveOverlapAndContainment) {
  const GeoRect reference{1000, 1000, 2000, 2000};
  const GeoRect wide{161000000, 1000, 163000000, 5000};
  struct Case {
    const char* what;
    GeoRect reference, tested;
    bool strict, inclusive, contains;
  };
  const Case cases[] = {
      {"sharing the west edge", reference, {500, 1200, 1000, 1800}, false, true, false},
      {"sharing the east edge", reference, {2000, 1200, 2500, 1800}, false, true, false},
      {"sharing the north edge", reference, {1200, 2000, 1800, 2500}, false, true, false},
      {"sharing a corner", reference, {2000, 2000, 2500, 2500}, false, true, false},
      {"itself", reference, reference, true, true, true},
      {"inside", reference, {1200, 1200, 1800, 1800}, true, true, true},
      {"crossing the east edge", reference, {1500, 1200, 2500, 1800}, true, true, false},
      {"apart", reference, {2001, 1200, 2500, 1800}, false, false, false},
      {"north of it", reference, {1200, 2001, 1800, 2500}, false, false, false},
      {"flagged latitudes inside", reference, {1200, 1200 | kFlag31, 1800, 2000 | kFlag30}, true, true, true},
      {"across the meridian", wide, {500000, 1000, 900000, 5000}, true, true, true},
      {"across the meridian, past the wrapped edge", wide, {500000, 1000, 1000001, 5000}, true, true, false},
      {"beyond the wrapped edge", wide, {1000001, 1000, 1500000, 5000}, false, false, false},
      {"on the wrapped edge", wide, {1000000, 1000, 1500000, 5000}, false, true, false},
      // A damaged tested rectangle near the top of the 32-bit range: its
      // shifted longitudes must not wrap round to small values.
      {"damaged longitudes", wide, {kInt32Max - 10, 1000, kInt32Max, 5000}, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.tested.OverlapsStrict(c.reference), c.strict);
    EXPECT_EQ(c.tested.OverlapsInclusive(c.reference), c.inclusive);
    EXPECT_EQ(c.reference.ContainsRect(c.tested), c.contains);
  }
}

TEST(ShapePartTest, IntersectsRectWithTheWrapAndItsOffset) {
  const GeoRect view{161900000, 1000, 162100000, 5000};
  struct Case {
    const char* what;
    GeoRect bounds;
    bool intersects;
    int32_t offsetAfter;
  };
  const Case cases[] = {
      {"overlapping directly", {161800000, 2000, 161950000, 3000}, true, 0},
      {"through the wrap", {50000, 2000, 60000, 3000}, true, 162000000},
      {"touching the wrapped edge", {100000, 2000, 120000, 3000}, true, 162000000},
      {"beyond the wrapped edge", {100001, 2000, 120000, 3000}, false, 162000000},
      {"north", {50000, 5001, 60000, 6000}, false, 0},
      {"south, flagged", {50000, 0, 60000, 999 | kFlag31}, false, 0},
      {"damaged longitudes", {kInt32Max - 10, 2000, kInt32Max, 3000}, false, 162000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint32_t> words = ChainWords({{1, c.bounds, {}}});
    int32_t offset = 0;
    EXPECT_EQ(AsChain(words)->IntersectsRect(view, &offset), c.intersects);
    EXPECT_EQ(offset, c.offsetAfter);
    EXPECT_EQ(AsChain(words)->IntersectsRect(view), c.intersects);
  }
}

TEST(GeoRectTest, ExtendByShapeVisitsEveryPartUpToTheLast) {
  // Three parts of kinds 0, 0, 1, then a part that must not be read (its
  // bounds would widen the rectangle); the second part holds points that the
  // extension does not look at.
  const std::vector<uint32_t> words = ChainWords({
      {0, {1000, 1000, 2000, 2000}, {}},
      {0, {500, 1500, 1500, 2500 | kFlag31}, {{-100000, 1}, {900000, 99999}}},
      {1, {1800, 900, 2200, 1200}, {}},
      {0, {-5000000, 0, 5000000, 80000000}, {}},
  });
  GeoRect rect;
  EXPECT_TRUE(rect.ExtendByShape(AsChain(words)));
  EXPECT_EQ(rect, (GeoRect{500, 900, 2200, 2500}));
  EXPECT_FALSE(rect.ExtendByShape(AsChain(words)));
  EXPECT_FALSE(rect.ExtendByShape(nullptr));

  // Only the south-west corner of a part can change the rectangle.
  const std::vector<uint32_t> single = ChainWords({{1, {400, 900, 2200, 2500}, {}}});
  EXPECT_TRUE(rect.ExtendByShape(AsChain(single)));
  EXPECT_EQ(rect, (GeoRect{400, 900, 2200, 2500}));
}

} // namespace
