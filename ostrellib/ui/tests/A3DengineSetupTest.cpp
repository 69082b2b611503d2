// The map engine's set-up and housekeeping: its own control set reloaded
// once the busy event is clear, the favourites' category icons as the image
// cache's second source, the zoom in the debug console, the status text,
// the memory limit and the release of pressed and held widgets.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <utility>
#include <vector>
#include <memory>
#include <string>
#include <thread>

#include "ostrellib/core/Crc32OfString.h"
#include "ostrellib/favorites/FavCat.h"
#include "ostrellib/favorites/Favorites.h"
#include "ostrellib/favorites/tests/FavoritesFixtures.h"
#include "ostrellib/graphic/DisplaySettings.h"
#include "ostrellib/graphic/Image.h"
#include "ostrellib/graphic/ImageCache.h"
#include "ostrellib/ui/A3Dengine.h"
#include "ostrellib/ui/ControlSet.h"
#include "ostrellib/ui/EditBox.h"
#include "ostrellib/ui/ListBox.h"
#include "ostrellib/ui/WidgetTypes.h"
#include "ostrellib/ui/tests/ControlSetFixture.h"
#include "ostrellib/ui/tests/WidgetFixture.h"
#include "platform/system/ManualEvent.h"
#include "platform/system/Tick.h"
#include "tests/display/EngineTestSupport.h"
#include "tests/display/RecordingPainter.h"
#include "tests/maps/ArchiveFixtures.h"

namespace ostrellib::ui {
namespace {

using display_testing::EngineHarness;

// The engine's own control set exists while the configuration has its
// container, and is replaced only once the busy event is clear.
TEST(EngineControlSetTest, ReloadingWaitsForTheBusyEvent) {
  EngineHarness harness(64, 48);
  A3Dengine& engine = harness.engine;
  engine.ReloadControlSet();
  EXPECT_EQ(engine.OwnControlSet(), nullptr);  // no configuration

  testing::TestContainer container;
  container.Open(true, graphic::kFourthContainer);
  engine.ReloadControlSet();
  ActrlSez* first = engine.OwnControlSet();
  ASSERT_NE(first, nullptr);

  platform::ManualEvent busy(true);
  platform::ManualEvent* previous = SetBusyEvent(&busy);
  std::atomic<bool> clearing{false};
  std::thread other([&busy, &clearing] {
    platform::Sleep(150);
    clearing = true;
    busy.Reset();
  });
  engine.ReloadControlSet();
  EXPECT_TRUE(clearing);  // it returned only after the event was cleared
  other.join();
  EXPECT_NE(engine.OwnControlSet(), nullptr);
  SetBusyEvent(previous);
}

// With the engine's configuration set, a picture no container holds comes
// from the favourites' category that owns its name.
TEST(EngineConfigurationTest, CategoryIconsFillTheImageCache) {
  graphic::ImageCache cache;
  graphic::ImageCache* previousCache = graphic::SetImageCache(&cache);
  testing::TestContainer container;
  container.Open(true, graphic::kDefaultContainer);

  const testing::Bytes picture = testing::SolidPicture(5, 3);
  favorites::testing::FixtureCategory fixture;
  fixture.iconIdent = Crc32OfString("engine_cat.api");
  fixture.images = {{"engine_cat.api", fixture.iconIdent, std::string(picture.begin(), picture.end())}};
  const std::string path = archive_fixtures::TempPath("engine_icon_category.db");
  favorites::testing::WriteCategory(path, fixture);
  favorites::Favorites store;
  auto category = std::make_unique<favorites::FavCat>();
  ASSERT_TRUE(category->Open(Astring(path.c_str())));
  store.AttachCategory(std::move(category));
  ASSERT_EQ(store.IconOwners().count("engine_cat.api"), 1u);

  EngineHarness harness(64, 48);
  Image* without = cache.GetByName("engine_cat.api", 0);  // no fallback yet: an empty record
  ASSERT_NE(without, nullptr);
  EXPECT_EQ(without->width, 0u);
  cache.Release(without);

  harness.engine.SetConfiguration(graphic::GetDisplaySettings().configuration);
  Image* icon = cache.GetByName("engine_cat.api", 0);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->width, 5u);
  EXPECT_EQ(icon->height, 3u);
  cache.Release(icon);

  harness.engine.SetConfiguration(nullptr);
  graphic::SetImageCache(previousCache);
}


// The cells the engine writes, as a console of rows x columns keeps them.
class CellConsole : public EngineDebugConsole {
public:
  CellConsole(uint32_t rows, uint32_t columns) : rows_(rows), columns_(columns) {}
  uint32_t Rows() const override { return rows_; }
  uint32_t Columns() const override { return columns_; }
  void SetCell(uint32_t row, uint32_t column, const char* text) override { cells[{row, column}] = text; }
  bool Changed() const override { return !cells.empty(); }
  void DrawOver(graphic::Painter&, int32_t, int32_t) override {}

  std::map<std::pair<uint32_t, uint32_t>, std::string> cells;

private:
  uint32_t rows_;
  uint32_t columns_;
};

TEST(EngineDebugConsoleTest, TheZoomGoesToTheConsoleRow) {
  EngineHarness harness(64, 48);
  A3Dengine& engine = harness.engine;
  struct Case {
    uint32_t rows, columns;
    int32_t row;
    std::map<std::pair<uint32_t, uint32_t>, std::string> cells;
  };
  const Case cases[] = {
      {3, 3, 2, {{{2, 0}, "lay = 5"}, {{2, 1}, "hlvl = 3"}}},
      {3, 1, 0, {{{0, 0}, "lay = 5"}}},  // one column: the layer only
      {3, 3, 3, {}},                     // no such row
      {3, 3, -1, {}},                    // switched off
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rows << "x" << c.columns << " row " << c.row);
    CellConsole console(c.rows, c.columns);
    engine.SetDebugConsole(&console, c.row);
    engine.SetView(nullptr, A3Dengine::kHeadingNone, 5, 3, false);
    EXPECT_EQ(console.cells, c.cells);
    engine.SetDebugConsole(nullptr, -1);
  }
}

TEST(EngineStatusTextTest, TheStatusTextIsDrawnOverABlackBox) {
  EngineHarness harness(64, 48);
  display_testing::RecordingPainter painter;
  painter.SetDefault("TextWidth", 30);
  painter.SetDefault("FontHeight", 12);
  harness.engine.SetPainter(&painter);
  harness.engine.StatusText() = "GPS";
  harness.engine.DrawStatusText();
  const std::vector<std::string> expected = {
      "TextWidth \"GPS\" font=FF837700 flags=40 reserved=0",
      "FontHeight FF837700",
      "FillRect565 50,5,80,17 colour=0000",
      "DrawString 50,5 \"GPS\" font=FF837700 flags=40 colour=05BE713C flag1=0 flag2=0 clip=50,5,80,17",
  };
  EXPECT_EQ(painter.Log(), expected);
  harness.engine.SetPainter(&harness.painter);
}

// Above the memory limit the engine's own set drops its idle sounds first;
// when it has none, the set with the larger idle clip releases it.
class EngineMemoryTest : public testing::ControlSetFixture {
protected:
  static constexpr uint32_t kScreen = 0x1001, kIdle = 0x100, kShownSound = 0x200;

  EngineMemoryTest() {
    testing::Bytes clip(4 + 4000, 0x11);
    container_.Picture("chime.wav", clip);
    container_.Record(kIdle, testing::RecordWriter().Id(kIdle).Type(6).Sound("chime.wav").Build());
    container_.Record(kScreen, Screen(kScreen, {kShownSound}));
    container_.Record(kShownSound, testing::RecordWriter().Id(kShownSound).Type(8).Sound("chime.wav").Build());
    Open();
    EXPECT_NE(set_.LoadWidget(kIdle, 0), nullptr);
    set_.ShowScreen(kScreen, 0);
    engine().SetClock([this] { return now_; });
  }
  A3Dengine& engine() { return harness_.engine; }

  uint32_t now_ = 5000;
  EngineHarness harness_{64, 48};
};

TEST_F(EngineMemoryTest, BelowTheLimitNothingIsReleased) {
  engine().CheckMemory();
  EXPECT_EQ(engine().MemoryChecks(), 1u);
  EXPECT_NE(W(kIdle)->SoundClip(), nullptr);
}

TEST_F(EngineMemoryTest, TheLargestIdleClipGoesWhenTheOwnSetHasNoIdleSound) {
  engine().MemoryLimit() = 1;
  engine().CheckMemory();
  EXPECT_EQ(W(kIdle)->SoundClip(), nullptr);
  EXPECT_NE(W(kShownSound)->SoundClip(), nullptr) << "a shown widget keeps its clip";
}

TEST_F(EngineMemoryTest, TheOwnSetsIdleSoundsGoFirst) {
  engine().ReloadControlSet();  // the container of the engine's set is there
  ASSERT_NE(engine().OwnControlSet(), nullptr);
  AcsBlok* own = engine().OwnControlSet()->CreateWidgetEntry(6);
  const uint32_t ownId = own->widget->id;
  engine().MemoryLimit() = 1;
  engine().CheckMemory();
  EXPECT_EQ(engine().OwnControlSet()->FindById(ownId), nullptr);
  EXPECT_NE(W(kIdle)->SoundClip(), nullptr) << "the screens' clip stays while the own set had something to drop";
  now_ += 2000;
  engine().CheckMemory();
  EXPECT_EQ(W(kIdle)->SoundClip(), nullptr);
}

// The first map widget (flag 0x200) of the shown screens gives the view
// rectangle and shows the map; without one the view keeps its rectangle
// once a map widget fixed it, else takes the whole frame.
class EngineScreenViewTest : public testing::ControlSetFixture {
protected:
  static constexpr uint32_t kScreen = 0x1001, kMap = 0x100;

  EngineScreenViewTest() {
    container_.Record(kScreen, Screen(kScreen, {kMap, A3Dengine::kMapWidgetId}));
    container_.Record(kMap, testing::RecordWriter().Id(kMap).Type(kTypeMap).Size(200, 100).Position(30, 40).Build());
    container_.Record(A3Dengine::kMapWidgetId,
                      testing::RecordWriter().Id(A3Dengine::kMapWidgetId).Type(8).Size(50, 60).Position(5, 6).Build());
    Open();
    set_.ShowScreen(kScreen, 0);
  }
  static ScreenRect RectOf(const WidgetRect& r) { return {r.x, r.y, r.x + r.width, r.y + r.height}; }
  static void ExpectRect(const ScreenRect& actual, const ScreenRect& expected) {
    EXPECT_EQ(actual.left, expected.left);
    EXPECT_EQ(actual.top, expected.top);
    EXPECT_EQ(actual.right, expected.right);
    EXPECT_EQ(actual.bottom, expected.bottom);
  }

  EngineHarness harness_{480, 272};
};

TEST_F(EngineScreenViewTest, TheMapWidgetGivesTheViewRectangle) {
  A3Dengine& engine = harness_.engine;
  const ScreenRect map = RectOf(set_.ScreenRect(*W(kMap)));
  ASSERT_LT(map.left, map.right);
  ASSERT_LT(map.right - map.left, 480) << "a rectangle other than the whole frame";

  W(kMap)->flags |= WidgetBase::kMapWidget;
  engine.ConfigureViewForScreen();
  ExpectRect(engine.View().viewRect, map);
  ExpectRect(engine.View().mapWidgetRect, RectOf(set_.ScreenRect(*W(A3Dengine::kMapWidgetId))));
  EXPECT_EQ(engine.View().mapShown, 1);
  EXPECT_EQ(engine.View().viewRectFixed, 1);

  W(kMap)->flags &= ~WidgetBase::kMapWidget;  // a screen without a map
  engine.ConfigureViewForScreen();
  EXPECT_EQ(engine.View().mapShown, 0);
  EXPECT_EQ(engine.View().viewChanged, 0);
  ExpectRect(engine.View().viewRect, map);  // fixed by the map widget before
  engine.View().viewRectFixed = 0;
  engine.ConfigureViewForScreen();
  ExpectRect(engine.View().viewRect, ScreenRect{0, 0, 480, 272});
}

// Releasing the pressed widget ends an edit box's selection and keeps only
// the redraw request of the press state; a held list settles on its page.
TEST_F(EngineMemoryTest, ReleasingThePressedAndHeldWidgets) {
  AcsBlok* edit = set_.CreateWidgetEntry(kTypeEditBox);
  auto* box = dynamic_cast<EditBox*>(edit->widget.get());
  ASSERT_NE(box, nullptr);
  box->editFlags |= EditBox::kActive;
  box->caret = 3;
  box->anchor = 0;
  box->flags &= ~WidgetBase::kNeedsRedraw;
  A3Dengine::PressState& press = engine().Press();
  press.pressed = edit;
  press.bits = 0xFFFF0000u | A3Dengine::kPressCursor;
  engine().Timers().pressRepeat = 7;
  engine().ReleasePressed();
  EXPECT_EQ(press.pressed, nullptr);
  EXPECT_EQ(press.bits, 0x000D0000u | A3Dengine::kPressRedraw) << "bit 17 and bits 20 to 31 cleared, 16 set";
  EXPECT_EQ(engine().Timers().pressRepeat, 0u);
  EXPECT_EQ(box->editFlags & EditBox::kActive, 0u);
  EXPECT_EQ(box->anchor, 3);
  EXPECT_NE(box->flags & WidgetBase::kNeedsRedraw, 0u);

  AcsBlok* list = set_.CreateWidgetEntry(kTypeListBox);
  auto* listBox = dynamic_cast<ListBox*>(list->widget.get());
  ASSERT_NE(listBox, nullptr);
  listBox->listFlags |= ListBox::kPrepared;
  listBox->scrollOffset = 5;  // past the start: settles back to it
  press.held = list;
  engine().Timers().hold = 9;
  engine().ReleaseHeld();
  EXPECT_EQ(press.held, nullptr);
  EXPECT_EQ(engine().Timers().hold, 0u);
  EXPECT_EQ(listBox->scrollOffset, 0);
  engine().ReleasePressed();  // nothing pressed: the state bits only
  engine().ReleaseHeld();
}

}  // namespace
}  // namespace ostrellib::ui
