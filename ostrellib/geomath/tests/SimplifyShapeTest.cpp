// Thinning shape chains for a zoom level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "ostrellib/geomath/SimplifyShape.h"
#include "ostrellib/geomath/tests/ShapeChainFixture.h"

namespace {

using geomath_test::AsChain;
using geomath_test::ChainWords;
using geomath_test::PartSpec;
using geomath_test::ReadChain;

constexpr uint32_t kFlag30 = 0x40000000;
// A point marked with bit 31 must survive thinning; bit 30 gives no such protection.
constexpr uint32_t kFlag31 = 0x80000000;

// Bounds of a list of points, as a chain part holds them.
GeoRect BoundsOf(const std::vector<GeoPoint>& points) {
  // Starts from the first point rather than from zero, so that a part away from the origin gets
  // tight bounds: {7, 7} and {8, 8} give 7 to 8. The list must not be empty.
  GeoRect bounds{points[0].lon, points[0].lat & kGeoLatitudeMask, points[0].lon, points[0].lat & kGeoLatitudeMask};
  for (const GeoPoint& p : points) {
    bounds.lon0 = std::min(bounds.lon0, p.lon);
    bounds.lon1 = std::max(bounds.lon1, p.lon);
    bounds.lat0 = std::min(bounds.lat0, p.lat & kGeoLatitudeMask);
    bounds.lat1 = std::max(bounds.lat1, p.lat & kGeoLatitudeMask);
  }
  return bounds;
}

// The first word stays 0 here; the loop in Cases sets it once a part's place in the chain is
// known.
PartSpec Part(std::vector<GeoPoint> points) { return {0, BoundsOf(points), points}; }

// A point is measured against the last point kept, not against its neighbour. With tolerance 16,
// (10, 0) is dropped, (20, 0) is kept, and (30, 0) is dropped because it is 10 away from (20, 0).
// A distance equal to the tolerance still counts as close: (16, 16) goes, (17, 40) stays.
TEST(SimplifyShapeTest, Cases) {
  // With a tolerance of 16 this part is small by its smaller extent, 10, and not by its larger
  // one, 1,000, so smallByMinExtent decides whether it is dropped.
  const PartSpec wide = Part({{0, 0}, {1000, 10}});  // 1,000 units wide, 10 high
  struct Case {
    const char* what;
    std::vector<PartSpec> in;
    int32_t tolerance;
    bool dropSmallParts, smallByMinExtent;
    bool changed;                 // false: null, the caller keeps its chain
    std::vector<PartSpec> out;    // first words are written by the library
  };
  const Case cases[] = {
      {"a run of close points collapses onto its first point",
       {Part({{0, 0}, {10, 0}, {20, 0}, {30, 0}})}, 16, false, false, true,
       {{1, {0, 0, 20, 0}, {{0, 0}, {20, 0}}}}},
      // (20, 0) is then within 16 of the marked point, (30, 0) is not.
      {"a marked point within the tolerance is kept",
       {Part({{0, 0}, {10, 0 | kFlag31}, {20, 0}, {30, 0}})}, 16, false, false, true,
       {{1, {0, 0, 30, 0}, {{0, 0}, {10, kFlag31}, {30, 0}}}}},
      {"flag 30 does not protect a point",
       {Part({{0, 0}, {10, 0 | kFlag30}, {40, 0}})}, 16, false, false, true,
       {{1, {0, 0, 40, 0}, {{0, 0}, {40, 0}}}}},
      {"the distance is the larger of the two differences",
       {Part({{0, 0}, {16, 16}, {17, 40}, {40, 41}})}, 16, false, false, true,
       {{1, {0, 0, 40, 41}, {{0, 0}, {17, 40}, {40, 41}}}}},
      {"the last point is thinned like any other",
       {Part({{0, 0}, {100, 0}, {105, 0}})}, 16, false, false, true,
       {{1, {0, 0, 100, 0}, {{0, 0}, {100, 0}}}}},
      {"nothing left out gives null", {Part({{0, 0}, {100, 0}, {200, 50}}), Part({{5, 5}, {50, 50}})}, 16, false,
       false, false, {}},
      {"a small part is kept without dropSmallParts", {wide}, 16, false, false, false, {}},
      {"a part 1,000 wide and 10 high is left out by its smaller extent", {wide, Part({{0, 0}, {100, 100}})}, 16,
       true, true, true, {{1, {0, 0, 100, 100}, {{0, 0}, {100, 100}}}}},
      {"and kept by its larger extent", {wide}, 16, true, false, false, {}},
      {"an extent equal to the tolerance is small", {Part({{0, 0}, {16, 100}}), Part({{0, 0}, {100, 100}})}, 16,
       true, true, true, {{1, {0, 0, 100, 100}, {{0, 0}, {100, 100}}}}},
      {"every part left out gives the empty chain", {wide, Part({{0, 0}, {3, 3}})}, 16, true, true, true,
       {{1, {}, {}}}},
      {"a rectangle part is copied as a rectangle",
       {{0, {10, 20 | kFlag31, 300, 400}, {}}, Part({{0, 0}, {5, 5}, {100, 100}})}, 16, false, false, true,
       {{2, {10, 20, 300, 400}, {}}, {1, {0, 0, 100, 100}, {{0, 0}, {100, 100}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each input part holds the number of parts from it to the end.
    std::vector<PartSpec> in = c.in;
    // A chain of two parts gets the first words 2 and 1. Without them ReadChain and the library
    // would stop at the first part, since a word of 0 ends a chain.
    for (size_t i = 0; i < in.size(); ++i) {
      in[i].kind = static_cast<uint32_t>(in.size() - i);
    }
    const std::vector<uint32_t> words = ChainWords(in);
    ShapeBuilder work(16384);
    const ShapeChainPtr out = SimplifyShape(work, AsChain(words), c.tolerance, c.dropSmallParts, c.smallByMinExtent);
    // Null means that nothing was left out. It differs from the result when every part is dropped,
    // which is a real chain of one part with no points and zero bounds.
    if (!c.changed) {
      EXPECT_EQ(out, nullptr);
      continue;
    }
    ASSERT_NE(out, nullptr);
    const std::vector<PartSpec> parts = ReadChain(out.get());
    ASSERT_EQ(parts.size(), c.out.size());
    for (size_t i = 0; i < parts.size(); ++i) {
      EXPECT_EQ(parts[i].kind, c.out[i].kind) << i;
      // Bounds belong to the points that are kept: in the first case they shrink from 30 to 20
      // along with the dropped end point.
      EXPECT_EQ(parts[i].bounds, c.out[i].bounds) << i;
      EXPECT_EQ(parts[i].points, c.out[i].points) << i;
    }
    size_t points = 0;
    for (const PartSpec& part : parts) {
      points += part.points.size();
    }
    // A header takes 24 bytes and a point 8, so the size also shows that nothing follows the last
    // part.
    EXPECT_EQ(ShapeChainSize(out.get()), 24 * parts.size() + 8 * points);
  }
}

TEST(SimplifyShapeTest, PartsAreReadUpToTheFirstWordOneOrLess) {
  // The 5 does not match the number of parts that follow. For reading it matters only that it is
  // above 1; the output is numbered afresh and starts with 2.
  const PartSpec first = {5, BoundsOf({{0, 0}, {5, 0}, {50, 0}}), {{0, 0}, {5, 0}, {50, 0}}};
  const PartSpec second = {1, BoundsOf({{0, 0}, {99, 0}}), {{0, 0}, {99, 0}}};
  const PartSpec unread = {0, BoundsOf({{7, 7}, {8, 8}}), {{7, 7}, {8, 8}}};
  {
    // The third part lies directly behind the second in memory, but the second one's first word of
    // 1 ends the reading before it.
    const std::vector<uint32_t> words = ChainWords({first, second, unread});
    ShapeBuilder work(16384);
    const ShapeChainPtr out = SimplifyShape(work, AsChain(words), 16, false, false);
    ASSERT_NE(out, nullptr);
    const std::vector<PartSpec> parts = ReadChain(out.get());
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].kind, 2u);
    EXPECT_EQ(parts[0].points, (std::vector<GeoPoint>{{0, 0}, {50, 0}}));
    EXPECT_EQ(parts[1].kind, 1u);
    EXPECT_EQ(parts[1].points, (std::vector<GeoPoint>{{0, 0}, {99, 0}}));
  }
  {
    // A first word of 0 ends the chain too.
    PartSpec zero = first;
    zero.kind = 0;
    const std::vector<uint32_t> words = ChainWords({zero, unread});
    ShapeBuilder work(16384);
    const ShapeChainPtr out = SimplifyShape(work, AsChain(words), 16, false, false);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(ReadChain(out.get()).size(), 1u);
    // One header and the two points that are left, since (5, 0) is within 16 of (0, 0).
    EXPECT_EQ(ShapeChainSize(out.get()), 24u + 16u);
  }
}

TEST(SimplifyShapeTest, ANullChainGivesNull) {
  ShapeBuilder work(16384);
  EXPECT_EQ(SimplifyShape(work, nullptr, 16, true, true), nullptr);
}

TEST(SimplifyShapeTest, AFullWorkAreaLeavesOutWhatItCannotTake) {
  // Room for the first part's header and two points, then 16 bytes: too
  // little for the second part's header, which is left out whole rather
  // than adding its points to the first part.
  alignas(8) uint8_t area[24 + 16 + 16];
  ShapeBuilder work(area, sizeof area);
  const std::vector<uint32_t> words =
      ChainWords({{2, {}, {{0, 0}, {5, 0}, {100, 0}}}, {1, {}, {{1000, 0}, {2000, 0}}}});
  const ShapeChainPtr out = SimplifyShape(work, AsChain(words), 16, false, false);
  ASSERT_NE(out, nullptr);
  const std::vector<PartSpec> parts = ReadChain(out.get());
  ASSERT_EQ(parts.size(), 1u);
  // The input's first word was 2. The output counts the parts actually written, so the chain ends
  // here and a reader does not look for a second part.
  EXPECT_EQ(parts[0].kind, 1u);
  EXPECT_EQ(parts[0].points, (std::vector<GeoPoint>{{0, 0}, {100, 0}}));
}

} // namespace
