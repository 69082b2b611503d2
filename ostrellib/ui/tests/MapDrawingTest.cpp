// The map drawing: pen choices, and DrawMap over maps written by the map
// writer and loaded through the area loader, as painter logs.
#include <gtest/gtest.h>

#include "ostrellib/ui/MapPens.h"
#include "ostrellib/ui/MapStyle.h"

namespace ostrellib::ui {
namespace {

TEST(MapPensTest, TrafficColourPairByScheme) {
  struct Case {
    uint32_t scheme;
    uint32_t trafficClass;
    uint32_t code;
    int32_t pair;
  };
  const uint32_t threshold = 100;
  const Case cases[] = {
      {1, 0, 500, 3},  {1, 1, 101, 2},  {1, 1, 100, 1}, {1, 2, 101, 2}, {1, 2, 0, 1},
      {1, 3, 500, 0},  {1, 4, 500, -1}, {1, 7, 0, -1},
      {0, 0, 500, 4},  {0, 1, 500, 5},  {0, 2, 101, 6}, {0, 2, 100, 7}, {0, 3, 0, 7},
      {0, 4, 0, 8},    {0, 5, 0, -1},   {2, 0, 0, 4},   {2, 4, 0, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "scheme " << c.scheme << " class " << c.trafficClass << " code " << c.code);
    EXPECT_EQ(TrafficColourPair(c.scheme, c.trafficClass, c.code, threshold), c.pair);
  }
}

TEST(MapPensTest, RoadIndexStaysInsideTheWidthTables) {
  const uint32_t expected[16] = {8, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0};
  for (uint32_t s = 0; s < 16; ++s) EXPECT_EQ(RoadIndex(s), expected[s]) << "sub-class " << s;
}

TEST(MapPensTest, MinRoadWidthByLayer) {
  MapStyle style = DefaultMapStyle();
  EXPECT_EQ(RoadMinimumWidth(style, 11, 0), 8u);
  EXPECT_EQ(RoadMinimumWidth(style, 12, 0), 2u);
  EXPECT_EQ(RoadMinimumWidth(style, 0, 3), 4u);
  EXPECT_EQ(RoadMinimumWidth(style, 0, 4), 0u);
  style.roadWidths[1] = 1;  // 4 x the style width caps the table
  EXPECT_EQ(RoadMinimumWidth(style, 5, 1), 4u);
  // A road whose width scales to 3 takes the minimum width.
  EXPECT_EQ(RoadDrawWidth(3, RoadMinimumWidth(style, 11, 0), 0), 8);
  EXPECT_EQ(RoadDrawWidth(3, RoadMinimumWidth(style, 12, 0), 0), 2);
  EXPECT_EQ(RoadDrawWidth(3, RoadMinimumWidth(style, 12, 4), 4), 0);
  EXPECT_EQ(RoadDrawWidth(20, RoadMinimumWidth(style, 12, 4), 4), 20);
}

TEST(MapPensTest, MaxLineWidthIsTheWidestRoadOrClass8Line) {
  MapStyle style = DefaultMapStyle();
  EXPECT_EQ(StyleMaxLineWidth(style), 40);
  style.class8Width = 60;
  EXPECT_EQ(StyleMaxLineWidth(style), 60);
}

}  // namespace
}  // namespace ostrellib::ui
