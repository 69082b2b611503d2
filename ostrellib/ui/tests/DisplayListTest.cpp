/*
 * Pins down the ordering, lookup and level-of-detail rules of the display list and its entries.
 * The list tests insert entries made from a class and subclass, then read back the chain, the
 * per-class heads and the key index. The shape tests call SetLevel or BuildViewShape, which leave
 * a thinned or clipped shape for ViewShape to return. A null ViewShape after SetLevel means the
 * entry's own shape serves, while BuildViewShape leaves an empty shape when nothing remains.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ostrellib/ui/DisplayList.h"
#include "ostrellib/ui/tests/MarkTestSupport.h"

namespace ostrellib::ui {
namespace {

using testing::BoxMark;
using testing::MakeEntry;
using testing::PartsOf;
using testing::TestPart;

// Top bit of a point's second coordinate. A point carrying it survives thinning, and the bit must
// not disturb the clipped coordinate.
constexpr uint32_t kMarked = 0x80000000u;

// Entries of classes whose display classes are 64, 0, 64 and 128.
TEST(DisplayList, InsertsAtTheStartOfItsClassRunAndKeepsTheClassHeads) {
  DisplayList list;
  AesBlok* firstRoad = MakeEntry(6, 0).release();   // 64
  AesBlok* area = MakeEntry(1, 0).release();        // 0
  AesBlok* secondRoad = MakeEntry(5, 0).release();  // 64
  AesBlok* road = MakeEntry(10, 0).release();       // 128
  for (AesBlok* entry : {firstRoad, area, secondRoad, road}) list.Insert(entry);

  std::vector<AesBlok*> order;
  for (AesBlok* e = list.Head(); e != nullptr; e = DisplayList::NextEntry(e)) order.push_back(e);
  EXPECT_EQ(order, (std::vector<AesBlok*>{area, secondRoad, firstRoad, road}));
  EXPECT_EQ(list.First(0), area);
  // First(k) gives the first entry whose display class is k or higher, so a class without entries
  // leads to the next one present: 1 to 64 reach the 64 run, 65 to 128 reach road, and above that
  // there is nothing.
  for (uint32_t k = 1; k <= 64; ++k) EXPECT_EQ(list.First(k), secondRoad) << k;
  for (uint32_t k = 65; k <= 128; ++k) EXPECT_EQ(list.First(k), road) << k;
  for (uint32_t k = 129; k < DisplayList::kClassCount; ++k) EXPECT_EQ(list.First(k), nullptr) << k;

  // The 64 run still has an entry after this, so heads 1 to 64 move to that neighbour and not on
  // to road.
  list.Remove(secondRoad);
  for (uint32_t k = 1; k <= 64; ++k) EXPECT_EQ(list.First(k), firstRoad) << k;
  EXPECT_EQ(list.Count(), 3u);
}

TEST(DisplayList, RemovingTheOnlyEntryOfAClassHandsItsHeadsToTheNextClass) {
  DisplayList list;
  AesBlok* area = MakeEntry(1, 0).release();
  AesBlok* line = MakeEntry(6, 0).release();
  AesBlok* road = MakeEntry(10, 0).release();
  list.Insert(area);
  list.Insert(line);
  list.Insert(road);
  list.Remove(line);
  EXPECT_EQ(list.First(0), area);
  for (uint32_t k = 1; k <= 128; ++k) EXPECT_EQ(list.First(k), road) << k;
  list.Remove(road);
  for (uint32_t k = 1; k <= 128; ++k) EXPECT_EQ(list.First(k), nullptr) << k;
  EXPECT_EQ(list.Head(), area);
}

TEST(DisplayList, IndexesEntriesByMapTagAndRecordOffset) {
  DisplayList list;
  auto entry = MakeEntry(10, 2);
  // The map tag 3 fills the upper 32 bits and the record offset 0x1234 the lower ones; the offset
  // alone must not match.
  entry->SetKey((uint64_t{3} << 32) | 0x1234);
  AesBlok* raw = entry.release();
  list.Insert(raw);
  EXPECT_EQ(list.Find((uint64_t{3} << 32) | 0x1234), raw);
  EXPECT_EQ(list.Find(0x1234), nullptr);
  list.Remove(raw);
  EXPECT_TRUE(list.Index().empty());
}

TEST(AesBlok, MarkArrayGrowsAndShrinksInStepsOfEight) {
  AesBlok entry;
  // The entry is given raw pointers. When this vector grows it moves the unique_ptrs but not the
  // marks, so those pointers stay valid.
  std::vector<std::unique_ptr<BoxMark>> marks;
  for (int i = 0; i < 9; ++i) {
    marks.push_back(std::make_unique<BoxMark>(10, kMarkPoint));
    ASSERT_TRUE(entry.AddMark(marks.back().get()));
  }
  EXPECT_EQ(entry.MarkCount(), 9);
  EXPECT_EQ(entry.MarkCapacity(), 16);
  // Marks come off last in, first out. Nine needed two steps of eight; back at eight the second
  // step is released, and at zero the capacity is 0 and PopMark returns null.
  EXPECT_EQ(entry.PopMark(), marks[8].get());
  EXPECT_EQ(entry.MarkCount(), 8);
  EXPECT_EQ(entry.MarkCapacity(), 8);
  for (int i = 7; i >= 0; --i) EXPECT_EQ(entry.PopMark(), marks[i].get());
  EXPECT_EQ(entry.MarkCapacity(), 0);
  EXPECT_EQ(entry.PopMark(), nullptr);
}

TEST(AesBlok, TrafficMarksAreFoundByTheirFlags) {
  AesBlok entry;
  BoxMark plain(10, kMarkPoint);
  BoxMark event(64, kMarkPoint | kMarkTrafficEvent);
  BoxMark sign(66, kMarkPoint | kMarkTrafficSign);
  entry.AddMark(&plain);
  EXPECT_FALSE(entry.HasTrafficEventMark());
  EXPECT_FALSE(entry.HasTrafficSignMark());
  entry.AddMark(&event);
  EXPECT_TRUE(entry.HasTrafficEventMark());
  EXPECT_FALSE(entry.HasTrafficSignMark());
  entry.AddMark(&sign);
  EXPECT_TRUE(entry.HasTrafficSignMark());
}

TEST(AesBlok, LineClasses) {
  struct Case {
    uint32_t cls, subClass;
    bool line;
  };
  // Class 14 shows that the subclass can decide: 14/0 is a line, 14/1 is not.
  const Case cases[] = {{6, 0, true},  {8, 3, true},   {9, 0, true},   {10, 5, true}, {14, 0, true},
                        {14, 1, false}, {1, 0, false}, {7, 0, false}, {11, 0, false}, {15, 0, false}};
  for (const Case& c : cases) {
    auto entry = MakeEntry(c.cls, c.subClass);
    EXPECT_EQ(IsLineClass(entry->element), c.line) << c.cls << "/" << c.subClass;
  }
}

TEST(AesBlok, ClippingStrideByLevelAndPointCount) {
  struct Case {
    uint8_t level;
    uint32_t points;
    uint32_t stride;
  };
  // At levels 10 and 12 the stride doubles once a shape has 300 points: at level 10, 299 points
  // give 4 and 300 give 8. At level 9 even 1000 points keep stride 1.
  const Case cases[] = {{12, 250, 5}, {12, 300, 10}, {9, 1000, 1}, {10, 299, 4}, {10, 300, 8}, {11, 10, 4}, {0, 5, 1}};
  for (const Case& c : cases) EXPECT_EQ(AesBlok::Stride(c.level, c.points), c.stride) << int(c.level);
}

TEST(AesBlok, SetLevelThinsLinesAndKeepsPointClassesAsTheyAre) {
  ShapeBuilder work(AesBlok::kViewShapeGrowth);
  auto line = MakeEntry(6, 1, {{{0, 0}, {10, 0}, {20, 0}, {30, 0}}});
  line->SetLevel(4, work);  // tolerance 16
  EXPECT_EQ(line->Level(), 4);
  ASSERT_NE(line->ViewShape(), nullptr);
  // 10 lies within 16 of the kept point 0 and goes, 20 is far enough away and stays, and 30 is 10
  // from 20 and goes although it is the last point.
  EXPECT_EQ(PartsOf(line->ViewShape()), (std::vector<TestPart>{{{0, 0}, {20, 0}}}));
  line->SetLevel(0, work);  // tolerance 1: nothing to thin, the own shape serves
  EXPECT_EQ(line->ViewShape(), nullptr);

  auto poi = MakeEntry(11, 0, {{{0, 0}, {10, 0}, {20, 0}, {30, 0}}});
  poi->SetLevel(4, work);
  EXPECT_EQ(poi->Level(), 4);
  EXPECT_EQ(poi->ViewShape(), nullptr);
}

// The view is lon 1,000..2,000 and lat 1,000..2,000; level 0 keeps every point.
TEST(AesBlok, ViewShapeClipsRunsEnteringLeavingAndCrossingTheView) {
  const GeoRect view{1000, 1000, 2000, 2000};
  struct Case {
    const char* name;
    TestPart points;
    std::vector<TestPart> expected;
  };
  // A segment that passes the edge is cut there: 800 to 1200 becomes 1000 to 1200, and 500 is
  // dropped. A segment with both ends outside can still cross, as 700 to 2500 does, and gives both
  // edge points in travel order. Leaving and re-entering yields two parts, not a line along the
  // edge.
  const Case cases[] = {
      {"enters", {{500, 1500}, {800, 1500}, {1200, 1500}, {1500, 1500}, {1800, 1500}},
       {{{1000, 1500}, {1200, 1500}, {1500, 1500}, {1800, 1500}}}},
      {"leaves", {{1200, 1500}, {1500, 1500}, {1800, 1500}, {2500, 1500}},
       {{{1200, 1500}, {1500, 1500}, {1800, 1500}, {2000, 1500}}}},
      {"crosses west to east", {{500, 1500}, {600, 1500}, {700, 1500}, {2500, 1500}},
       {{{1000, 1500}, {2000, 1500}}}},
      {"crosses east to west", {{2500, 1500}, {2600, 1500}, {2700, 1500}, {500, 1500}},
       {{{2000, 1500}, {1000, 1500}}}},
      {"in, out and in again", {{1200, 1200}, {1500, 1200}, {1500, 2500}, {1700, 2500}, {1700, 1500}},
       {{{1200, 1200}, {1500, 1200}, {1500, 2000}}, {{1700, 2000}, {1700, 1500}}}},
      {"a crossing point keeps its mark", {{800, 1500 | kMarked}, {1200, 1500}, {1500, 1500}, {1800, 1500}},
       {{{1000, 1500 | kMarked}, {1200, 1500}, {1500, 1500}, {1800, 1500}}}},
  };
  // One builder serves the whole table, so a result must not depend on what the previous case left
  // in it.
  ShapeBuilder work(AesBlok::kViewShapeGrowth);
  for (const Case& c : cases) {
    auto road = MakeEntry(10, 3, {c.points});
    road->BuildViewShape(0, &view, nullptr, 0, work);
    EXPECT_EQ(road->Level(), 0) << c.name;
    EXPECT_EQ(PartsOf(road->ViewShape()), c.expected) << c.name;
    EXPECT_EQ(road->ViewBounds().lon1, 2000) << c.name;
  }
}

TEST(AesBlok, ViewShapeStridesButNeverDropsMarkedPoints) {
  const GeoRect view{0, 0, 1000000, 1000000};
  TestPart points;
  for (int32_t i = 0; i <= 20; ++i) points.push_back({10000 * i, 500000});
  points[6] = {50100, 500000 | kMarked};  // 100 units after point 5: within the tolerance
  auto road = MakeEntry(10, 1, {points});
  ShapeBuilder work(AesBlok::kViewShapeGrowth);
  road->BuildViewShape(12, &view, nullptr, 0, work);  // stride 5, tolerance 4,096
  // The stride counts indices from 0, so points 0, 5, 10, 15 and 20 stay. Marked point 6 is an
  // extra that does not shift the count: 10 follows, not 11.
  const std::vector<TestPart> expected = {
      {{0, 500000}, {50000, 500000}, {50100, 500000 | kMarked}, {100000, 500000}, {150000, 500000},
       {200000, 500000}}};
  EXPECT_EQ(PartsOf(road->ViewShape()), expected);

  // From point 2 on, the stride counts from there.
  road->BuildViewShape(12, &view, nullptr, 2, work);
  // Points 2, 7, 12 and 17, plus marked point 6. The next would be 22, past the last index 20, and
  // the end point is not added.
  const std::vector<TestPart> fromTwo = {
      {{20000, 500000}, {50100, 500000 | kMarked}, {70000, 500000}, {120000, 500000}, {170000, 500000}}};
  EXPECT_EQ(PartsOf(road->ViewShape()), fromTwo);
}

TEST(AesBlok, ViewShapeIsEmptyOutsideTheViewAndForShortShapes) {
  const GeoRect view{1000, 1000, 2000, 2000};
  const GeoRect bounds{900, 900, 2100, 2100};
  struct Case {
    const char* name;
    TestPart points;
    int32_t firstPoint;
    bool withView;
  };
  // Three points are too few even when they all lie in the view, and starting at index 3 of four
  // points leaves no segment.
  const Case cases[] = {
      {"outside the view", {{5000, 5000}, {5100, 5000}, {5200, 5000}, {5300, 5000}}, 0, true},
      {"three points", {{1200, 1500}, {1500, 1500}, {1800, 1500}}, 0, true},
      {"first point at the last", {{1200, 1500}, {1300, 1500}, {1400, 1500}, {1500, 1500}}, 3, true},
      {"no view", {{1200, 1500}, {1300, 1500}, {1400, 1500}, {1500, 1500}}, 0, false},
  };
  ShapeBuilder work(AesBlok::kViewShapeGrowth);
  for (const Case& c : cases) {
    auto road = MakeEntry(10, 0, {c.points});
    road->BuildViewShape(5, c.withView ? &view : nullptr, &bounds, c.firstPoint, work);
    const ShapePart* shape = road->ViewShape();
    ASSERT_NE(shape, nullptr) << c.name;
    EXPECT_EQ(shape->kind, 1u) << c.name;
    EXPECT_EQ(shape->PointCount(), 0u) << c.name;
    // Bounds passed separately take precedence over the view: 900, not 1000. With a null there, as
    // in the clipping test, the view supplies them.
    EXPECT_EQ(road->ViewBounds().lon0, 900) << c.name;
    EXPECT_EQ(road->Level(), 5) << c.name;
  }
}

}  // namespace
}  // namespace ostrellib::ui
