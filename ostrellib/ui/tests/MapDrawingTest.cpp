// The map drawing: pen choices, and DrawMap over a map written by the map
// writer and loaded through the area loader, and over crafted display
// entries, as painter logs. The town's frame is compared with a checked-in
// log (LMV_UPDATE_GOLDEN=1 writes it instead).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ostrellib/graphic/Image.h"
#include "ostrellib/raster/MapProjection.h"
#include "ostrellib/ui/A3Dengine.h"
#include "ostrellib/ui/DisplayList.h"
#include "ostrellib/ui/MapPens.h"
#include "ostrellib/ui/MapStyle.h"
#include "ostrellib/ui/MarkLayer.h"
#include "ostrellib/ui/TrafficIndex.h"
#include "ostrellib/ui/tests/MapDrawingFixture.h"
#include "ostrellib/ui/tests/MarkTestSupport.h"
#include "tests/display/EngineTestSupport.h"
#include "tests/display/RecordingPainter.h"

namespace ostrellib::ui {
namespace {

using map_drawing_testing::At;
using map_drawing_testing::MapScene;
using testing::BoxMark;

// A crafted entry of a class and sub-class shown at every layer (0..15).
std::unique_ptr<AesBlok> MakeEntry(uint32_t cls, uint32_t subClass, const std::vector<testing::TestPart>& parts) {
  std::unique_ptr<AesBlok> entry = testing::MakeEntry(cls, subClass, parts);
  entry->element.kind = (entry->element.kind & ~0xFF00u) | 0xF000u;
  return entry;
}

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 480;
const ScreenRect kFrame{0, 0, kWidth, kHeight};

// ---- Pen choices --------------------------------------------------------------------------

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
    SCOPED_TRACE(::testing::Message() << "scheme " << c.scheme << " class " << c.trafficClass << " code " << c.code);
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
  EXPECT_EQ(RoadMinimumWidth(style, 0, 40), 0u);  // beyond the table: its last index
  style.roadWidths[1] = 1;                        // 4 x the style width caps the table
  EXPECT_EQ(RoadMinimumWidth(style, 5, 1), 4u);
  // A road whose width scales below 4 takes the minimum width; from index 2
  // on a width still below 4 is a hairline.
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

TEST(MapPensTest, RectangleHelpers) {
  EXPECT_TRUE(RectOverlaps({0, 0, 10, 10}, {9, 9, 20, 20}));
  EXPECT_FALSE(RectOverlaps({0, 0, 10, 10}, {10, 0, 20, 10}));  // touching edges
  EXPECT_FALSE(RectOverlaps({0, 0, 10, 10}, {0, 10, 10, 20}));
  ScreenRect a{0, 5, 100, 50};
  RectIntersectInPlace(a, {20, 0, 60, 80});
  EXPECT_EQ(a.left, 20);
  EXPECT_EQ(a.top, 5);
  EXPECT_EQ(a.right, 60);
  EXPECT_EQ(a.bottom, 50);
}

// ---- Frames as painter logs -----------------------------------------------------------------

// The recording painter with the raster painter's projection, so that the
// engine's visible rectangles are real, and style widths kept as they are
// (or all scaled to one width).
class ProjectingPainter : public display_testing::RecordingPainter {
public:
  int32_t scaledWidth = -1;  // -1: widths as they are

  void SetView(uint32_t mode, const graphic::PainterView& view, int32_t largestLineWidth,
               const ScreenRect& clip) override {
    RecordingPainter::SetView(mode, view, largestLineWidth, clip);
    projection_.SetView(view);
  }
  void MapToScreen(int32_t& x, int32_t& y, const GeoPoint* point, int32_t longitudeOffset) override {
    RecordingPainter::MapToScreen(x, y, point, longitudeOffset);
    const raster::Vec2 at = projection_.ToScreen(*point, longitudeOffset);
    x = int32_t(std::floor(at.x));
    y = int32_t(std::floor(at.y));
  }
  void ScreenToMap(GeoPoint& out, int32_t x, int32_t y) override {
    RecordingPainter::ScreenToMap(out, x, y);
    out = projection_.ToMap(x + 0.5, y + 0.5);
  }
  int32_t ScaleWidth(int32_t width) override {
    RecordingPainter::ScaleWidth(width);
    return scaledWidth >= 0 ? scaledWidth : width;
  }

private:
  raster::MapProjection projection_;
};

// The lines of the map's own drawing: views, pens and geometry (marks draw
// through other operations).
std::vector<std::string> GeometryLines(const std::vector<std::string>& log) {
  static const char* const kKept[] = {"SetView",        "SetPenColors", "SetPenStyle",         "SetArrowColors",
                                      "SetTrafficColors", "SetExtrusionColors", "PrepareExtrusion", "FillPolygon",
                                      "FillExtruded",   "FillPenPolygon", "DrawPolyline",        "DrawOutlinedPolyline",
                                      "DrawSidePolyline", "DrawTexturedQuad", "ScaleWidth"};
  std::vector<std::string> kept;
  for (const std::string& line : log) {
    const std::string operation = line.substr(0, line.find(' '));
    if (std::find(std::begin(kKept), std::end(kKept), operation) != std::end(kKept)) kept.push_back(line);
  }
  return kept;
}

// The index of the first line starting with the prefix at or after `from`; -1 when none.
int64_t IndexOf(const std::vector<std::string>& lines, const std::string& prefix, size_t from = 0) {
  for (size_t k = from; k < lines.size(); ++k) {
    if (lines[k].rfind(prefix, 0) == 0) return int64_t(k);
  }
  return -1;
}

std::string Hex4(uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value);
  return text;
}

class MapDrawingTest : public ::testing::Test {
protected:
  void SetUp() override {
    engine_.CreateFrame(kWidth, kHeight);
    engine_.SetPainter(&painter_);
    engine_.SetMapStyle(DefaultMapStyle());
    engine_.SetViewRect(0, 0, kWidth, kHeight, nullptr);
    engine_.View().mapShown = 1;
  }

  // A scene without a map for crafted entries.
  MapScene& EmptyScene() {
    scene_ = std::make_unique<MapScene>(engine_, map_writer::MapArchiveWriter(map_writer::MapParams{}), 0);
    return *scene_;
  }
  // Takes a crafted entry into the display list.
  AesBlok* Insert(std::unique_ptr<AesBlok> entry) {
    AesBlok* raw = entry.release();
    engine_.GetDisplayList()->Insert(raw);
    return raw;
  }
  // Draws a frame at the layer over the centre; the map's geometry lines.
  std::vector<std::string> Frame(int32_t layer) {
    const GeoPoint centre = At(0, 0);
    engine_.SetView(&centre, 0, layer, 0, true);
    painter_.Clear();
    engine_.DrawMap(kFrame);
    return GeometryLines(painter_.Log());
  }

  display_testing::TestEngine engine_;
  ProjectingPainter painter_;
  std::unique_ptr<MapScene> scene_;
};

TEST_F(MapDrawingTest, TheTownFrameMatchesItsLog) {
  MapScene scene(engine_, map_drawing_testing::TownMap(), 0xFF);
  ASSERT_TRUE(scene.Opened());
  scene.Show(At(0, 0), 2);
  ASSERT_GT(engine_.GetDisplayList()->Count(), 15u);
  // The route along Main Street with its guidance line and an arrow.
  RouteData& route = engine_.Route();
  route.parts[0] = MakeEntry(10, 0, {{At(0, -9000), At(0, -6000), At(100, -3000), At(200, 0), At(100, 3000),
                                      At(0, 6000), At(0, 9000)}});
  route.parts[0]->element.id = 0;
  route.pointReached = 0;
  route.guidanceSet = 1;
  route.guidance = {At(0, -1000), At(0, 2400)};
  engine_.Arrows().push_back({{At(-200, 1800), At(0, 2400), At(1500, 2400)}, 1});

  painter_.Clear();
  engine_.DrawMap(kFrame);
  const std::vector<std::string> lines = GeometryLines(painter_.Log());
  EXPECT_EQ(engine_.FrameChanged(), 1);
  // Areas first, the route over the roads at this layer, and the arrow last.
  EXPECT_LT(IndexOf(lines, "FillPolygon"), IndexOf(lines, "SetPenStyle 85"));
  EXPECT_GE(IndexOf(lines, "SetPenStyle 86"), 0);
  EXPECT_GE(IndexOf(lines, "SetPenStyle 90"), 0);

  std::ostringstream text;
  for (const std::string& line : lines) text << line << '\n';
  const char* source = std::getenv("LMV_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const std::string path = std::string(source) + "/ostrellib/ui/tests/golden/map_town_frame.log";
  if (std::getenv("LMV_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(path) << text.str();
    return;
  }
  std::ifstream golden(path);
  ASSERT_TRUE(golden.good()) << path;
  std::stringstream expected;
  expected << golden.rdbuf();
  EXPECT_EQ(text.str(), expected.str());
}

TEST_F(MapDrawingTest, AnEntryLeavingTheViewIsDeletedWithItsMarks) {
  EmptyScene();
  const int before = BoxMark::Live();
  AesBlok* road = Insert(MakeEntry(10, 5, {{At(-1000, 0), At(1000, 200)}}));
  Insert(MakeEntry(10, 5, {{At(-1000, 500), At(1000, 700)}}));
  MarkLayer& layer = *engine_.GetMarkLayer();
  ASSERT_TRUE(layer.AddPointMark(new BoxMark(40, kMarkPoint), road));
  ASSERT_TRUE(layer.AddPointMark(new BoxMark(50, kMarkPoint), road));
  EXPECT_EQ(BoxMark::Live(), before + 2);

  Frame(2);
  EXPECT_EQ(engine_.GetDisplayList()->Count(), 2u);
  EXPECT_EQ(layer.LinkedCount(), 2u);

  // Far away: both entries leave the list, the marks leave the layer.
  const GeoPoint far = At(2000000, 0);
  engine_.SetView(&far, 0, 2, 0, true);
  engine_.DrawMap(kFrame);
  EXPECT_EQ(engine_.GetDisplayList()->Count(), 0u);
  EXPECT_EQ(layer.LinkedCount(), 0u);
  EXPECT_EQ(layer.PointMarks().Count(), 0u);
  EXPECT_EQ(BoxMark::Live(), before);
}

TEST_F(MapDrawingTest, ZoomRangeTwoToFiveUnlinksMarksAtSixAndLinksThemAgainAtFive) {
  EmptyScene();
  std::unique_ptr<AesBlok> ranged = MakeEntry(10, 5, {{At(-1000, 0), At(1000, 200)}});
  ranged->element.kind = (ranged->element.kind & ~0xFF00u) | (5u << 12) | (2u << 8);
  AesBlok* limited = Insert(std::move(ranged));
  AesBlok* always = Insert(MakeEntry(10, 5, {{At(-1000, 500), At(1000, 700)}}));
  MarkLayer& layer = *engine_.GetMarkLayer();
  ASSERT_TRUE(layer.AddPointMark(new BoxMark(40, kMarkPoint), limited));
  ASSERT_TRUE(layer.AddPointMark(new BoxMark(30, kMarkPoint), always));
  ASSERT_TRUE(layer.AddPointMark(new BoxMark(20, kMarkPoint), limited));
  auto levels = [&] {
    std::vector<int> linked;
    for (AmsBlok* mark = layer.Head(); mark != nullptr; mark = mark->NextMark()) linked.push_back(mark->level);
    return linked;
  };

  const std::vector<std::string> atFive = Frame(5);
  EXPECT_EQ(levels(), (std::vector<int>{20, 30, 40}));
  EXPECT_EQ(std::count_if(atFive.begin(), atFive.end(), [](auto& l) { return l.rfind("DrawPolyline", 0) == 0; }), 2);

  const std::vector<std::string> atSix = Frame(6);
  EXPECT_EQ(engine_.GetDisplayList()->Count(), 2u);
  EXPECT_EQ(limited->marksHidden, 1);
  EXPECT_EQ(levels(), (std::vector<int>{30}));
  EXPECT_EQ(limited->Mark(0)->flags & kMarkLinked, 0);
  EXPECT_EQ(std::count_if(atSix.begin(), atSix.end(), [](auto& l) { return l.rfind("DrawPolyline", 0) == 0; }), 1);

  Frame(5);
  EXPECT_EQ(limited->marksHidden, 0);
  EXPECT_EQ(levels(), (std::vector<int>{20, 30, 40}));
}

TEST_F(MapDrawingTest, MinRoadWidthAtLayersElevenAndTwelve) {
  EmptyScene();
  Insert(MakeEntry(10, 9, {{At(-40000, 0), At(40000, 0)}}));
  painter_.scaledWidth = 3;
  struct Case {
    int32_t layer;
    uint32_t minimum;
    const char* line;
  };
  const Case cases[] = {{11, 8, "DrawPolyline points=2 offset=0 width=8 "},
                        {12, 2, "DrawPolyline points=2 offset=0 width=2 "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layer);
    const std::vector<std::string> lines = Frame(c.layer);
    EXPECT_EQ(engine_.MinRoadWidth(0), c.minimum);
    EXPECT_GE(IndexOf(lines, c.line), 0) << ::testing::PrintToString(lines);
  }
}

TEST_F(MapDrawingTest, GuidanceWidthThreeAtLayerFiveIsDrawnWithAnOutline) {
  EmptyScene();
  const MapStyle& style = engine_.Style();
  ASSERT_EQ(style.guidanceWidth, 3);
  RouteData& route = engine_.Route();
  route.guidanceSet = 1;
  route.guidance = {At(0, 0), At(2000, 500)};
  const std::string outlined = "SetPenColors " + Hex4(style.guidance.colour) + " " + Hex4(style.guidance.outline);
  struct Case {
    int32_t layer;
    const char* pen;
    const char* line;  // null: no guidance line
  };
  const Case cases[] = {{5, "SetPenStyle 46", "DrawPolyline points=2 offset=0 width=24 "},
                        {1, "SetPenStyle 85", "DrawPolyline points=2 offset=0 width=48 "},
                        {6, nullptr, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layer);
    const std::vector<std::string> lines = Frame(c.layer);
    if (c.line == nullptr) {
      EXPECT_EQ(IndexOf(lines, "DrawPolyline"), -1);
      continue;
    }
    const int64_t pen = IndexOf(lines, outlined);
    ASSERT_GE(pen, 0);
    EXPECT_EQ(lines[size_t(pen) + 1], c.pen);
    EXPECT_EQ(lines[size_t(pen) + 2].rfind(c.line, 0), 0u) << lines[size_t(pen) + 2];
  }
  // Width 2 at layer 5 is 16; width 1 is 8, a hairline in the outline colour.
  engine_.MutableStyle().guidanceWidth = 1;
  const std::vector<std::string> hairline = Frame(5);
  EXPECT_GE(IndexOf(hairline, "SetPenColors " + Hex4(style.guidance.outline) + " 0000"), 0);
  EXPECT_GE(IndexOf(hairline, "DrawPolyline points=2 offset=0 width=0 "), 0);
}

TEST_F(MapDrawingTest, SubClassesTenToFifteenDrawWithTheWidestRoadIndex) {
  EmptyScene();
  const MapStyle& style = engine_.Style();
  for (uint32_t s = 9; s <= 15; ++s) {
    SCOPED_TRACE(s);
    AesBlok* road = Insert(MakeEntry(10, s, {{At(-2000, 0), At(2000, 300)}}));
    const std::vector<std::string> lines = Frame(4);
    EXPECT_GE(IndexOf(lines, "ScaleWidth " + std::to_string(style.roadWidths[0])), 0);
    EXPECT_GE(IndexOf(lines, "SetPenColors " + Hex4(style.roads[s].colour) + " " + Hex4(style.roads[s].outline)), 0);
    EXPECT_GE(IndexOf(lines, "DrawPolyline points=2 offset=0 width=" + std::to_string(style.roadWidths[0]) + " "), 0);
    engine_.GetDisplayList()->Remove(road);
  }
}

TEST_F(MapDrawingTest, RouteLiesBeneathTheRoadsBetweenLayersThreeAndEleven) {
  EmptyScene();
  Insert(MakeEntry(10, 5, {{At(-3000, 0), At(3000, 300)}}));
  RouteData& route = engine_.Route();
  route.parts[1] = MakeEntry(10, 0, {{At(0, -3000), At(0, 3000)}});
  route.parts[1]->element.id = 1;
  struct Case {
    int32_t layer;
    const char* routePen;
    bool beneath;
  };
  const Case cases[] = {{2, "SetPenStyle 85", false}, {5, "SetPenStyle 46", true}, {11, "SetPenStyle 85", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layer);
    const std::vector<std::string> lines = Frame(c.layer);
    const int64_t routeAt = IndexOf(lines, c.routePen);
    const int64_t roadAt = IndexOf(lines, "SetPenStyle 8");
    ASSERT_GE(routeAt, 0);
    ASSERT_GE(roadAt, 0);
    EXPECT_EQ(routeAt < roadAt, c.beneath);
  }
}

// A road's line by its derived road bits and whether its entry chooses its
// own colours; one-way roads get their arrows only up to the one-way layer.
TEST_F(MapDrawingTest, RoadsByTheirRoadBits) {
  EmptyScene();
  const MapStyle& style = engine_.Style();
  const ColourPair& own = style.roads[5];
  struct Case {
    const char* name;
    uint8_t bits;
    uint8_t displayFlags;
    int32_t layer;
    std::string pen;
    std::string line;
  };
  const std::string fill = Hex4(own.colour), edge = Hex4(own.outline), common = Hex4(style.commonRoad);
  const Case cases[] = {
      {"plain", 0x00, 1, 4, "SetPenColors " + fill + " " + edge, "DrawPolyline points=2 offset=0 width=24 refs=0 kind=9 direction=3"},
      {"plain in the common colour", 0x00, 0, 4, "SetPenColors " + common + " " + edge,
       "DrawPolyline points=2 offset=0 width=24 refs=0 kind=9 direction=3"},
      {"no outline from layer 10", 0x00, 1, 10, "SetPenColors " + fill + " 0000",
       "DrawPolyline points=2 offset=0 width=24 refs=0 kind=9 direction=3"},
      {"bit 2", 0x04, 1, 4, "SetPenColors " + edge + " " + fill,
       "DrawOutlinedPolyline points=2 offset=0 widths=19,48 styles=2,7 refs=0 kind=8 direction=3"},
      {"bit 3", 0x08, 1, 4, "SetPenColors " + Hex4(style.roadBit3) + " 0000",
       "DrawOutlinedPolyline points=2 offset=0 widths=0,48 styles=0,8 refs=0 kind=9 direction=3"},
      {"bit 5 over bit 2", 0x24, 1, 4, "SetPenColors " + Hex4(style.roadBit5) + " 0000",
       "DrawOutlinedPolyline points=2 offset=0 widths=44,250 styles=0,0 refs=0 kind=9 direction=3"},
      {"one-way near", 0x01, 1, 2, "SetArrowColors " + Hex4(style.oneWayArrows.colour) + " " +
       Hex4(style.oneWayArrows.outline), "DrawPolyline points=2 offset=0 width=24 refs=0 kind=9 direction=1"},
      {"one-way far", 0x02, 1, 3, "SetPenColors " + fill + " " + edge,
       "DrawPolyline points=2 offset=0 width=24 refs=0 kind=9 direction=3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<AesBlok> entry = MakeEntry(10, 5, {{At(-2000, 0), At(2000, 300)}});
    entry->element.roadBits = c.bits;
    entry->displayFlags = c.displayFlags;
    AesBlok* road = Insert(std::move(entry));
    const std::vector<std::string> lines = Frame(c.layer);
    const int64_t pen = IndexOf(lines, c.pen);
    ASSERT_GE(pen, 0) << ::testing::PrintToString(lines);
    EXPECT_GE(IndexOf(lines, c.line, size_t(pen)), 0) << ::testing::PrintToString(lines);
    engine_.GetDisplayList()->Remove(road);
  }
}

// The route ahead of the point reached: the first 16 points from the full
// shape (after the line from the position), the rest from a view shape that
// is rebuilt only when the point reached has moved 15 points on.
TEST_F(MapDrawingTest, RouteViewShapeFollowsThePointReached) {
  EmptyScene();
  testing::TestPart points;
  for (int32_t k = 0; k < 40; ++k) points.push_back(At(-4000 + 200 * k, (k % 2) * 300));
  RouteData& route = engine_.Route();
  route.parts[2] = MakeEntry(10, 0, {points});
  route.parts[2]->element.id = 2;
  route.positionSet = 1;
  route.position = At(-4100, 500);
  auto headCounts = [&](int32_t reached) {
    route.pointReached = reached;
    const std::vector<std::string> lines = Frame(2);
    std::vector<std::string> counts;
    for (const std::string& line : lines) {
      if (line.rfind("DrawPolyline", 0) == 0) counts.push_back(line.substr(13, line.find(' ', 13) - 13));
    }
    return counts;
  };
  // From point 0: the position's line, 16 points, then the view shape from point 15 on.
  std::vector<std::string> counts = headCounts(0);
  ASSERT_GE(counts.size(), 3u);
  EXPECT_EQ(counts[0], "points=2");
  EXPECT_EQ(counts[1], "points=16");
  const std::string viewShape = counts[2];
  // Ten points on, the same view shape: six points from the full shape.
  counts = headCounts(10);
  ASSERT_GE(counts.size(), 3u);
  EXPECT_EQ(counts[1], "points=6");
  EXPECT_EQ(counts[2], viewShape);
  // Fifteen points on, the view shape is built again from point 30.
  counts = headCounts(15);
  ASSERT_GE(counts.size(), 3u);
  EXPECT_EQ(counts[1], "points=16");
  EXPECT_NE(counts[2], viewShape);
  // Near the end there is no view shape: the full shape to its end.
  counts = headCounts(30);
  ASSERT_EQ(counts.size(), 2u);
  EXPECT_EQ(counts[1], "points=10");
}

// Raster overlays that left the view or their zoom range are freed; the
// others are drawn as textured quadrilaterals before the display list.
TEST_F(MapDrawingTest, RasterOverlaysOutsideTheViewOrZoomRangeAreFreed) {
  EmptyScene();
  Insert(MakeEntry(1, 0, {{At(-500, -500), At(500, -500), At(500, 500), At(-500, 500)}}));
  auto overlay = [](uint32_t flags, uint8_t first, uint8_t last, int32_t dx) {
    RasterOverlay record;
    record.flags = flags;
    record.image = std::make_unique<Image>();
    record.firstLayer = first;
    record.lastLayer = last;
    record.corners = {At(dx - 1000, 1000), At(dx + 1000, 1000), At(dx + 1000, -1000), At(dx - 1000, -1000)};
    record.bounds = GeoRect{At(dx - 1000, 0).lon, At(0, -1000).lat, At(dx + 1000, 0).lon, At(0, 1000).lat};
    return record;
  };
  RasterOverlayMap& overlays = engine_.Overlays();
  overlays[1] = overlay(0, 0, 15, 0);          // drawn with the overlay pair
  overlays[2] = overlay(1, 0, 15, 2000);       // drawn with pen style 1
  overlays[3] = overlay(0, 0, 1, 0);           // outside its zoom range at layer 2
  overlays[4] = overlay(0, 0, 15, 5000000);    // far outside the view
  const std::vector<std::string> lines = Frame(2);
  EXPECT_EQ(overlays.size(), 2u);
  EXPECT_EQ(overlays.count(1) + overlays.count(2), 2u);
  const int64_t first = IndexOf(lines, "SetPenStyle 84");
  ASSERT_GE(first, 0);
  EXPECT_EQ(lines[size_t(first) + 1].rfind("DrawTexturedQuad corners=4 image=yes offset=0 ", 0), 0u);
  EXPECT_EQ(lines[size_t(first) + 2], "SetPenStyle 1");
  EXPECT_LT(first, IndexOf(lines, "FillPolygon"));
  // Between layer 3 and 11 the overlay pair's second style.
  Frame(5);
  EXPECT_GE(IndexOf(painter_.Log(), "SetPenStyle 45"), 0);
}

// In the tilted view a building is extruded after the display list, lower
// the nearer it lies to the camera's line of sight; in a flat view it is an
// area.
TEST_F(MapDrawingTest, BuildingsAreExtrudedOnlyInTheTiltedView) {
  EmptyScene();
  auto building = [&](int32_t x0, int32_t x1) {
    std::unique_ptr<AesBlok> entry = MakeEntry(7, 0, {{At(x0, 200), At(x1, 200), At(x1, 500), At(x0, 500)}});
    entry->element.flags = 0x80;
    entry->element.extra.assign(ARelement::kExtraBlockOverhead, 0);
    entry->element.extra[8] = 40;  // the size value: 40 high
    Insert(std::move(entry));
  };
  building(300, 500);  // 300 units beside the line of sight: 300^2 >> 11 = 43, so 40
  building(-50, 50);   // across it: the least height, 4

  const std::vector<std::string> tilted = Frame(0);
  ASSERT_TRUE(engine_.Camera().tilted);
  const int64_t prepare = IndexOf(tilted, "PrepareExtrusion");
  ASSERT_GE(prepare, 0);
  EXPECT_EQ(IndexOf(tilted, "FillPolygon"), -1);
  std::vector<std::string> heights;
  for (const std::string& line : tilted) {
    if (line.rfind("FillExtruded", 0) == 0) heights.push_back(line.substr(0, line.find(" shade")));
  }
  std::sort(heights.begin(), heights.end());
  EXPECT_EQ(heights, (std::vector<std::string>{"FillExtruded points=4 height=4", "FillExtruded points=4 height=40"}));

  const std::vector<std::string> flat = Frame(2);
  EXPECT_EQ(IndexOf(flat, "PrepareExtrusion"), -1);
  EXPECT_EQ(std::count_if(flat.begin(), flat.end(), [](auto& l) { return l.rfind("FillPolygon points=4", 0) == 0; }), 2);
}

// Traffic highlights beside a road take their colour pair by the scheme;
// a highlight of direction 0 covers the road in place of its own line.
TEST_F(MapDrawingTest, TrafficHighlightsByColourScheme) {
  EmptyScene();
  TrafficIndex traffic;
  TrafficIndex* previousIndex = SetTrafficIndex(&traffic);
  const uint32_t previousScheme = TrafficColourScheme();
  traffic.SetCodeThreshold(100);
  std::unique_ptr<AesBlok> entry = MakeEntry(10, 5, {{At(-2000, 0), At(2000, 300)}});
  entry->element.id = 77;
  Insert(std::move(entry));
  // Type 3, direction 1, class 1, side 1, code 200.
  const uint32_t beside = 3u | (1u << 3) | (1u << 5) | (1u << 8) | (200u << 9);
  traffic.Add(TrafficIndex::kA, 0, 77, beside);
  const MapStyle& style = engine_.Style();
  auto pairLine = [&](int32_t pair) {
    return "SetTrafficColors " + Hex4(style.traffic[size_t(pair)].colour) + " " +
           Hex4(style.traffic[size_t(pair)].outline);
  };
  SetTrafficColourScheme(1);
  std::vector<std::string> lines = Frame(4);
  EXPECT_GE(IndexOf(lines, pairLine(2)), 0);
  EXPECT_GE(IndexOf(lines, "DrawSidePolyline points=2 offset=0 side=1 width=24 "), 0) << ::testing::PrintToString(lines);
  EXPECT_GE(IndexOf(lines, "DrawPolyline"), 0);
  SetTrafficColourScheme(0);
  lines = Frame(4);
  EXPECT_GE(IndexOf(lines, pairLine(5)), 0);
  // Above layer 10 nothing is looked up.
  lines = Frame(11);
  EXPECT_EQ(IndexOf(lines, "DrawSidePolyline"), -1);

  // Table D answers when table A has nothing: a highlight of direction 0.
  traffic.Clear(TrafficIndex::kA);
  traffic.Add(TrafficIndex::kD, 0, 77, 3u | (2u << 5));
  lines = Frame(4);
  EXPECT_GE(IndexOf(lines, "SetPenColors " + Hex4(style.traffic[1].colour) + " 0000"), 0);
  EXPECT_GE(IndexOf(lines, "DrawOutlinedPolyline points=2 offset=0 widths=24,100 "), 0)
      << ::testing::PrintToString(lines);
  EXPECT_EQ(IndexOf(lines, "DrawPolyline"), -1);

  SetTrafficColourScheme(previousScheme);
  SetTrafficIndex(previousIndex);
}

}  // namespace
}  // namespace ostrellib::ui
