// The engine's screens headless, over a container of widget records: the
// bindings a screen runs when it is shown, what each kind of action widget
// does, macros (and one that names itself), transitions under a scripted
// clock, and widget trees whose records name an ancestor.
#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ostrellib/graphic/Presenter.h"
#include "ostrellib/ui/EditBox.h"
#include "ostrellib/ui/EngineWidgetServices.h"
#include "ostrellib/ui/tests/EngineScreensFixture.h"
#include "tests/display/RecordingPainter.h"
#include "tests/support/CaptureSink.h"

namespace ostrellib::ui::testing {
namespace {

// Arguments are offered to the application under this widget id, and an argument it accepts is
// replaced by the same id in the list passed to the action.
constexpr uint32_t kHandlerEntry = ActrlSez::kSharedHandlerId;

std::string Hex(uint32_t value) {
  // Needs 11 bytes: the prefix, eight digits and the terminating null.
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// A line of the test engine's log of a HandleAction call.
std::string Handled(uint32_t action, const std::vector<uint32_t>& arguments, uint32_t widget, bool handled) {
  // Has to match the engine's log character for character. Handled(7, {3}, 5, true) gives
  // "HandleAction 0x00000007 [0x00000003] widget 0x00000005 -> 1", and an empty argument list
  // gives "[]".
  std::string line = "HandleAction " + Hex(action) + " [";
  for (size_t i = 0; i < arguments.size(); ++i) line += (i == 0 ? "" : " ") + Hex(arguments[i]);
  return line + "] widget " + Hex(widget) + " -> " + (handled ? "1" : "0");
}

std::vector<std::string> Repeated(const std::string& line, size_t times) {
  return std::vector<std::string>(times, line);
}

// The first list is taken by value, so appending to it leaves the caller's own list as it was.
std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Sets what the test application replies to an action id. Ids left out, such as kOtherArgument,
// are logged as not handled; kRefuse is listed with false so that its refusal is explicit.
void Answer(display_testing::TestEngine& engine) {
  engine.actions = {{kInit, true}, {kSave, true}, {kRefuse, false}, {kAfter, true}, {kSettingsInit, true},
                    {kCount, true}, {kKnownArgument, true}};
}

// The order of the log matters: both arguments are offered before the action itself, and the
// action then receives the handler's id in place of the accepted one and the other unchanged.
TEST(EngineScreens, AScreenShownRunsItsDialogInitBindings) {
  ScreenWorld world;
  Answer(world.engine);
  // Queued before the screen change, so that there is a tap for the change to discard.
  world.presenter.Push({graphic::PointerEvent::Kind::kDown, 5, 5, 1});
  world.engine.GoToScreen(world.set.FindOrLoad(kHome, 0, false));

  EXPECT_EQ(world.TopScreen(), kHome);
  // The argument the application knows is replaced by the handler's id;
  // the binding of code 0 does not run.
  EXPECT_EQ(world.engine.Log(), (std::vector<std::string>{
                                    Handled(kKnownArgument, {}, kHandlerEntry, true),
                                    Handled(kOtherArgument, {}, kHandlerEntry, false),
                                    Handled(kInit, {kHandlerEntry, kOtherArgument}, kHome, true),
                                }));
  graphic::PointerEvent left;
  EXPECT_FALSE(world.presenter.NextPointerEvent(left)) << "taps made before the change are dropped";
  // Depth counts the nested dispatches; zero means the one started for the screen has been left
  // again.
  EXPECT_EQ(world.engine.Actions().Depth(), 0u);
  EXPECT_EQ(world.engine.Actions().eventCode, 0u) << "the caller's event code is back";
}

TEST(EngineScreens, EachKindOfActionWidgetDoesItsPart) {
  struct Case {
    const char* name;
    std::vector<BindingSpec> bindings;  // the button's, on release
    std::vector<std::string> log;
    uint32_t topScreen;
    bool popupOnHome;
    bool pending;  // the rest of the button's bindings stay queued
    // Defaults to false, so that just the case reaching the nesting bound has to give it.
    bool boundLogged = false;
  };
  // The log line of the second binding. It appears in a case's log where the dispatch went on past
  // the first binding, and is missing where the first one ended it.
  const std::string after = Handled(kAfter, {}, kButton, true);
  // A refusal, an unknown widget or id 0 drops the bindings that follow, whereas a screen change
  // leaves them queued, which `pending` tells apart. In the first case kNever is bound to code 1
  // and so stays out of the log of a release. In the macro case the argument 7 is offered, not
  // accepted, and handed on as it is.
  const Case cases[] = {
      {"a handler is offered its arguments first",
       {{kSave, kMouseUp, {kKnownArgument, 0x99}}, {kAfter, kMouseUp, {}}, {kNever, 1, {}}},
       {Handled(kKnownArgument, {}, kHandlerEntry, true), Handled(0x99, {}, kHandlerEntry, false),
        Handled(kSave, {kHandlerEntry, 0x99}, kButton, true), after},
       kHome, false, false},
      {"a refusing handler ends the dispatch",
       {{kRefuse, kMouseUp, {}}, {kAfter, kMouseUp, {}}},
       {Handled(kRefuse, {}, kButton, false)},
       kHome, false, false},
      {"a sound plays",
       {{kChime, kMouseUp, {}}, {kAfter, kMouseUp, {}}},
       {"PlaySound chime.wav", after},
       kHome, false, false},
      {"a screen is shown and the dispatch ends",
       {{kSettings, kMouseUp, {}}, {kAfter, kMouseUp, {}}},
       {Handled(kSettingsInit, {}, kSettings, true)},
       kSettings, false, true},
      {"a whole-frame widget joins the current screen",
       {{kPopup, kMouseUp, {}}, {kAfter, kMouseUp, {}}},
       {after},
       kHome, true, false},
      {"a macro runs its bindings, then the caller's go on",
       {{kMacro, kMouseUp, {}}, {kAfter, kMouseUp, {}}},
       {Handled(7, {}, kHandlerEntry, false), Handled(kSave, {7}, kMacro, true), "PlaySound chime.wav", after},
       kHome, false, false},
      {"a macro naming itself stops at the nesting bound",
       {{kSelfMacro, kMouseUp, {}}, {kAfter, kMouseUp, {}}},
       Repeated(Handled(kCount, {}, kSelfMacro, true), ActionQueue::kMaxDepth),
       kHome, false, false, true},
      {"an action naming no widget ends the dispatch",
       {{kMissing, kMouseUp, {}}, {kAfter, kMouseUp, {}}},
       {},
       kHome, false, false},
      {"action id 0 ends the dispatch",
       {{0, kMouseUp, {}}, {kAfter, kMouseUp, {}}},
       {},
       kHome, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set up before the world, so that it hears the engine's messages for the whole case.
    lmv::testing::CaptureSink sink("A3Dengine");
    ScreenWorld world(c.bindings);
    Answer(world.engine);
    // Go leaves the log empty although the home screen has bindings of its own, so the log
    // compared below holds the release alone.
    world.Go(kHome);
    world.Release();

    EXPECT_EQ(world.engine.Log(), c.log);
    EXPECT_EQ(world.TopScreen(), c.topScreen);
    const WidgetBase& home = *world.W(kHome);
    // The count is tested first because the index childCount - 1 would be out of range for a
    // screen without children. A pop-up is expected as the last child.
    EXPECT_EQ(home.childCount > 0 && home.ChildIds()[home.childCount - 1] == kPopup, c.popupOnHome);
    if (c.popupOnHome) {
      EXPECT_EQ(world.W(kPopup)->parentId, kHome);
      EXPECT_NE(world.W(kPopupLabel), nullptr) << "loaded with its subtree";
    }
    // The queue is empty after a finished or refused dispatch; words remain in it only when a
    // screen change cut the dispatch short.
    EXPECT_EQ(world.engine.Actions().WordsUsed() > 0, c.pending);
    EXPECT_EQ(world.engine.Actions().Depth(), 0u);
    // The walk's event code is back after a screen's own bindings ran.
    EXPECT_EQ(world.engine.Actions().eventCode, kMouseUp);
    // The text contains the bound as a number, while the expected log uses ActionQueue::kMaxDepth.
    // A change of the bound has to be made in both.
    EXPECT_EQ(sink.Heard("nest deeper than 32 levels"), c.boundLogged);
  }
}

TEST(EngineScreens, BindingsLeftQueuedByAScreenChangeRunWhenResumed) {
  ScreenWorld world({{kSettings, kMouseUp, {}}, {kAfter, kMouseUp, {}}});
  Answer(world.engine);
  world.Go(kHome);
  world.Release();
  // Drops the log of the release, so what follows holds just the resumed binding.
  world.engine.calls.clear();
  // Running what is queued, without queueing anything.
  world.engine.RunActions(false, world.W(kButton), false, true, true);
  EXPECT_EQ(world.engine.Log(), (std::vector<std::string>{Handled(kAfter, {}, kButton, true)}));
  // The resumed run uses up the queue, so a second resume would find nothing to run.
  EXPECT_EQ(world.engine.Actions().WordsUsed(), 0u);
}

// Two screens that show each other would recurse without end. The nesting bound stops them, and
// the depth and the queue must still unwind to zero.
TEST(EngineScreens, ScreensShowingEachOtherWhenShownStopAtTheNestingBound) {
  lmv::testing::CaptureSink sink("A3Dengine");
  ScreenWorld world;
  Answer(world.engine);
  world.Go(kHome);
  world.engine.GoToScreen(world.set.FindOrLoad(kPing, 0, false));
  // Each screen counts, then shows the other from its own bindings.
  std::vector<std::string> expected;
  // Level 0 is kPing, level 1 kPong, level 2 kPing again, up to the last permitted level. The
  // screen beyond it logs nothing, as its bindings do not run.
  for (uint32_t level = 0; level < ActionQueue::kMaxDepth; ++level) {
    expected.push_back(Handled(kCount, {}, level % 2 == 0 ? kPing : kPong, true));
  }
  EXPECT_EQ(world.engine.Log(), expected);
  EXPECT_TRUE(sink.Heard("nest deeper than 32 levels"));
  EXPECT_EQ(world.engine.Actions().Depth(), 0u);
  EXPECT_EQ(world.engine.Actions().WordsUsed(), 0u);
}

TEST(EngineScreens, RunWidgetActionsRunsTheBindingsOfCodeZeroAndComesBack) {
  ScreenWorld world;
  Answer(world.engine);
  world.Go(kHome);
  // A code other than zero, so the test can tell that the bindings of code zero run whatever the
  // current code is, and that this code is put back afterwards.
  world.engine.Actions().eventCode = kMouseUp;

  const std::vector<std::string> zeroBindings = {Handled(3, {}, kHandlerEntry, false),
                                                 Handled(kSave, {3}, kZeroMacro, true)};
  EXPECT_TRUE(world.engine.RunWidgetActions(kZeroMacro));
  EXPECT_EQ(world.engine.Log(), zeroBindings);
  EXPECT_EQ(world.engine.Actions().eventCode, kMouseUp);
  EXPECT_EQ(world.engine.Actions().Depth(), 0u);

  // An id without a record returns false and adds no call: the two counted next are those of the
  // run above.
  EXPECT_FALSE(world.engine.RunWidgetActions(kMissing));
  EXPECT_EQ(world.engine.calls.size(), 2u);
}

// Two sets can hold the same widget. FindById reports what a set has already loaded, so it shows
// which of them a run went through.
TEST(EngineScreens, TheEnginesOwnSetIsSearchedFirstOnlyWhenAsked) {
  ScreenWorld world({{kMacro, kMouseUp, {}}});
  Answer(world.engine);
  // Creates the engine's own set, which the rest of the test compares with the screens' set.
  world.engine.ReloadControlSet();
  ActrlSez* own = world.engine.OwnControlSet();
  ASSERT_NE(own, nullptr);
  world.Go(kHome);

  // A release runs the button's bindings (and the macro's) with the
  // screens' set alone.
  world.Release();
  // The macro's three entries: its argument offered, kSave handled and the sound played.
  EXPECT_EQ(world.engine.calls.size(), 3u);
  EXPECT_EQ(own->FindById(kMacro), nullptr);
  EXPECT_EQ(own->FindById(kSave), nullptr);
  // RunWidgetActions looks in the engine's own set first, and loads there.
  EXPECT_TRUE(world.engine.RunWidgetActions(kZeroMacro));
  EXPECT_NE(own->FindById(kSave), nullptr);
}

TEST(EngineScreens, APeriodicWidgetRunsItsBindingsOfCodeZeroEachFrame) {
  ScreenWorld world;
  Answer(world.engine);
  // Widgets reach the engine through an installed pointer. This object is local, so the previous
  // pointer is put back before it goes out of scope.
  EngineWidgetServices services(world.engine);
  WidgetEngine* previous = SetWidgetEngine(&services);
  world.Go(kHome);
  // The release code stands during both frames, yet the widget's bindings of code zero are the
  // ones that run.
  world.engine.Actions().eventCode = kMouseUp;
  world.engine.Frame(true);
  world.engine.Frame(true);
  // Restored ahead of the check, so the outcome of the comparison has no bearing on it.
  SetWidgetEngine(previous);
  const std::vector<std::string> tick = {Handled(5, {}, kHandlerEntry, false), Handled(kSave, {5}, kTick, true)};
  EXPECT_EQ(world.engine.Log(), Joined(tick, tick));
}

TEST(EngineScreens, TransitionsAreRefusedOrSwitchWithoutAnimation) {
  // Each case starts with kSettings shown over kHome. A refused transition must leave that as it
  // is: same top screen, same pixels, nothing presented and no bindings run.
  struct Case {
    const char* name;
    uint32_t effect;
    int32_t duration;
    uint32_t screen;    // shown by the transition; 0: the top one closes
    uint32_t previous;  // the previous screen id handed over
    bool result;
    uint32_t topScreen;
    uint16_t shown;     // the frame's pixel after it
  };
  // Effects 7 and 4 succeed with a single presentation although the duration is 300 ms. Effect 4
  // is given no screen and uncovers the one below. The refusals come from a duration of zero or
  // less, from effect 10, and from having neither a screen nor a previous id.
  const Case cases[] = {
      {"effect 7 switches at once", 7, 300, kFade, kHome, true, kFade, kFade565},
      {"effect 4 closes the top screen", 4, 300, 0, kSettings, true, kHome, kHome565},
      {"duration 0 is refused", 7, 0, kFade, kHome, false, kSettings, kSettings565},
      {"a negative duration is refused", 7, -5, kFade, kHome, false, kSettings, kSettings565},
      {"effect 10 is refused", 10, 300, kFade, kHome, false, kSettings, kSettings565},
      {"no screen at all is refused", 2, 300, 0, 0, false, kSettings, kSettings565},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenWorld world;
    Answer(world.engine);
    world.Go(kHome);
    world.Go(kSettings);
    world.engine.Frame(true);
    // Taken after the first full frame, so the difference below counts the transition's own
    // presentations.
    const uint32_t presented = world.presenter.Presentations();
    world.engine.TransitionDurationMs() = c.duration;

    // Screen 0 stands for no new screen and is passed as a null pointer.
    AcsBlok* entry = c.screen != 0 ? world.set.FindOrLoad(c.screen, 0, false) : nullptr;
    EXPECT_EQ(world.engine.Transition(c.effect, entry, c.previous), c.result);
    EXPECT_EQ(world.TopScreen(), c.topScreen);
    EXPECT_EQ(world.engine.TransitionRunning(), 0);
    // A transition presents its result once; a refused one nothing.
    EXPECT_EQ(world.presenter.Presentations() - presented, c.result ? 1u : 0u);
    EXPECT_EQ(world.engine.FramePixels()[0], c.shown);
    // Closing the top screen succeeds but logs nothing: the home screen that reappears does not
    // run its opening bindings a second time.
    EXPECT_EQ(world.engine.Log().size(), c.result && c.screen != 0 ? 1u : 0u) << "the new screen's own bindings";
  }
}

TEST(EngineScreens, AScreenShownByTheNewScreensBindingsSwitchesWithinTheTransition) {
  ScreenWorld world;
  Answer(world.engine);
  world.Go(kHome);
  world.engine.Frame(true);
  const uint32_t presented = world.presenter.Presentations();
  uint32_t now = 0;
  // Each reading moves the clock on by 100 ms, so the 300 ms pass after a few readings without the
  // window having to advance the time.
  world.engine.SetClock([&now] { return now += 100; });
  world.engine.TransitionDurationMs() = 300;
  // The chained screen slides in (effect 0) and shows the fading screen
  // (effect 7) from its own bindings.
  world.engine.GoToScreen(world.set.FindOrLoad(kChained, 0, false));
  EXPECT_EQ(world.TopScreen(), kFade);
  // Both screens run their bindings once, the outer one first. The inner change happens while the
  // outer transition is still under way.
  EXPECT_EQ(world.engine.Log(), (std::vector<std::string>{Handled(kCount, {}, kChained, true),
                                                          Handled(kSettingsInit, {}, kFade, true)}));
  EXPECT_EQ(world.engine.FramePixels()[0], kFade565);
  EXPECT_EQ(world.presenter.Window().framePixels[0], kFade565);
  // A lower bound, because the number of frames presented depends on how often the clock is read.
  EXPECT_GE(world.presenter.Presentations() - presented, 1u);
  EXPECT_EQ(world.engine.TransitionRunning(), 0);
}

// Transition refuses a duration of zero, but GoToScreen must still end on the new screen and run
// its bindings exactly once, not once for the refused attempt and again for the switch.
TEST(EngineScreens, WithDurationZeroTheScreenChangeSwitchesItself) {
  ScreenWorld world;
  Answer(world.engine);
  world.Go(kHome);
  world.engine.TransitionDurationMs() = 0;
  world.engine.GoToScreen(world.set.FindOrLoad(kFade, 0, false));
  EXPECT_EQ(world.TopScreen(), kFade);
  EXPECT_EQ(world.engine.Log(), (std::vector<std::string>{Handled(kSettingsInit, {}, kFade, true)}));
}

// A window that notes, for every frame presented, how far the new picture
// has come in (its pixels along the first row, or the first column, and
// where they start), and advances the engine's clock by the next scripted
// step as if presenting took that long.
class SlideWindow : public graphic::Presenter {
public:
  // A frame without any pixel of the new picture is {0, -1}, which keeps it distinct from one
  // where the picture starts at position 0.
  struct Shown {
    uint32_t count;
    int32_t first;
    bool operator==(const Shown&) const = default;
  };

  // The clock is held by reference and advanced from here, so the caller's variable has to outlive
  // the window.
  SlideWindow(uint16_t incoming, bool horizontal, std::vector<uint32_t> steps, uint32_t& now)
      : incoming_(incoming), horizontal_(horizontal), steps_(std::move(steps)), now_(now) {}

  void CopyFrame(const graphic::FrameRows& frame, int32_t, int32_t) override {
    // A slide that never ends would present for ever.
    if (shown.size() >= 64) throw std::runtime_error("the slide does not end");
    // Looks at one line of pixels, which is enough because a slide moves the picture as a whole
    // along that line. The new picture must be of one colour that the old one does not have there.
    Shown s{0, -1};
    const uint32_t n = horizontal_ ? frame.width : frame.height;
    for (uint32_t i = 0; i < n; ++i) {
      const uint16_t pixel = horizontal_ ? frame.Row(0)[i] : frame.Row(i)[0];
      if (pixel != incoming_) continue;
      if (s.first < 0) s.first = static_cast<int32_t>(i);
      ++s.count;
    }
    shown.push_back(s);
    // Once the script is used up, a frame costs 1 ms, so the time never stands still and a slide
    // can still reach its end.
    now_ += next_ < steps_.size() ? steps_[next_++] : 1;
  }
  // A stretched frame is recorded in the same way, so no presentation escapes the list, whichever
  // call the engine uses.
  void StretchFrame(const graphic::FrameRows& frame, uint32_t, uint32_t) override { CopyFrame(frame, 0, 0); }
  bool NextPointerEvent(graphic::PointerEvent&) override { return false; }
  void DiscardPointerEvents() override {}

  std::vector<Shown> shown;

private:
  uint16_t incoming_;
  bool horizontal_;
  std::vector<uint32_t> steps_;
  size_t next_ = 0;
  uint32_t& now_;
};

// The position must come from the time elapsed since the start. Judging by the length of the last
// step would never finish here, since no single step reaches 400 ms.
TEST(EngineScreens, ASlideFollowsTheTimeSinceItsStartAndEndsOnTime) {
  constexpr int32_t kDuration = 400;
  // Presenting takes 100, 150, 149 and 1 ms: every step is shorter than the
  // duration, and the slide is complete at 400 ms.
  const std::vector<uint32_t> steps = {100, 150, 149, 1};
  const uint32_t w = ScreenWorld::kWidth, h = ScreenWorld::kHeight;
  using Shown = SlideWindow::Shown;
  struct Case {
    uint32_t effect;
    std::vector<Shown> shown;  // each presented frame, the last the new picture whole
  };
  // The offset is size * elapsed / 400, rounded down. The screen is 160 by 120: at 100 ms that
  // gives 40 and 30, at 250 ms 100 and 75, at 399 ms 159 and 119, and at 400 ms the whole picture.
  // Effects 0 and 2 come in from the right and the bottom, so the start is size minus count;
  // effects 1 and 3 come in from the left and the top and start at 0.
  const Case cases[] = {
      {0, {{0, -1}, {40, int32_t(w - 40)}, {100, int32_t(w - 100)}, {159, int32_t(w - 159)}, {w, 0}}},
      {1, {{0, -1}, {40, 0}, {100, 0}, {159, 0}, {w, 0}}},
      {2, {{0, -1}, {30, int32_t(h - 30)}, {75, int32_t(h - 75)}, {119, int32_t(h - 119)}, {h, 0}}},
      {3, {{0, -1}, {30, 0}, {75, 0}, {119, 0}, {h, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.effect);
    ScreenWorld world;
    Answer(world.engine);
    // Starts away from zero, so a slide that used the clock's value as its elapsed time would be
    // complete at once and fail.
    uint32_t now = 5000;
    world.engine.SetClock([&now] { return now; });
    world.Go(kHome);
    world.engine.Frame(true);
    // Effects 0 and 1 move sideways and are measured along the first row, 2 and 3 along the first
    // column.
    SlideWindow window(kSettings565, c.effect < 2, steps, now);
    world.engine.SetPresenter(&window);
    world.engine.TransitionDurationMs() = kDuration;

    // The window throws after 64 frames; the outer check turns that into a failure of this case,
    // and the remaining lines still run.
    EXPECT_NO_THROW(EXPECT_TRUE(world.engine.Transition(c.effect, world.set.FindOrLoad(kSettings, 0, false), kHome)));
    EXPECT_EQ(window.shown, c.shown);
    // 100 + 150 + 149 + 1 = 400, and the fifth frame finds the script empty and adds 1.
    EXPECT_EQ(now - 5000, 401u) << "four steps to 400 ms, then the final frame";
    EXPECT_EQ(world.TopScreen(), kSettings);
    // The window is destroyed before the world, so the engine is given back a presenter that lives
    // as long as it does.
    world.engine.SetPresenter(&world.presenter);
  }
}

TEST(EngineScreens, AScreenChangeSlidesByTheScreensEffect) {
  ScreenWorld world;
  Answer(world.engine);
  uint32_t now = 0;
  world.engine.SetClock([&now] { return now; });
  world.Go(kHome);
  world.engine.Frame(true);
  // Four steps of 50 ms make up the duration of 200. The frames at 0, 50, 100, 150 and 200 ms are
  // the five counted below.
  SlideWindow window(kSettings565, true, {50, 50, 50, 50}, now);
  world.engine.SetPresenter(&window);
  world.engine.TransitionDurationMs() = 200;
  // No effect is passed here; the change takes it from the record of the screen being shown.
  world.engine.GoToScreen(world.set.FindOrLoad(kSettings, 0, false));
  EXPECT_EQ(world.TopScreen(), kSettings);
  EXPECT_EQ(window.shown.size(), 5u);
  EXPECT_EQ(world.engine.Log(), (std::vector<std::string>{Handled(kSettingsInit, {}, kSettings, true)}));
  world.engine.SetPresenter(&world.presenter);
}

// Without a guard, drawing this tree would recurse for ever, from the screen to the outer box, the
// inner box and back. Every widget has a fill of its own, so the number of fills tells how many
// were drawn.
TEST(EngineScreens, AWidgetTreeNamingAnAncestorIsDrawnOnce) {
  constexpr uint32_t kLoop = 0x5C600001, kOuter = 0x5C600002, kInner = 0x5C600003;
  ScreenWorld world;
  // The inner box lists the screen and its own parent as children, and
  // names its parent as companion.
  world.container.Record(kLoop, RecordWriter().Id(kLoop).Type(11).Children({kOuter})
                                    .Pair(0x80000, 0xFF101010, 0xFF101010).Build());
  world.container.Record(kOuter, RecordWriter().Id(kOuter).Type(8).Children({kInner}).Size(100, 80)
                                     .Pair(0x80000, 0xFF202020, 0xFF202020).Build());
  world.container.Record(kInner, RecordWriter().Id(kInner).Type(8).Children({kLoop, kOuter}).Companion1(kOuter)
                                     .Size(50, 40).Pair(0x80000, 0xFF303030, 0xFF303030).Build());
  // The world opened its container when it was built, so the records added since then need this
  // second opening before the set can find them.
  world.container.Open(false, graphic::kFourthContainer);
  world.set.ShowScreen(kLoop, 0);
  display_testing::RecordingPainter painter;
  world.engine.SetPainter(&painter);

  const ScreenRect frame{0, 0, ScreenWorld::kWidth, ScreenWorld::kHeight};
  struct Case {
    const char* name;
    ScreenRect dirty;
    size_t fills;
  };
  // Both boxes start at (0, 0) and reach to (100, 80) and (50, 40). The rectangle from (120, 90)
  // misses them, leaving the screen's fill alone, while the one at the top left touches all three.
  const Case cases[] = {
      {"the whole frame", frame, 3},
      {"a corner of the screen alone", {120, 90, 160, 120}, 1},
      {"the boxes' corner", {0, 0, 10, 10}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    painter.Clear();
    world.engine.DrawWidgetTree(world.set, *world.W(kLoop), frame, c.dirty, frame, 0, 0);
    EXPECT_EQ(painter.Lines("FillRect").size(), c.fills);
  }
  painter.Clear();
  // The same tree drawn by way of the shown screens must also give one fill per widget.
  world.engine.DrawScreens(frame);
  EXPECT_EQ(painter.Lines("FillRect").size(), 3u);
}

TEST(EngineScreens, AScreenHasTheCompanionScreenDrawnBehindItUnlessItOptsOut) {
  constexpr uint32_t kBehind = 0x5C700001, kFront = 0x5C700002;
  struct Case {
    const char* name;
    uint16_t localised;  // the front screen's localisedMask
    std::vector<std::string> fills;
  };
  // The two screens differ in colour, so the list shows both which were drawn and in what order:
  // the one behind has to be painted first.
  const std::string behind = "fill=FF00FF00", front = "fill=FFFF0000";
  const Case cases[] = {
      {"drawn behind", 0, {behind, front}},
      {"bit 0x0002 opts out", 0x0002, {front}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenWorld world;
    world.container.Record(kBehind, RecordWriter().Id(kBehind).Type(11).Pair(0x80000, 0xFF00FF00, 0xFF00FF00).Build());
    world.container.Record(kFront, RecordWriter().Id(kFront).Type(11).Localised(c.localised)
                                       .Pair(0x80000, 0xFFFF0000, 0xFFFF0000).Build());
    world.container.Open(false, graphic::kFourthContainer);
    // Loads the companion screen without showing it, so it can be drawn only by way of
    // companionScreenId.
    ASSERT_NE(world.set.LoadWidget(kBehind, 0), nullptr);
    world.set.companionScreenId = kBehind;
    world.set.ShowScreen(kFront, 0);
    display_testing::RecordingPainter painter;
    world.engine.SetPainter(&painter);
    world.engine.DrawScreens({0, 0, ScreenWorld::kWidth, ScreenWorld::kHeight});
    std::vector<std::string> fills;
    // Cuts out "fill=" and its eight hex digits, 13 characters, and leaves the coordinates out of
    // the comparison.
    for (const std::string& line : painter.Lines("FillRect ")) fills.push_back(line.substr(line.find("fill="), 13));
    EXPECT_EQ(fills, c.fills);
  }
}

TEST(EngineScreens, ThePressedEditBoxDrawsItsCaretWhenTheCursorIsOn) {
  constexpr uint32_t kForm = 0x5C800001, kEdit = 0x5C800002;
  // The box is active and pressed in both passes and just the cursor bit differs, so a change in
  // the caret is due to that bit.
  for (bool cursor : {true, false}) {
    SCOPED_TRACE(cursor);
    ScreenWorld world;
    world.container.Record(kForm, RecordWriter().Id(kForm).Type(11).Children({kEdit}).Build());
    // At (10, 10) with a height of 20 the box spans rows 10 to 30, which gives the caret's
    // rectangle 10,10,11,30 looked for below.
    world.container.Record(kEdit, RecordWriter().Id(kEdit).Type(14).Size(80, 20).Position(10, 10).Build());
    world.container.Open(false, graphic::kFourthContainer);
    world.set.ShowScreen(kForm, 0);
    // Type 14 has to produce an EditBox; the cast gives null for any other class, and the test
    // stops there.
    auto* edit = dynamic_cast<EditBox*>(world.W(kEdit));
    ASSERT_NE(edit, nullptr);
    edit->SetEditText("abc");
    edit->editFlags |= EditBox::kActive;
    world.engine.Press().pressed = world.set.FindById(kEdit);
    world.engine.Press().bits = cursor ? A3Dengine::kPressCursor : 0;
    display_testing::RecordingPainter painter;
    world.engine.SetPainter(&painter);
    world.engine.DrawScreens({0, 0, ScreenWorld::kWidth, ScreenWorld::kHeight});
    // The caret: a one-pixel column over the box's height at the text's start.
    const auto lines = painter.Lines("FillRect 10,10,11,30 ");
    EXPECT_EQ(lines.size(), cursor ? 1u : 0u);
    // The press state refers to a widget of this world, so it is cleared before the world is torn
    // down at the end of the pass.
    world.engine.Press().pressed = nullptr;
  }
}

} // namespace
} // namespace ostrellib::ui::testing
