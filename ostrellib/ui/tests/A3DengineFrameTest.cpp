// The engine's frame over a control set written as records: the frame
// divider, the dirty rectangle cleared (with the map's background when the
// map is shown) and redrawn, and one presentation per frame that changed;
// over a written map: the area loaded a step per frame and the entries
// regeneralised for a new layer in idle frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ostrellib/address/MapSet.h"
#include "ostrellib/address/tests/MapFixtures.h"
#include "ostrellib/graphic/Image.h"
#include "ostrellib/ui/A3Dengine.h"
#include "ostrellib/ui/DisplayList.h"
#include "ostrellib/ui/tests/ControlSetFixture.h"
#include "tests/display/EngineTestSupport.h"
#include "tests/maps/MapWriter.h"

namespace ostrellib::ui::testing {
namespace {

using display_testing::EngineHarness;

// The records refer to one another by these ids: the container's key, the Id() written in the
// record and the child list have to name the same number, or the screen comes up without its
// picture.
constexpr uint32_t kScreen = 0x1001, kPictured = 0x100;
constexpr int32_t kWidth = 480, kHeight = 272;
constexpr uint16_t kRed = 0xF800;  // the fixture picture's first colour
constexpr uint16_t kMapBackground = 0x001F;

class EngineFrameTest : public ControlSetFixture {
protected:
  // The picture and both records go into the container before Open(), and ShowScreen comes last
  // because it looks the screen up in the opened set. The picture is 40 by 20 at (10, 20), wholly
  // inside the 480 by 272 frame, so a full drawing leaves 800 red pixels.
  EngineFrameTest() {
    container_.Picture("picture", SolidPicture(40, 20));
    container_.Record(kScreen, Screen(kScreen, {kPictured}));
    container_.Record(kPictured, RecordWriter().Id(kPictured).Type(8).Bitmap("picture").Position(10, 20).Build());
    Open();
    set_.ShowScreen(kScreen, 0);
  }
  A3Dengine& engine() { return harness_.engine; }
  // The window's pixels, top-down.
  std::vector<uint16_t> Window() const {
    const Image& window = harness_.presenter.Window();
    // Copies the pixels, so a later frame cannot change a result already taken. The rows are read
    // as one block of width times height, with no padding between them.
    return std::vector<uint16_t>(window.framePixels, window.framePixels + size_t{window.width} * window.height);
  }
  size_t Count(const std::vector<uint16_t>& pixels, uint16_t colour) const {
    size_t n = 0;
    for (uint16_t p : pixels) n += p == colour ? 1 : 0;
    return n;
  }

  EngineHarness harness_{kWidth, kHeight};
};

TEST_F(EngineFrameTest, OneFrameIsDrawnAndPresentedOnce) {
  engine().Frame(false);  // the new widgets are to be drawn
  // An assertion that stops the test, because the counts further down build on this first
  // presentation.
  ASSERT_EQ(harness_.presenter.Presentations(), 1u);
  EXPECT_EQ(engine().FrameCounter(), 1u);
  const std::vector<uint16_t> window = Window();
  const std::vector<uint16_t>& frame = engine().FrameState().pixels;
  EXPECT_EQ(window, frame);
  EXPECT_EQ(Count(window, kRed), 40u * 20u) << "the screen's picture, whole";

  // Nothing to redraw: no presentation, unless forced.
  engine().Frame(false);
  // The frame counter moves with the presentations: the idle frame adds to neither, the forced one
  // to both, hence 2 after three calls.
  EXPECT_EQ(harness_.presenter.Presentations(), 1u);
  engine().Frame(true);
  EXPECT_EQ(harness_.presenter.Presentations(), 2u);
  EXPECT_EQ(engine().FrameCounter(), 2u);

  // Drawing suspended: the dirty widget waits.
  engine().SetPresentationMode(4);
  // The flag is set by hand, as a widget change would do. The frame is not forced, so the flag is
  // the one reason to present, and the count staying at 2 shows that mode 4 holds it back.
  W(kPictured)->flags |= WidgetBase::kNeedsRedraw;
  engine().Frame(false);
  EXPECT_EQ(harness_.presenter.Presentations(), 2u);
}

TEST_F(EngineFrameTest, AShownMapClearsWithItsBackgroundBeneathTheWidgets) {
  // Takes the current style and changes one field, so the rest of the style stays as the engine
  // had it.
  MapStyle style = engine().Style();
  style.background = kMapBackground;
  engine().SetMapStyle(style);
  engine().SetViewRect(0, 0, kWidth, kHeight, nullptr);
  engine().View().mapShown = 1;
  engine().View().viewChanged = 1;
  // Marks the whole screen as dirty, so the clear covers the full frame and not just the picture's
  // rectangle.
  set_.RequestRedrawAll();
  engine().Frame(false);
  const std::vector<uint16_t> window = Window();
  EXPECT_EQ(Count(window, kRed), 40u * 20u);
  // This test gives the engine no map, so whatever the picture does not cover is background: 480 *
  // 272 - 800 = 129760 pixels.
  EXPECT_EQ(Count(window, kMapBackground), size_t{kWidth} * kHeight - 40u * 20u);
  EXPECT_EQ(engine().View().viewChanged, 0) << "the map was drawn for the view";
}

TEST_F(EngineFrameTest, TheFrameDividerSkipsFrames) {
  struct Case {
    uint32_t reload;
    int frames;
    uint32_t drawn;
  };
  // The first frame is drawn, then one after every `reload` skipped ones. With reload 1, frames 1,
  // 3 and 5 of five are drawn; with reload 2, frames 1 and 4 of six, and a seventh frame makes it
  // three.
  const Case cases[] = {{0, 5, 5}, {1, 5, 3}, {2, 6, 2}, {2, 7, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "reload " << c.reload << ", " << c.frames << " frames");
    // A new harness per case starts the divider and both counters afresh. The frames are forced,
    // so a missing one is due to the divider and not to a lack of changes.
    EngineHarness harness(kWidth, kHeight);
    harness.engine.Divider().reload = c.reload;
    for (int f = 0; f < c.frames; ++f) harness.engine.Frame(true);
    EXPECT_EQ(harness.engine.FrameCounter(), c.drawn);
    EXPECT_EQ(harness.presenter.Presentations(), c.drawn);
  }
}


// An engine that counts the entries it is asked to make marks for.
class CountingEngine : public display_testing::TestEngine {
public:
  void CreateElementMarks(AesBlok& entry) override {
    ++marked;
    // Passes the entry on, so the marks are still made and loading runs as it does without the
    // count.
    TestEngine::CreateElementMarks(entry);
  }
  int marked = 0;
};

class EngineLoadingTest : public ::testing::Test {
protected:
  static constexpr int32_t kLon = 10000000;
  static constexpr uint32_t kLat = 20000000;
  static constexpr uint32_t kRoads = 12;

  // Builds a map in memory, opens it and points the engine's view at it. The map set is installed
  // before SetView, which asks for the area to be loaded.
  void SetUp() override {
    map_fixtures::InstallMapMemory();
    map_writer::MapParams params;
    params.mapTag = 1;
    params.treeFlag = 1;
    params.bounds = map_writer::MapBounds{kLon, kLat, kLon + 400000, kLat + 400000};
    map_writer::GrafWriter graf(params);
    map_writer::TreeNodeSpec root;
    root.rect = params.bounds;
    root.fieldA = 15;
    root.fieldB = 0;
    root.fieldC = 15;
    root.first = 0;
    // The roads start at kLon + 150000 and step by 5000, so the twelfth runs from 205000 to
    // 209000. They lie around the view's centre at 200000, well inside the 400000 wide bounds.
    for (uint32_t i = 0; i < kRoads; ++i) {
      map_writer::ElementSpec road;
      road.kind = 0xA2;
      road.kind2 = 0xF0;
      road.flags = 0x04;
      road.id = 1 + i;
      const int32_t x = kLon + 150000 + int32_t(i) * 5000;
      const uint32_t y = kLat + 200000;
      road.shape = map_writer::Shape::Line({{x, y}, {x + 2000, y + 300}, {x + 4000, y}});
      graf.Add(road);
    }
    // The root node covers the road data from byte 0 to its end, so the end can be set only after
    // the last road is added.
    root.end = uint32_t(graf.Data().size());
    map_writer::MapArchiveWriter writer(params);
    writer.SetSection(map_writer::Tag("GRAF"), graf.Data());
    writer.SetSection(map_writer::Tag("TREE"), map_writer::EncodeTree(root, params.categoryCount));
    map_ = map_fixtures::OpenWrittenMap(writer);
    ASSERT_NE(map_, nullptr);
    // The set is given a plain pointer while map_ keeps ownership. map_ is declared before maps_
    // and engine_, so it is destroyed after both.
    ASSERT_TRUE(maps_.Add(map_.get()));
    SetMapSet(&maps_);

    engine_.CreateFrame(kWidth, kHeight);
    engine_.SetViewRect(0, 0, kWidth, kHeight, nullptr);
    engine_.View().mapShown = 1;
    // A generous budget, so that the time limit does not decide how many of the twelve roads load
    // in the frames the test allows.
    engine_.LoadingBudgetMs() = 1000;
    const GeoPoint centre{kLon + 200000, kLat + 200000};
    engine_.SetView(&centre, 0, 5, 0, true);
  }
  // The installed pointer refers to a member of this fixture, so it is withdrawn before the
  // members are destroyed.
  void TearDown() override { SetMapSet(nullptr); }

  std::unique_ptr<MapArchive> map_;
  MapSet maps_;
  CountingEngine engine_;
};

TEST_F(EngineLoadingTest, TheAreaLoadsInFramesAndIsRegeneralisedWhenIdle) {
  engine_.MapViewEnabled() = 0;
  engine_.Frame(false);
  EXPECT_EQ(engine_.GetDisplayList()->Count(), 0u) << "no loading while the map view is off";
  engine_.MapViewEnabled() = 1;

  // Cleared here so that the 1 expected after the loop must come from the loading.
  engine_.View().viewChanged = 0;
  // Ten frames at most: a loader that never finishes then fails the count below instead of hanging
  // the test.
  for (int frame = 0; frame < 10 && (engine_.Loader().Pending() || engine_.Loader().Active()); ++frame) {
    engine_.Frame(false);
  }
  ASSERT_EQ(engine_.GetDisplayList()->Count(), kRoads);
  // As many calls as roads: no entry had its marks made twice over the loading frames.
  EXPECT_EQ(engine_.marked, int(kRoads));
  EXPECT_EQ(engine_.View().viewChanged, 1) << "loading changed the view";

  // Another layer: once nothing loads, idle frames rebuild the entries'
  // shapes for it, a limited number a frame.
  engine_.SetView(nullptr, A3Dengine::kHeadingNone, 7, 0, true);
  // Finishes any loading the new view started, since regeneralisation waits until the loader is
  // idle.
  for (int frame = 0; frame < 10 && (engine_.Loader().Pending() || engine_.Loader().Active()); ++frame) {
    engine_.Frame(false);
  }
  engine_.Regeneralise().limit = 5;
  engine_.ArmRegeneralisation();
  engine_.View().viewChanged = 0;
  auto atLayer = [this] {
    uint32_t n = 0;
    for (AesBlok* e = engine_.GetDisplayList()->Head(); e != nullptr; e = DisplayList::NextEntry(e)) {
      n += e->Level() == 7 ? 1 : 0;
    }
    return n;
  };
  // Entries may already be at layer 7 by now, so the next frame is measured against this count and
  // not against zero.
  const uint32_t before = atLayer();
  engine_.Frame(false);
  EXPECT_EQ(atLayer(), before + 5);
  EXPECT_EQ(engine_.View().viewChanged, 1);
  // Starting from none at layer 7, the first frame does 5 of the 12 and the other 7 take two more,
  // 5 and then 2. Five frames leave room to spare.
  for (int frame = 0; frame < 5; ++frame) engine_.Frame(false);
  EXPECT_EQ(atLayer(), kRoads);
}

}  // namespace
}  // namespace ostrellib::ui::testing
