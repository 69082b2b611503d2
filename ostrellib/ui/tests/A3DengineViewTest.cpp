// The map engine's view: moving the centre far, the headings a zoom shows,
// the minimum zoom of small views, the view rectangle, the visible map
// rectangle across the longitude wrap, the animation steps and the memory
// check's interval.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ostrellib/graphic/Mercator.h"
#include "ostrellib/ui/A3Dengine.h"
#include "ostrellib/ui/ControlSet.h"
#include "ostrellib/ui/MapScale.h"
#include "ostrellib/ui/WidgetEnvironment.h"
#include "tests/display/EngineTestSupport.h"

namespace ostrellib::ui {
namespace {

using display_testing::EngineHarness;

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 480;
constexpr uint32_t kEquator = kGeoEquator;

GeoPoint At(int32_t lon, uint32_t lat = kEquator) { return GeoPoint{lon, lat}; }

// An engine of 800 x 480 whose view is the whole frame.
class EngineViewTest : public ::testing::Test {
protected:
  void SetUp() override { engine().SetViewRect(0, 0, kWidth, kHeight, nullptr); }
  A3Dengine& engine() { return harness_.engine; }
  A3Dengine::ViewState& view() { return harness_.engine.View(); }

  EngineHarness harness_{kWidth, kHeight};
};

TEST(MapScaleTest, ScaleUnitsAndTiltFollowOneModel) {
  EXPECT_EQ(ScaleOf(0, 0), 1016);
  EXPECT_EQ(ScaleOf(15, 7), 0);
  EXPECT_EQ(ScaleOf(15, 0), 56);
  EXPECT_EQ(UnitsPerPixel(1016), 6u);
  EXPECT_EQ(UnitsPerPixel(56), 196608u);  // 800 pixels: about the whole longitude range
  EXPECT_EQ(UnitsPerPixel(1016 + 64 * 10), 1u);  // never below one unit
  EXPECT_EQ(PitchDegrees(ScaleOf(0, 7), kDefaultPerspectiveBase), 0);   // excess 60: flat
  EXPECT_EQ(PitchDegrees(ScaleOf(0, 6), kDefaultPerspectiveBase), 23);  // excess 68
  EXPECT_EQ(PitchDegrees(ScaleOf(0, 0), kDefaultPerspectiveBase), 59);  // excess 116
  EXPECT_EQ(PitchDegrees(2000, 0), 60);
}

// A centre more than 4,000 units away (longitude across the wrap plus
// latitude) is a move far away: without a zoom animation it is flagged,
// during one the zoom jumps to the animation's target.
TEST_F(EngineViewTest, MovingFarFlagsTheMoveOrEndsTheZoomAnimation) {
  struct Case {
    const char* name;
    GeoPoint from;
    GeoPoint to;
    bool animating;
    bool far;
  };
  const Case cases[] = {
      {"4,001 east", At(50000000), At(50004001), false, true},
      {"4,000 east", At(50000000), At(50004000), false, false},
      {"2,000 + 2,001 diagonally", At(50000000), At(50002000, kEquator + 2001), false, true},
      {"across the wrap, 4,001", At(kGeoFullTurn - 1000), At(3001), false, true},
      {"across the wrap, 4,000", At(kGeoFullTurn - 1000), At(3000), false, false},
      {"latitude flags do not count", At(50000000), At(50000000, kEquator | 0xC0000000u), false, false},
      {"4,001 during a zoom", At(50000000), At(49995999), true, true},
      {"4,000 during a zoom", At(50000000), At(49996000), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine().SetView(&c.from, A3Dengine::kHeadingNone, 3, 2, true);
    view().movedFar = 0;
    if (c.animating) engine().StartZoom(9, 4);
    engine().SetView(&c.to, A3Dengine::kHeadingNone, -1, 0, false);
    EXPECT_EQ(view().centre, (GeoPoint{c.to.lon, c.to.lat & kGeoLatitudeMask}));
    if (!c.animating) {
      EXPECT_EQ(view().movedFar, c.far ? 1 : 0);
      EXPECT_EQ(view().layer, 3);
      continue;
    }
    EXPECT_EQ(view().movedFar, 0);
    EXPECT_EQ(view().zoomStep, c.far ? 0 : 1);
    EXPECT_EQ(view().layer, c.far ? 9 : 3);
    EXPECT_EQ(view().subLevel, c.far ? 4 : 2);
    EXPECT_EQ(view().scale, ScaleOf(view().layer, view().subLevel));
  }
}

// Near layers show the heading, far ones north up, and between them the
// rotation is limited by the zoom.
TEST_F(EngineViewTest, TheShownHeadingIsLimitedByTheZoom) {
  struct Case {
    int32_t layer;
    int32_t subLevel;
    int32_t heading;
    int32_t shown;
  };
  const Case cases[] = {
      {7, 5, 90, 12},   {7, 5, 350, 350}, {7, 5, 300, 348}, {7, 5, 12, 12},   {5, 3, 120, 120},
      {5, 3, 150, 120}, {5, 3, 250, 250}, {5, 3, 230, 240}, {8, 0, 90, 0},    {15, 0, 200, 0},
      {3, 7, 200, 200}, {0, 0, 359, 359}, {7, 7, 90, 0},    {7, 7, 300, 0},   {4, 0, 200, 200},
      {4, 0, 179, 179}, {6, 6, 90, 54},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "layer " << c.layer << "." << c.subLevel << " heading " << c.heading);
    engine().SetView(nullptr, c.heading, c.layer, c.subLevel, true);
    EXPECT_EQ(view().heading, c.heading);
    EXPECT_EQ(view().shownHeading, c.shown);
  }
  // A zoom change alone recomputes the shown heading.
  engine().SetView(nullptr, 90, 7, 5, true);
  engine().SetView(nullptr, A3Dengine::kHeadingNone, 2, 0, true);
  EXPECT_EQ(view().shownHeading, 90);
}

TEST_F(EngineViewTest, SetViewClampsTheLayerAndIgnoresWhatIsNotGiven) {
  engine().SetView(nullptr, 40, 5, 3, true);
  engine().SetView(nullptr, 400, -1, 6, false);  // neither heading nor layer
  EXPECT_EQ(view().heading, 40);
  EXPECT_EQ(view().layer, 5);
  EXPECT_EQ(view().subLevel, 3);
  engine().SetView(nullptr, A3Dengine::kHeadingNone, 5, 6, false);  // the same layer: the sub-level only
  EXPECT_EQ(view().subLevel, 6);
  engine().SetView(nullptr, A3Dengine::kHeadingNone, 20, 6, false);  // beyond the maximum layer
  EXPECT_EQ(view().layer, 15);
  EXPECT_EQ(view().subLevel, 0);
  view().maxLayer = 12;
  engine().SetView(nullptr, A3Dengine::kHeadingNone, 13, 2, false);
  EXPECT_EQ(view().layer, 12);
  EXPECT_EQ(view().subLevel, 0);
}

// The minimum zoom comes from the view height and the reference height of
// the screens' skin; the zoom is kept relative to it when the view changes.
TEST_F(EngineViewTest, MinimumZoomFromTheViewHeightAndTheSkin) {
  struct Case {
    uint32_t skin;
    int32_t height;
    int32_t minLayer;
    int32_t minSubLevel;
  };
  const Case cases[] = {
      {0, 480, 0, 0},           // (92 - 120) is negative: no minimum
      {0, 200, 0, 5},           // (92 - 50) x 100 / 92 = 45
      {0, 1, 1, 4},             // 100: layer 1, sub-level 12 mod 8
      {0xF8DE9BE5, 200, 0, 7},  // (119 - 50) x 100 / 119 = 57
      {0xC4D24194, 200, 0, 1},  // (55 - 50) x 100 / 55 = 9
      {0xD4D1E677, 200, 0, 3},  // (70 - 50) x 100 / 70 = 28
      {0x1AEC0781, 200, 0, 1},  // (56 - 50) x 100 / 56 = 10
      {0x12345678, 200, 0, 5},  // another skin: the default 92
  };
  ActrlSez screens;
  WidgetLookup* previous = SetWidgetLookup(&screens);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.skin << std::dec << " height " << c.height);
    screens.skinId = c.skin;
    engine().SetView(nullptr, A3Dengine::kHeadingNone, 0, 0, true);
    engine().SetViewRect(0, 0, kWidth, c.height, nullptr);
    EXPECT_EQ(view().minLayer, c.minLayer);
    EXPECT_EQ(view().minSubLevel, c.minSubLevel);
    // The nearest zoom counts from the minimum.
    EXPECT_EQ(view().layer, c.minLayer);
    EXPECT_EQ(view().subLevel, c.minSubLevel);
    engine().SetView(nullptr, A3Dengine::kHeadingNone, 0, 0, false);  // below the minimum
    EXPECT_EQ(view().layer, c.minLayer);
    EXPECT_EQ(view().subLevel, c.minSubLevel);
    engine().SetViewRect(0, 0, kWidth, kHeight, nullptr);
  }
  SetWidgetLookup(previous);
}

TEST_F(EngineViewTest, TheViewRectangleIsClampedIntoTheFrame) {
  struct Case {
    int32_t x, y, width, height;
    ScreenRect expected;
  };
  const Case cases[] = {
      {100, 50, 200, 100, {100, 50, 300, 150}},
      {-5, 10, 0, 0, {0, 10, 800, 480}},        // a negative origin, no size: to the edges
      {900, 500, 10, 10, {799, 479, 800, 480}},  // beyond the frame: the last pixel
      {700, 0, 200, 480, {700, 0, 800, 480}},   // passing the right edge
      {0, 400, 800, -3, {0, 400, 800, 480}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " " << c.width << "x" << c.height);
    engine().SetViewRect(c.x, c.y, c.width, c.height, nullptr);
    const ScreenRect& r = view().viewRect;
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.right, c.expected.right);
    EXPECT_EQ(r.bottom, c.expected.bottom);
    const ScreenRect& m = view().mapWidgetRect;  // no control set: the view rectangle
    EXPECT_EQ(m.left, r.left);
    EXPECT_EQ(m.bottom, r.bottom);
  }
}

TEST_F(EngineViewTest, TheZoomStaysRelativeToTheMinimumWhenTheViewChanges) {
  struct Case {
    const char* name;
    int32_t layer, subLevel;  // set on the full-height view (no minimum)
    int32_t height;           // the new view height
    int32_t layerAfter, subLevelAfter;
  };
  const Case cases[] = {
      {"sub-levels add up", 3, 2, 200, 3, 7},      // minimum 0.5
      {"a carry into the layer", 3, 4, 200, 4, 1},  // 3.4 + 0.5
      {"capped at the maximum layer", 15, 0, 200, 15, 0},
      {"above layer 14 the sub-level is 0", 14, 4, 200, 15, 0},
      {"no minimum: unchanged", 6, 6, 400, 6, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine().SetViewRect(0, 0, kWidth, kHeight, nullptr);
    engine().SetView(nullptr, A3Dengine::kHeadingNone, c.layer, c.subLevel, true);
    engine().SetViewRect(0, 0, kWidth, c.height, nullptr);
    EXPECT_EQ(view().layer, c.layerAfter);
    EXPECT_EQ(view().subLevel, c.subLevelAfter);
  }
  // Back to the full height: the relative zoom is given back, borrowing a
  // layer when the sub-level falls below the minimum's.
  engine().SetViewRect(0, 0, kWidth, 200, nullptr);  // minimum 0.5
  engine().SetView(nullptr, A3Dengine::kHeadingNone, 3, 7, true);
  engine().SetViewRect(0, 0, kWidth, kHeight, nullptr);
  EXPECT_EQ(view().layer, 3);
  EXPECT_EQ(view().subLevel, 2);
  engine().SetViewRect(0, 0, kWidth, 200, nullptr);
  engine().SetView(nullptr, A3Dengine::kHeadingNone, 1, 2, true);  // relative 0.5 (1.2 - 0.5, borrowed)
  engine().SetViewRect(0, 0, kWidth, kHeight, nullptr);
  EXPECT_EQ(view().layer, 0);
  EXPECT_EQ(view().subLevel, 5);
}

// The visible rectangle is the painter's projection of the view's corners.
class VisibleRectTest : public EngineViewTest {
protected:
  GeoRect Show(int32_t lon, int32_t layer, int32_t subLevel, uint32_t margin) {
    const GeoPoint centre = At(lon);
    engine().SetView(&centre, 0, layer, subLevel, true);
    engine().ApplyView();
    return engine().VisibleRect(margin);
  }
  GeoPoint Corner(int32_t x, int32_t y) {
    GeoPoint p;
    harness_.painter.ScreenToMap(p, x, y);
    return p;
  }
};

TEST_F(VisibleRectTest, TheRectangleCrossesTheWrapEastward) {
  // Layer 6: 384 units a pixel, 307,200 across the view.
  const uint32_t units = UnitsPerPixel(ScaleOf(6, 0));
  ASSERT_EQ(units, 384u);
  struct Case {
    const char* name;
    int32_t centre;
  };
  const Case cases[] = {
      {"east of the meridian", 100000},           // the west edge lies west of it
      {"west of the meridian", kGeoFullTurn - 50000},  // the east edge lies east of it
      {"centre beyond a full turn", kGeoFullTurn + 200000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GeoRect r = Show(c.centre, 6, 0, 0);
    EXPECT_GE(r.lon0, 0);
    EXPECT_LT(r.lon0, kGeoFullTurn);
    EXPECT_LT(r.lon0, r.lon1);
    EXPECT_NEAR(r.lon1 - r.lon0, 799 * 384, 384);
    // The centre lies inside, one full turn further east where needed.
    const int64_t centre = (c.centre % kGeoFullTurn);
    const int64_t shifted = centre < r.lon0 ? centre + kGeoFullTurn : centre;
    EXPECT_GT(shifted, r.lon0);
    EXPECT_LT(shifted, r.lon1);
    EXPECT_LT(r.Lat0(), static_cast<int32_t>(kEquator));
    EXPECT_GT(r.Lat1(), static_cast<int32_t>(kEquator));
  }
}

TEST_F(VisibleRectTest, AMarginWidensByTheShorterSpanOrToTheWholeRange) {
  const GeoRect bare = Show(50000000, 6, 0, 0);
  const GeoRect wide = engine().VisibleRect(10);
  const int64_t lonSpan = int64_t{bare.lon1} - bare.lon0;
  const int64_t latSpan = int64_t{bare.Lat1()} - bare.Lat0();
  ASSERT_LT(latSpan, lonSpan);  // 480 rows against 800 columns
  const int64_t m = latSpan * 10 / 100;
  EXPECT_EQ(wide.lon0, bare.lon0 - m);
  EXPECT_EQ(wide.lon1, bare.lon1 + m);
  EXPECT_EQ(wide.Lat0(), bare.Lat0() - m);
  EXPECT_EQ(wide.Lat1(), bare.Lat1() + m);

  // At layer 15 the view spans about the whole range: a margin takes all of it.
  const GeoRect farOut = Show(50000000, 15, 0, 10);
  EXPECT_EQ(farOut.lon0, 0);
  EXPECT_EQ(farOut.lon1, kGeoFullTurn - 1);
  EXPECT_GE(farOut.Lat0(), 0);
  EXPECT_LE(farOut.Lat1(), static_cast<int32_t>(kGeoNorthPole) - 1);

  // Near the west end the margin stops at longitude 0.
  const GeoRect west = Show(160000, 6, 0, 10);
  EXPECT_EQ(west.lon0, 0);
}

TEST_F(VisibleRectTest, ATiltedViewStartsItsRectangleLower) {
  const GeoRect tilted = Show(50000000, 0, 0, 0);  // excess 116: the top lowered by 54 %
  const int32_t top = (kHeight * (116 - 62)) / 100;
  EXPECT_EQ(tilted.Lat1(), Corner(0, top).Lat());
  EXPECT_EQ(tilted.Lat0(), Corner(0, kHeight - 1).Lat());
  const GeoRect flat = Show(50000000, 0, 7, 0);  // excess 60: the whole view
  EXPECT_EQ(flat.Lat1(), Corner(0, 0).Lat());
}

TEST_F(EngineViewTest, AnimationStepsZoomAndRotateToTheirTargets) {
  engine().SetView(nullptr, A3Dengine::kHeadingNone, 3, 6, true);
  engine().StartZoom(4, 1);
  ASSERT_EQ(view().zoomStep, 1);
  engine().AnimateStep();
  EXPECT_EQ(view().layer * 8 + view().subLevel, 3 * 8 + 7);
  engine().AnimateStep();  // after sub-level 7 comes 0 of the next layer
  EXPECT_EQ(view().layer * 8 + view().subLevel, 4 * 8 + 0);
  engine().AnimateStep();
  EXPECT_EQ(view().layer * 8 + view().subLevel, 4 * 8 + 1);
  EXPECT_EQ(view().zoomStep, 0);

  engine().StartZoom(3, 7);  // and back: before 0 comes 7 of the previous layer
  engine().AnimateStep();
  engine().AnimateStep();
  EXPECT_EQ(view().layer * 8 + view().subLevel, 3 * 8 + 7);
  EXPECT_EQ(view().zoomStep, 0);

  struct Rotation {
    int32_t from, target, step;
    std::vector<int32_t> headings;
  };
  const Rotation rotations[] = {
      {355, 5, 5, {0, 5}},         // up across 359
      {5, 350, -5, {0, 355, 350}},  // down across 0, wrapped upward
  };
  for (const Rotation& r : rotations) {
    SCOPED_TRACE(::testing::Message() << r.from << " to " << r.target);
    engine().SetView(nullptr, r.from, 2, 0, true);
    engine().StartRotation(r.target, r.step);
    for (int32_t heading : r.headings) {
      engine().AnimateStep();
      EXPECT_EQ(view().heading, heading);
    }
    EXPECT_EQ(view().rotationStep, 0);
  }
}

// A zoom stops at the limits; one whose target the view refuses (below the
// minimum zoom, or a sub-level of the maximum layer) stops where the view
// stayed instead of running forever.
TEST_F(EngineViewTest, AnimationsStopAtTheLimits) {
  engine().SetView(nullptr, A3Dengine::kHeadingNone, 0, 1, true);
  view().zoomStep = -1;
  view().targetLayer = 0;
  view().targetSubLevel = 0;
  engine().AnimateStep();
  EXPECT_EQ(view().subLevel, 0);
  EXPECT_EQ(view().zoomStep, 0);

  engine().SetView(nullptr, A3Dengine::kHeadingNone, 14, 7, true);
  view().zoomStep = 1;
  view().targetLayer = 15;
  view().targetSubLevel = 7;
  for (int step = 0; step < 4 && view().zoomStep != 0; ++step) engine().AnimateStep();
  EXPECT_EQ(view().zoomStep, 0);
  EXPECT_EQ(view().layer, 15);
  EXPECT_EQ(view().subLevel, 0);

  engine().SetViewRect(0, 0, kWidth, 200, nullptr);  // minimum 0.5
  engine().SetView(nullptr, A3Dengine::kHeadingNone, 0, 7, true);
  engine().StartZoom(0, 0);
  for (int step = 0; step < 5 && view().zoomStep != 0; ++step) engine().AnimateStep();
  EXPECT_EQ(view().zoomStep, 0);
  EXPECT_EQ(view().subLevel, 5);
}

// The camera tilts at the nearest sub-levels only; its near point lies
// below the centre on the screen, so south of it when north is up.
TEST_F(EngineViewTest, TheCameraTiltsNearTheGroundOnly) {
  const GeoPoint centre = At(50000000);
  for (int32_t subLevel = 0; subLevel < 8; ++subLevel) {
    SCOPED_TRACE(subLevel);
    engine().SetView(&centre, 0, 0, subLevel, true);
    engine().ApplyView();
    engine().SetupCamera(view().viewRect);
    const CameraState& camera = engine().Camera();
    EXPECT_EQ(camera.tilted, subLevel < 7 ? 1 : 0);
    EXPECT_EQ(camera.pitch, PitchDegrees(ScaleOf(0, subLevel), kDefaultPerspectiveBase));
    EXPECT_EQ(camera.directionY, 1 << 24);  // heading 0: straight north
    EXPECT_EQ(camera.skyRows, 0) << "the horizon lies above the view at every pitch up to 60 degrees";
    if (camera.tilted != 0) {
      EXPECT_LT(camera.horizon, 0);
      EXPECT_LT(camera.nearPoint.Lat(), camera.centre.Lat());
      EXPECT_NEAR(camera.nearPoint.lon, camera.centre.lon, 12);  // the same column, within two pixels
      EXPECT_EQ(engine().RowScale(0, 16), camera.horizon + 66);
      EXPECT_EQ(engine().RowScale(2, 16), camera.horizon - (16 * (camera.horizon + 66)) / 40 + 66);
      EXPECT_EQ(engine().RowScale(7, 16), 0);
    } else {
      EXPECT_EQ(engine().RowScale(0, 16), 0);
    }
  }
  engine().SetView(&centre, 90, 0, 0, true);  // east: the near point lies west
  engine().ApplyView();
  engine().SetupCamera(view().viewRect);
  EXPECT_LT(engine().Camera().nearPoint.lon, engine().Camera().centre.lon);
}

// Beyond the Mercator range the centre is brought back to the range's edge.
TEST_F(EngineViewTest, TheCentreStaysInsideTheMercatorRange) {
  const GeoPoint nearPole = At(50000000, kGeoNorthPole - 100);
  engine().SetView(&nearPole, 0, 5, 0, true);
  EXPECT_LE(view().centre.Lat(), static_cast<int32_t>(kEquator) + kMercatorLatitudeLimit);
  EXPECT_LE(view().latitudeRange[0], static_cast<uint32_t>(view().centre.Lat()));
  EXPECT_GE(view().latitudeRange[1], static_cast<uint32_t>(view().centre.Lat()));
  const GeoPoint equator = At(50000000);
  engine().SetView(&equator, 0, 5, 0, true);
  EXPECT_EQ(view().centre, equator);
  EXPECT_LT(view().latitudeRange[0], kEquator);
  EXPECT_GT(view().latitudeRange[1], kEquator);
}

TEST_F(EngineViewTest, TheMemoryCheckRunsAtMostEveryTwoSeconds) {
  uint32_t now = 0;
  engine().SetClock([&now] { return now; });
  struct Step {
    uint32_t time;
    uint32_t checks;
  };
  constexpr uint32_t kStart = 0xFFFFF800u;  // 2,048 ms before the tick wraps
  const Step steps[] = {
      {kStart, 1},  // the first check always runs
      {kStart + 1999, 1},
      {kStart + 2000, 2},
      {0x00000700u, 2},        // after the wrap, 1,840 ms later
      {kStart + 4000u, 3},     // 2,000 ms later, across the wrap
      {kStart + 5999u, 3},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.time);
    now = s.time;
    engine().CheckMemory();
    EXPECT_EQ(engine().MemoryChecks(), s.checks);
  }
}

}  // namespace
}  // namespace ostrellib::ui
