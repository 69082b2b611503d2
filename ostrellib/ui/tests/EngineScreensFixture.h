// A headless engine over a container of screens written by the widget-record
// writer: a home screen with a button whose bindings a test chooses, a
// second screen, a pop-up, handlers, a sound and macros. The control set is
// the widget lookup and the image cache is installed while the world lives;
// the screen is width x height at a design size of the same, so widgets keep
// their record sizes.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ostrellib/graphic/DisplaySettings.h"
#include "ostrellib/graphic/ImageCache.h"
#include "ostrellib/ui/A3Dengine.h"
#include "ostrellib/ui/ControlSet.h"
#include "ostrellib/ui/tests/WidgetFixture.h"
#include "tests/display/EngineTestSupport.h"

namespace ostrellib::ui::testing {

// Screens.
inline constexpr uint32_t kHome = 0x5C100001;
inline constexpr uint32_t kSettings = 0x5C100002;
inline constexpr uint32_t kFade = 0x5C100003;
// Screens whose "DLGINIT" bindings show another screen: the chained one the
// fading screen, ping and pong each other.
inline constexpr uint32_t kChained = 0x5C100004;
inline constexpr uint32_t kPing = 0x5C100005;
inline constexpr uint32_t kPong = 0x5C100006;
// Widgets of the home screen and of the pop-up.
inline constexpr uint32_t kTitle = 0x5C200001;
inline constexpr uint32_t kButton = 0x5C200002;
inline constexpr uint32_t kButtonLabel = 0x5C200003;
inline constexpr uint32_t kPopupLabel = 0x5C200004;
inline constexpr uint32_t kSettingsLabel = 0x5C200005;
inline constexpr uint32_t kTick = 0x5C200006;  // a periodic (type 9) widget
// Handlers: every widget with flag 0x0004 shares one entry.
inline constexpr uint32_t kInit = 0x5C300001;
inline constexpr uint32_t kSave = 0x5C300002;
inline constexpr uint32_t kRefuse = 0x5C300003;
inline constexpr uint32_t kAfter = 0x5C300004;
inline constexpr uint32_t kNever = 0x5C300005;
inline constexpr uint32_t kSettingsInit = 0x5C300006;
inline constexpr uint32_t kCount = 0x5C300007;
// Other action widgets: a sound, a pop-up (flag 0x1000), macros, and an id
// without a record.
inline constexpr uint32_t kChime = 0x5C400001;
inline constexpr uint32_t kPopup = 0x5C400002;
inline constexpr uint32_t kMacro = 0x5C400003;
inline constexpr uint32_t kSelfMacro = 0x5C400004;
inline constexpr uint32_t kZeroMacro = 0x5C400005;
inline constexpr uint32_t kMissing = 0x5C4000FF;
// Arguments a handler is offered.
inline constexpr uint32_t kKnownArgument = 0x5C500001;
inline constexpr uint32_t kOtherArgument = 0x5C500002;

inline constexpr uint32_t kMouseUp = 2;
inline constexpr uint32_t kDialogInit = 3;

// Colours of the screens and widgets (pure, so that RGB565 keeps them).
inline constexpr uint32_t kHomeColour = 0xFFFF0000;
inline constexpr uint32_t kSettingsColour = 0xFF0000FF;
inline constexpr uint32_t kFadeColour = 0xFF00FF00;
inline constexpr uint16_t kHome565 = 0xF800;
inline constexpr uint16_t kSettings565 = 0x001F;
inline constexpr uint16_t kFade565 = 0x07E0;

struct BindingSpec {
  uint32_t action;
  uint32_t code;
  std::vector<uint32_t> arguments;
};

// A record with an event table in the widgets' layout.
inline RecordWriter& WithBindings(RecordWriter& r, const std::vector<BindingSpec>& bindings) {
  const auto n = static_cast<uint32_t>(bindings.size());
  std::vector<uint32_t> words(3 * n);
  for (uint32_t i = 0; i < n; ++i) {
    words[i] = bindings[i].action;
    words[n + i] = bindings[i].code;
    words[2 * n + i] = static_cast<uint32_t>(words.size()) - 3 * n;
    words.insert(words.end(), bindings[i].arguments.begin(), bindings[i].arguments.end());
  }
  return n == 0 ? r : r.Events(n, words);
}

// A text label in font 1, centred in its box.
inline Bytes Label(uint32_t id, const std::string& text, uint16_t width, uint16_t height, int32_t x, int32_t y,
                   uint32_t colour) {
  constexpr uint8_t kCentred = 3;
  return RecordWriter().Id(id).Type(4).Text(text).Raw(0x400, {kCentred}).Pair(0x800, 1, 1)
      .Pair(0x80000, colour, colour).Size(width, height).Position(x, y).Build();
}

class ScreenWorld {
public:
  static constexpr int32_t kWidth = 160;
  static constexpr int32_t kHeight = 120;

  explicit ScreenWorld(const std::vector<BindingSpec>& buttonBindings = {}, graphic::FontService* fonts = nullptr,
                       graphic::FontTable fontTable = {})
      : harness(kWidth, kHeight, fonts, std::move(fontTable)) {
    previousCache_ = graphic::SetImageCache(&cache);
    previousLookup_ = SetWidgetLookup(&set);
    SetScreenSize(kWidth, kHeight);
    set.SetDesignSizes(kWidth | (uint32_t{kHeight} << 16), kHeight | (uint32_t{kWidth} << 16));
    Write(buttonBindings);
    container.Open(false, graphic::kFourthContainer);
  }
  ~ScreenWorld() {
    SetScreenSize(0, 0);
    SetWidgetLookup(previousLookup_);
    graphic::SetImageCache(previousCache_);
  }
  ScreenWorld(const ScreenWorld&) = delete;
  ScreenWorld& operator=(const ScreenWorld&) = delete;

  // The cache outlives the widgets, which give their images back to it.
  graphic::ImageCache cache;
  TestContainer container;
  ActrlSez set;
  display_testing::EngineHarness harness;
  display_testing::TestEngine& engine = harness.engine;
  graphic::MemoryPresenter& presenter = harness.presenter;

  WidgetBase* W(uint32_t id) {
    AcsBlok* entry = set.FindById(id);
    return entry != nullptr ? entry->widget.get() : nullptr;
  }
  // The id of the screen shown on top; 0 without one.
  uint32_t TopScreen() const {
    return set.CurrentScreen() != nullptr ? static_cast<AcsBlok*>(set.Tail())->widget->id : 0;
  }
  // Shows a screen as an action would, and forgets the calls it made.
  void Go(uint32_t screen) {
    engine.GoToScreen(set.FindOrLoad(screen, 0, false));
    engine.calls.clear();
  }
  // The button's bindings for a release of the pointer.
  void Release() {
    engine.Actions().eventCode = kMouseUp;
    engine.RunActions(false, W(kButton), true, true, false);
  }

private:
  void Write(const std::vector<BindingSpec>& buttonBindings) {
    RecordWriter home;
    home.Id(kHome).Type(11).Children({kTitle, kButton, kTick}).Pair(0x80000, kHomeColour, kHomeColour);
    container.Record(kHome, WithBindings(home, {{kInit, kDialogInit, {kKnownArgument, kOtherArgument}},
                                                 {kNever, 0, {}}})
                                 .Build());
    container.Record(kTitle, Label(kTitle, "Lumavika", 140, 24, 10, 8, 0xFFFFFFFF));
    RecordWriter button;
    button.Id(kButton).Type(8).Children({kButtonLabel}).Size(90, 32).Position(35, 38)
        .Pair(0x80000, 0xFFFFFF00, 0xFFFFFF00).Pair(0x100000, 0xFF000000, 0xFF000000).Word(0x400000, 2);
    container.Record(kButton, WithBindings(button, buttonBindings).Build());
    container.Record(kButtonLabel, Label(kButtonLabel, "Save", 90, 32, 0, 0, 0xFF000000));
    RecordWriter tick;
    tick.Id(kTick).Type(9);
    container.Record(kTick, WithBindings(tick, {{kSave, 0, {5}}, {kNever, kMouseUp, {}}}).Build());

    RecordWriter settings;
    // Effect 0, a slide from the right, when transitions have a duration.
    settings.Id(kSettings).Type(11).Word(0x400000, 0).Children({kSettingsLabel})
        .Pair(0x80000, kSettingsColour, kSettingsColour);
    container.Record(kSettings, WithBindings(settings, {{kSettingsInit, kDialogInit, {}}}).Build());
    container.Record(kSettingsLabel, Label(kSettingsLabel, "Settings", 140, 24, 10, 8, 0xFFFFFFFF));
    RecordWriter fade;
    fade.Id(kFade).Type(11).Word(0x400000, 7).Pair(0x80000, kFadeColour, kFadeColour);
    container.Record(kFade, WithBindings(fade, {{kSettingsInit, kDialogInit, {}}}).Build());

    for (auto [screen, next] : {std::pair{kChained, kFade}, std::pair{kPing, kPong}, std::pair{kPong, kPing}}) {
      RecordWriter r;
      r.Id(screen).Type(11).Word(0x400000, 0).Pair(0x80000, kSettingsColour, kSettingsColour);
      container.Record(screen, WithBindings(r, {{kCount, kDialogInit, {}}, {next, kDialogInit, {}}}).Build());
    }
    for (uint32_t handler : {kInit, kSave, kRefuse, kAfter, kNever, kSettingsInit, kCount}) {
      container.Record(handler, RecordWriter().Id(handler).Type(1).Build());
    }
    container.Picture("chime.wav", Bytes(4 + 400, 0x11));
    container.Record(kChime, RecordWriter().Id(kChime).Type(6).Sound("chime.wav").Build());
    container.Record(kPopup, RecordWriter().Id(kPopup).Type(20).Children({kPopupLabel}).Size(100, 36)
                                  .Position(30, 78).Pair(0x80000, 0xFFFFFFFF, 0xFFFFFFFF)
                                  .Pair(0x100000, 0xFF0000FF, 0xFF0000FF).Word(0x400000, 2).Build());
    container.Record(kPopupLabel, Label(kPopupLabel, "Saved", 100, 36, 0, 0, 0xFF0000FF));
    RecordWriter macro;
    macro.Id(kMacro).Type(2);
    container.Record(kMacro,
                      WithBindings(macro, {{kSave, kMouseUp, {7}}, {kChime, kMouseUp, {}}, {kNever, 0, {}}}).Build());
    RecordWriter self;
    self.Id(kSelfMacro).Type(2);
    container.Record(kSelfMacro,
                      WithBindings(self, {{kCount, kMouseUp, {}}, {kSelfMacro, kMouseUp, {}}, {kNever, kMouseUp, {}}})
                          .Build());
    RecordWriter zero;
    zero.Id(kZeroMacro).Type(2);
    container.Record(kZeroMacro, WithBindings(zero, {{kSave, 0, {3}}, {kNever, kMouseUp, {}}}).Build());
  }

  graphic::ImageCache* previousCache_ = nullptr;
  WidgetLookup* previousLookup_ = nullptr;
};

} // namespace ostrellib::ui::testing
