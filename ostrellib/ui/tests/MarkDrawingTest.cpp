// The last steps of a map frame through the engine: marks placed by level
// and drawn (zoom limits by level, overlaps, level 0, the selected mark and
// its companion, the cursor), line labels moved along their roads, the
// position arrow, and the debug console's cells.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ostrellib/core/DebugConsoleSettings.h"
#include "ostrellib/graphic/Image.h"
#include "ostrellib/ui/A3Dengine.h"
#include "ostrellib/ui/DebugConsole.h"
#include "ostrellib/ui/LineLabelEntries.h"
#include "ostrellib/ui/MarkDrawing.h"
#include "ostrellib/ui/MarkLayer.h"
#include "ostrellib/ui/SkyDrawing.h"
#include "ostrellib/ui/tests/MarkTestSupport.h"
#include "tests/display/EngineTestSupport.h"
#include "tests/display/RecordingPainter.h"

namespace ostrellib::ui {
namespace {

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;
const ScreenRect kWhole{0, 0, kWidth, kHeight};

// A box mark, centred on its screen point, that logs where it is drawn.
class LoggedMark : public testing::BoxMark {
public:
  LoggedMark(std::vector<std::string>& log, std::string name, uint8_t level, uint16_t flags, int32_t size = 20)
      : BoxMark(level, flags, size, size), log_(log), name_(std::move(name)) {
    SetAnchor(kAlignCentre);
  }
  void Draw(graphic::Painter*, uint32_t, int32_t x, int32_t y, const ScreenRect&) override {
    log_.push_back(name_ + " " + std::to_string(x + anchorX) + "," + std::to_string(y + anchorY));
  }

private:
  std::vector<std::string>& log_;
  std::string name_;
};

// A line label of that kind, tied to the roads it names.
using LoggedLabel = LineLabelMark<LoggedMark>;

bool Shown(const AmsBlok& mark) { return (mark.flags & kMarkShown) != 0; }

class MarkDrawingTest : public ::testing::Test {
protected:
  void SetUp() override {
    engine_.View().mapShown = 1;
    engine_.SetViewRect(0, 0, kWidth, kHeight, nullptr);
    Zoom(6);
  }
  void TearDown() override {
    for (auto& entry : entries_) layer_.RemoveEntryMarks(entry.get(), nullptr);
  }

  void Zoom(int32_t zoomLayer) {
    const GeoPoint centre{81000000, 40000000};
    engine_.SetView(&centre, 0, zoomLayer, 0, true);
    engine_.ApplyView();
  }
  // The map point under a pixel of the current view.
  GeoPoint At(int32_t x, int32_t y) {
    GeoPoint point;
    harness_.painter.ScreenToMap(point, x, y);
    return point;
  }
  void Frame() {
    log_.clear();
    engine_.DrawMarks(kWhole);
  }

  // A point mark at a pixel, owned by the layer.
  LoggedMark* AddPoint(const std::string& name, uint8_t level, int32_t x, int32_t y, AesBlok* entry = nullptr) {
    auto* mark = new LoggedMark(log_, name, level, kMarkPoint);
    mark->geoPosition = At(x, y);
    if (!layer_.AddPointMark(mark, entry)) {
      delete mark;
      return nullptr;
    }
    return mark;
  }
  // A road of a sub-class through the pixels, and its name label.
  AesBlok* AddRoad(uint32_t subClass, const std::vector<std::pair<int32_t, int32_t>>& pixels) {
    testing::TestPart part;
    for (const auto& [x, y] : pixels) part.push_back(At(x, y));
    entries_.push_back(testing::MakeEntry(10, subClass, {part}));
    return entries_.back().get();
  }
  LoggedLabel* AddLabel(const std::string& name, AesBlok* road, uint32_t id) {
    const uint8_t level = LabelLevel(road->element.kind, 0);
    const int64_t index = layer_.AttachToLineLabel(road, id, level);
    EXPECT_GE(index, 0);
    auto* label = new LoggedLabel(id, log_, name, level, uint16_t{0});
    if (!layer_.AddLineLabel(label, road, index)) {
      delete label;
      return nullptr;
    }
    return label;
  }

  display_testing::EngineHarness harness_{kWidth, kHeight};
  A3Dengine& engine_ = harness_.engine;
  MarkLayer& layer_ = *engine_.GetMarkLayer();
  std::vector<std::unique_ptr<AesBlok>> entries_;
  std::vector<std::string> log_;
};

TEST_F(MarkDrawingTest, ARoadNameIsDrawnFromLayerSixOn) {
  AesBlok* road = AddRoad(6, {{100, 120}, {220, 120}});
  LoggedLabel* label = AddLabel("street", road, 1);
  ASSERT_NE(label, nullptr);
  ASSERT_EQ(label->level, 95);

  Zoom(7);
  Frame();
  EXPECT_TRUE(log_.empty());
  EXPECT_FALSE(Shown(*label));
  EXPECT_EQ(label->GetPlacedEntry(), nullptr);  // cut before any placement

  Zoom(6);
  Frame();
  EXPECT_EQ(log_, std::vector<std::string>{"street 160,120"});
  EXPECT_TRUE(Shown(*label));
  EXPECT_EQ(label->GetPlacedEntry(), road);
}

TEST_F(MarkDrawingTest, TheLowerLevelWinsAPlaceForTheFrame) {
  Zoom(2);
  // Both on one short road: a single place each, the same one.
  AesBlok* minor = AddRoad(1, {{120, 120}, {200, 120}});
  AesBlok* major = AddRoad(9, {{120, 120}, {200, 120}});
  LoggedLabel* level100 = AddLabel("minor", minor, 1);
  LoggedLabel* level92 = AddLabel("major", major, 2);
  ASSERT_EQ(level100->level, 100);
  ASSERT_EQ(level92->level, 92);

  Frame();
  EXPECT_EQ(log_, std::vector<std::string>{"major 160,120"});
  EXPECT_TRUE(Shown(*level92));
  EXPECT_FALSE(Shown(*level100));

  // Another frame without the winner: the place is free again.
  layer_.UnlinkOrdered(level92);
  Frame();
  EXPECT_EQ(log_, std::vector<std::string>{"minor 160,120"});
}

TEST_F(MarkDrawingTest, LevelZeroMarksAreDrawnOverTheOthersWithoutOverlapTest) {
  LoggedMark* low = AddPoint("level50", 50, 160, 120);
  LoggedMark* hidden = AddPoint("level60", 60, 165, 122);
  LoggedMark* zero = AddPoint("level0", 0, 162, 121);
  LoggedMark* outside = AddPoint("level0-outside", 0, 160, 120);
  outside->geoPosition = GeoPoint{1000, 1000};
  Frame();
  EXPECT_EQ(log_, (std::vector<std::string>{"level50 160,120", "level0 162,121"}));
  EXPECT_TRUE(Shown(*low));
  EXPECT_FALSE(Shown(*hidden));
  EXPECT_TRUE(Shown(*zero));
  EXPECT_FALSE(Shown(*outside));
}

TEST_F(MarkDrawingTest, TheSelectedMarkIsPlacedFirstAndDrawnLastAfterItsCompanion) {
  entries_.push_back(testing::MakeEntry(11, 2));
  AesBlok* poi = entries_.back().get();
  poi->element.id = 77;
  layer_.SetPendingEntryId(77);  // the next mark of that element becomes the selection
  LoggedMark* selected = AddPoint("selected", 66, 160, 120, poi);
  ASSERT_EQ(layer_.Selected(), selected);
  LoggedMark* other = AddPoint("other", 10, 170, 125);   // lower level, but overlaps the selection
  LoggedMark* apart = AddPoint("apart", 10, 40, 40);
  LoggedMark companion(log_, "companion", 1, kMarkPoint);
  companion.geoPosition = At(100, 200);
  layer_.companionMark = &companion;

  Frame();
  EXPECT_EQ(log_, (std::vector<std::string>{"apart 40,40", "companion 100,200", "selected 160,120"}));
  EXPECT_TRUE(Shown(*selected));
  EXPECT_FALSE(Shown(*other));
  EXPECT_TRUE(Shown(*apart));

  // The selection out of view: neither it nor its companion is drawn, and
  // the place is free for the others.
  selected->geoPosition = GeoPoint{1000, 1000};
  Frame();
  EXPECT_EQ(log_, (std::vector<std::string>{"other 170,125", "apart 40,40"}));
  EXPECT_FALSE(Shown(*selected));
  layer_.companionMark = nullptr;
}

TEST_F(MarkDrawingTest, TheCursorMarkIsDrawnLastWhenItFits) {
  AddPoint("poi", 10, 160, 120);
  auto* cursor = new LoggedMark(log_, "cursor", 0, kMarkPoint);
  cursor->geoPosition = At(160, 120);  // on the other mark: no overlap test
  layer_.SetCursorMark(cursor);
  Frame();
  EXPECT_EQ(log_, (std::vector<std::string>{"poi 160,120", "cursor 160,120"}));
  cursor->geoPosition = At(3, 120);  // its box leaves the view
  Frame();
  EXPECT_EQ(log_, std::vector<std::string>{"poi 160,120"});
}

// East of the 180th meridian a mark's longitude starts again from 0: it is
// found in the view one turn further east and drawn there.
TEST_F(MarkDrawingTest, MarksAcrossTheMeridianAreDrawnWhereTheViewShowsThem) {
  const GeoPoint centre{kGeoFullTurn - 2000, 40000000};
  engine_.SetView(&centre, 0, 6, 0, true);
  engine_.ApplyView();
  GeoPoint east = At(280, 120);
  ASSERT_GE(int64_t{east.lon}, int64_t{kGeoFullTurn});
  east.lon -= kGeoFullTurn;
  LoggedMark* poi = AddPoint("poi", 10, 0, 0);
  poi->geoPosition = east;
  auto* cursor = new LoggedMark(log_, "cursor", 0, kMarkPoint);
  cursor->geoPosition = east;
  cursor->geoPosition.lat = At(280, 60).lat;
  layer_.SetCursorMark(cursor);
  Frame();
  EXPECT_EQ(log_, (std::vector<std::string>{"poi 280,120", "cursor 280,60"}));
}

TEST_F(MarkDrawingTest, ALineLabelTakesThePlaceNearestItsRoadsCentre) {
  AesBlok* road = AddRoad(6, {{40, 120}, {160, 120}, {280, 120}});
  LoggedLabel* label = AddLabel("street", road, 3);
  Frame();
  EXPECT_EQ(log_, std::vector<std::string>{"street 160,120"});  // the inner vertex
  EXPECT_EQ(label->geoPosition, road->element.Shape()->Points()[1]);

  // A mark of a lower level on that vertex: the two segment midpoints are
  // as near, and the first one found wins.
  AddPoint("blocker", 10, 160, 120);
  Frame();
  EXPECT_EQ(log_, (std::vector<std::string>{"blocker 160,120", "street 100,120"}));
  EXPECT_EQ(label->GetPlacedEntry(), road);

  // Its roads' centre outside the view: not placed.
  AesBlok* away = AddRoad(6, {{160, 60}, {160 + 20 * kWidth, 60}});
  LoggedLabel* far = AddLabel("far", away, 4);
  EXPECT_FALSE(engine_.PlaceLineLabel(far, engine_.VisibleRect(0), kWhole));
  Frame();
  EXPECT_FALSE(Shown(*far));
}

TEST_F(MarkDrawingTest, HiddenRoadsOfferNoPlace) {
  AesBlok* road = AddRoad(6, {{40, 120}, {160, 120}, {280, 120}});
  LoggedLabel* label = AddLabel("street", road, 3);
  layer_.HideEntryMarks(road, nullptr);
  layer_.LinkOrdered(label);  // still linked, but its only road is hidden
  EXPECT_FALSE(engine_.PlaceLineLabel(label, engine_.VisibleRect(0), kWhole));
}

// ---- The position arrow ----------------------------------------------------------

class PositionMarkTest : public MarkDrawingTest {
protected:
  uint16_t Pixel(int32_t x, int32_t y) { return engine_.FramePixels()[y * kWidth + x]; }
  void SetLook(Image* image) {
    MapStyle style = engine_.Style();
    style.positionImages[1] = image;
    style.positionSizes[1] = 40;
    style.positionColours[1] = {0xF800, 0x001F};
    engine_.SetMapStyle(style);
    engine_.PositionStyle() = 1;
  }
  LoggedMark arrow_{log_, "arrow", 0, kMarkPoint};
};

TEST_F(PositionMarkTest, WithoutAnImageTheArrowIsDrawnInItsTwoColours) {
  SetLook(nullptr);
  arrow_.geoPosition = At(160, 120);
  layer_.positionMark = &arrow_;
  engine_.DrawPositionMark();
  EXPECT_EQ(Pixel(158, 105), 0xF800);  // near the tip, left of the axis the first half
  EXPECT_EQ(Pixel(155, 120), 0xF800);
  EXPECT_EQ(Pixel(165, 120), 0x001F);
  EXPECT_EQ(Pixel(160, 138), 0);       // the notch at the back stays empty
  EXPECT_EQ(Pixel(130, 120), 0);

  // Outside the view nothing is drawn.
  std::fill(engine_.FramePixels(), engine_.FramePixels() + kWidth * kHeight, uint16_t{0});
  arrow_.geoPosition = GeoPoint{1000, 1000};
  engine_.DrawPositionMark();
  EXPECT_EQ(Pixel(155, 120), 0);
  layer_.positionMark = nullptr;
}

TEST_F(PositionMarkTest, WithAnImageTheSquareIsTexturedAndTurned) {
  Image image;
  ASSERT_TRUE(image.Allocate(8, 8, 1));
  std::fill(image.framePixels, image.framePixels + 64, uint16_t{0x07E0});
  SetLook(&image);
  arrow_.geoPosition = At(160, 120);
  arrow_.heading = 45;
  layer_.positionMark = &arrow_;
  engine_.DrawPositionMark();
  EXPECT_EQ(Pixel(160, 120), 0x07E0);
  EXPECT_EQ(Pixel(160, 96), 0x07E0);  // a corner turned up by 45 degrees
  EXPECT_EQ(Pixel(142, 102), 0);      // where the unturned corner would be
  layer_.positionMark = nullptr;
}

TEST(PositionMarkHeading, TurnsWithTheMapWhenFlagged) {
  struct Case {
    uint16_t flags;
    uint16_t heading;
    int32_t mapHeading;
    int32_t drawn;
  };
  const Case cases[] = {
      {0, 30, 0, 30},
      {0, 30, 200, 30},
      {kMarkTurnsWithMap, 30, 0, 330},
      {kMarkTurnsWithMap, 0, 90, 90},
      {kMarkTurnsWithMap, 90, 90, 0},
  };
  for (const Case& c : cases) {
    testing::BoxMark mark(0, c.flags);
    mark.heading = c.heading;
    EXPECT_EQ(PositionArrowHeading(mark, c.mapHeading), c.drawn) << c.heading << " " << c.mapHeading;
  }
}

// ---- The sky -------------------------------------------------------------------

TEST(SkyDrawing, FullRowsThenAFadeAndCloudsDriftingWithTime) {
  display_testing::RecordingPainter painter;
  Image cloud;
  ASSERT_TRUE(cloud.Allocate(10, 4, 1));
  SkyLook look;
  look.colour = 0x841F;
  const ScreenRect view{0, 20, 100, 200};
  DrawSkyRows(&painter, view, 3, kWhole, look, 0);
  const std::vector<std::string> rows = painter.Lines("BlendRow");
  ASSERT_EQ(rows.size(), 18u);
  EXPECT_EQ(painter.Lines("DrawBitmap").size(), 0u);  // not all four clouds: none
  EXPECT_EQ(rows[0], "BlendRow 20 colour=841F weight=16 clip=0,20,100,200");
  EXPECT_EQ(rows[2], "BlendRow 22 colour=841F weight=16 clip=0,20,100,200");
  EXPECT_EQ(rows[3], "BlendRow 23 colour=841F weight=15 clip=0,20,100,200");
  EXPECT_EQ(rows[17], "BlendRow 37 colour=841F weight=1 clip=0,20,100,200");

  look.clouds = {&cloud, &cloud, &cloud, &cloud};
  painter.Clear();
  DrawSkyRows(&painter, view, 30, kWhole, look, 0);
  const std::vector<std::string> first = painter.Lines("DrawBitmap");
  ASSERT_EQ(first.size(), 4u);
  painter.Clear();
  DrawSkyRows(&painter, view, 30, kWhole, look, 10 * kCloudPeriod);
  const std::vector<std::string> later = painter.Lines("DrawBitmap");
  ASSERT_EQ(later.size(), 4u);
  EXPECT_NE(first[0], later[0]);
  painter.Clear();
  DrawSkyRows(&painter, view, 0, kWhole, look, 0);  // no sky rows: nothing
  EXPECT_TRUE(painter.Log().empty());
}

// ---- The debug console -----------------------------------------------------------

TEST(DebugConsoleDrawing, EnabledCellsAreFilledAndWritten) {
  DebugConsoleSettings settings;
  settings.rows = 3;
  settings.columns = 3;
  settings.width = 300;
  settings.height = 60;
  settings.offsetX = 10;
  settings.offsetY = 20;
  settings.enabled = true;
  DebugConsole console(settings);
  console.SetCell(0, 0, "lay = 6");
  console.SetCell(2, 1, "x");
  EXPECT_TRUE(console.Changed());

  display_testing::RecordingPainter painter;
  console.DrawOver(painter, 320, 240);
  EXPECT_EQ(painter.Log(),
            (std::vector<std::string>{
                "FillRect 10,20,110,40 fill=FFDDDDDD width=0 border=00000000 clip=0,0,320,240 edges=TBLR",
                "DrawString 10,20 \"lay = 6\" font=5C448299 flags=40 colour=00002104 flag1=0 flag2=1 clip=0,0,320,240",
                "FillRect 110,60,210,80 fill=FFDDDDDD width=0 border=00000000 clip=0,0,320,240 edges=TBLR",
                "DrawString 110,60 \"x\" font=5C448299 flags=40 colour=00002104 flag1=0 flag2=1 clip=0,0,320,240",
            }));
  EXPECT_FALSE(console.Changed());

  // Disabled: nothing drawn, the change taken all the same.
  settings.enabled = false;
  console.SetCell(1, 1, "y");
  painter.Clear();
  console.DrawOver(painter, 320, 240);
  EXPECT_TRUE(painter.Log().empty());
  EXPECT_FALSE(console.Changed());
}

// The grid may promise more cells than the nine the settings hold, or none.
TEST(DebugConsoleDrawing, CellsBeyondTheHeldOnesAndEmptyGridsAreSafe) {
  DebugConsoleSettings settings;
  settings.rows = 4;
  settings.columns = 4;
  settings.enabled = true;
  for (auto& text : settings.texts) text = "t";
  EXPECT_TRUE(WriteDebugConsoleCell(settings, 0, 2, "held"));   // index 8
  EXPECT_FALSE(WriteDebugConsoleCell(settings, 1, 2, "past"));  // index 9
  EXPECT_FALSE(WriteDebugConsoleCell(settings, -1, 0, "unregistered row"));
  EXPECT_FALSE(WriteDebugConsoleCell(settings, 0, 4, "outside"));
  EXPECT_EQ(settings.texts[8], Astring("held"));
  display_testing::RecordingPainter painter;
  EXPECT_TRUE(DrawDebugConsole(&painter, settings, 320, 240));
  EXPECT_EQ(painter.Lines("DrawString").size(), 9u);

  settings.rows = 0;
  painter.Clear();
  EXPECT_TRUE(DrawDebugConsole(&painter, settings, 320, 240));
  EXPECT_TRUE(painter.Log().empty());
}

}  // namespace
}  // namespace ostrellib::ui
