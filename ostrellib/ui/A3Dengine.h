// A3Dengine: the display engine's central object. It shows screens built of
// widgets, runs the actions their event bindings name, keeps the map view
// (centre, zoom layer and sub-level, heading, visible rectangle), loads the
// map elements of the visible area a step at a time, has the marks of the
// loaded elements created, draws everything into its frame and presents it.
//
// One engine exists per process (EngineInstance). The other process-wide
// objects it works with are plain pointers that the application sets, each
// checked for null before use: the engine configuration and the font
// service (DisplaySettings.h, WidgetFonts.h), the screens' control set (the
// installed widget lookup, ControlSet.h), the map set (MapSet.h), the image
// cache (ImageCache.h), and, declared below, the address index and the busy
// event. The application derives from the engine (HandleAction, PlaySound)
// and owns the window, its timers and the presenter.
//
// The engine's operations are spread over files by concern: construction,
// the process-wide objects, releases, control sets and memory
// (A3Dengine.cpp); the view (A3DengineView.cpp); the camera of the tilted
// view (A3DengineCamera.cpp); the frame (A3DengineFrame.cpp); actions,
// screens and transitions; map drawing, roads and the route; marks, sky and
// favourites on the map.
//
// Threads: everything runs on the thread that owns the view. The busy event
// is the only object another thread may change; ReloadControlSet polls it.
// A closing of the favourites' categories asked from another thread is
// handed to this thread and served at the start of the next frame
// (ServeFavouriteCalls).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "ostrellib/core/Astring.h"
#include "ostrellib/geomath/GeoPoint.h"
#include "ostrellib/geomath/GeoRect.h"
#include "ostrellib/graphic/Image.h"
#include "ostrellib/graphic/ScreenRect.h"
#include "ostrellib/ui/ActionQueue.h"
#include "ostrellib/ui/AreaLoader.h"
#include "ostrellib/ui/MapDrawingState.h"
#include "ostrellib/ui/MapStyle.h"
#include "ostrellib/ui/ScreenRects.h"
#include "ostrellib/ui/ShieldStyle.h"
#include "ostrellib/ui/WidgetLayout.h"

class Aini;
class Asound;
class ShapeBuilder;

namespace platform {
class ManualEvent;
}
namespace ostrellib::address {
class AddressIndex;
}
namespace ostrellib::graphic {
class Painter;
class Presenter;
struct EngineConfiguration;
struct PainterView;
struct PresentationView;
}  // namespace ostrellib::graphic

namespace ostrellib::ui {

class AcsBlok;
class ActrlSez;
class AmsBlok;
class DisplayList;
class FavouriteMarks;
class MarkCreator;
class MarkLayer;
class WidgetBase;

// ---- Records the map drawing reads from the engine ----------------------------

// One raster overlay: an image laid over four map points.
struct RasterOverlay {
  uint32_t flags = 0;                // bit 0: pen style 1 instead of the overlay pair
  std::unique_ptr<Image> image;      // owned; released with the record
  uint8_t firstLayer = 0;            // zoom range the overlay is shown in
  uint8_t lastLayer = 15;
  GeoRect bounds;
  std::array<GeoPoint, 4> corners{};  // corner k shows image point (0,0), (1,0), (1,1), (0,1)
};
// The overlays by the application's key, drawn in key order.
using RasterOverlayMap = std::map<uint32_t, RasterOverlay>;

// The route as the map shows it.
struct RouteData {
  static constexpr uint32_t kParts = 4;
  // The route parts; a part's element id is its route kind (0..3).
  std::array<std::unique_ptr<AesBlok>, kParts> parts;
  // Alternative routes; bit 0 of the element id picks the colour pair.
  std::vector<std::unique_ptr<AesBlok>> alternatives;
  int32_t pointReached = -1;  // index of the route point reached; -1: not known
  uint8_t positionSet = 0;    // the current position is known
  GeoPoint position;
  uint8_t guidanceSet = 0;    // both points of the guidance line are set
  std::array<GeoPoint, 2> guidance{};
};

// A direction arrow: a polyline, with an arrow head when flagged.
struct ArrowPolyline {
  std::vector<GeoPoint> points;
  uint8_t arrowHead = 0;
};

// A highlight: its first part is drawn as a line, its second (when there is
// one) filled.
struct HighlightPolyline {
  std::vector<GeoPoint> line;
  std::vector<GeoPoint> area;
};

// The tilt of the frame, set up by SetupCamera from the view and the scale
// model (MapScale.h).
struct CameraState {
  uint8_t tilted = 0;
  int32_t pitch = 0;          // degrees, 0 when flat
  int32_t excess = 0;         // scale minus perspective base
  // The screen row of the horizon (may lie above the view; the view's top
  // row when flat) and how many rows of the view lie above it, showing sky.
  int32_t horizon = 0;
  int32_t skyRows = 0;
  // The view direction: sine and cosine of the heading x 2^24.
  int32_t directionX = 0;
  int32_t directionY = 0;
  // The camera's viewing line: from the near point along the direction.
  GeoPoint nearPoint;
  GeoPoint centre;            // the map point at the view rectangle's centre
};

// What the engine writes to and asks of the debug console overlay; the
// debug console implements it.
class EngineDebugConsole {
public:
  virtual ~EngineDebugConsole() = default;
  virtual uint32_t Rows() const = 0;
  virtual uint32_t Columns() const = 0;
  // Replaces the text of one cell (row-major) and marks the console changed.
  virtual void SetCell(uint32_t row, uint32_t column, const char* text) = 0;
  virtual bool Changed() const = 0;
  // Draws the enabled console's cells over the frame (clipped to width x
  // height) and clears the changed flag.
  virtual void DrawOver(graphic::Painter& painter, int32_t width, int32_t height) = 0;
};

class A3Dengine : public LoaderEngine {
public:
  // The fixed id of the map widget of a screen.
  static constexpr uint32_t kMapWidgetId = 0xD2BD793F;
  static constexpr uint32_t kStatusFont = 0xFF837700;
  static constexpr uint32_t kStatusTextFlags = 0x40;
  static constexpr uint32_t kStatusColour = 0x05BE713C;
  static constexpr int32_t kStatusX = 50;
  static constexpr int32_t kStatusY = 5;
  static constexpr uint32_t kMemoryCheckIntervalMs = 2000;
  static constexpr uint32_t kBusyPollMs = 100;
  static constexpr uint32_t kRegeneraliseWorkBytes = 131072;
  // Distance (longitude plus latitude units) beyond which a new centre is a
  // move far away.
  static constexpr uint32_t kFarMove = 4000;
  static constexpr int32_t kHeadingNone = 360;
  // Press state bits.
  static constexpr uint32_t kPressRedraw = 1u << 16;
  static constexpr uint32_t kPressCursor = 1u << 17;
  static constexpr uint32_t kPressHighBits = 0xFFF00000;  // bits 20 to 31

  A3Dengine();
  ~A3Dengine() override;
  A3Dengine(const A3Dengine&) = delete;
  A3Dengine& operator=(const A3Dengine&) = delete;

  // ---- The application's part -----------------------------------------------------
  // An action of a handler widget (flag 0x0004); true when handled.
  virtual bool HandleAction(uint32_t actionId, uint32_t argCount, uint32_t* args, uint32_t widgetId);
  // Plays a sound widget's clip (null: nothing).
  virtual void PlaySound(const Asound* clip);

  // ---- Set-up (the application's or a test's) -----------------------------------------
  // A frame of width x height RGB565 pixels, top-down, owned by the engine
  // (its pixels are those FramePixels gives, for the painter to draw into);
  // an empty size drops the frame.
  void CreateFrame(int32_t width, int32_t height);
  uint16_t* FramePixels() { return frame_.pixels.empty() ? nullptr : frame_.pixels.data(); }
  // The window the frame goes to (not owned; null presents nothing).
  void SetPresenter(graphic::Presenter* presenter) { frame_.window = presenter; }
  void SetPresentationMode(int32_t mode) { frame_.presentationMode = mode; }
  // The painter everything is drawn with (not owned; null draws nothing).
  void SetPainter(graphic::Painter* painter);
  // The map style (copied); the mark creators read the engine's copy.
  void SetMapStyle(const MapStyle& style);
  // Makes the configuration the engine's (null: none) and fills the image
  // cache's second source with the favourites' category icons.
  void SetConfiguration(const graphic::EngineConfiguration* configuration);
  // The settings file saved by idle frames when modified (not owned).
  void SetSettings(Aini* settings) { settings_ = settings; }
  // The debug console overlay (not owned) and the row SetView writes the
  // zoom to (-1: none).
  void SetDebugConsole(EngineDebugConsole* console, int32_t zoomRow) {
    debugConsole_ = console;
    debugConsoleRow_ = zoomRow;
  }
  // The road profile's mode (0..3; -1: no road profile).
  void SetRoadProfileMode(int32_t mode) { roadProfileMode_ = mode; }
  // The millisecond clock of frames, memory checks and transitions (the
  // platform tick unless set; tests script it).
  void SetClock(std::function<uint32_t()> clock);
  uint32_t Now() const;

  // ---- Frames --------------------------------------------------------------------
  void Frame(bool force);
  // Update of every shown widget; widgets whose images or INI bindings
  // changed are marked for redraw, the pressed widget when press bit 16 is set.
  void PrepareScreens();
  // Rebuilds the view shapes of entries made for another layer, a few per
  // idle frame; true when one was rebuilt.
  bool RegeneraliseEntries();
  // Has the idle frames look at the entries' levels again (after a map frame).
  void ArmRegeneralisation() { regeneralise_.count = regeneralise_.limit + 1; }
  void DrawStatusText();
  // Presents the frame through the window by the presentation mode.
  void Present();
  // Draws the outline rectangle into the frame and presents it.
  void PresentOutline();
  // The memory check: at most every 2,000 ms; shrinks above the limit.
  void CheckMemory();
  void ShrinkControlSets();

  // ---- Actions and screens ---------------------------------------------------------
  void RunActions(bool engineSetFirst, WidgetBase* widget, bool enqueue, bool run, bool skipEnqueue);
  bool RunWidgetActions(uint32_t widgetId);
  void GoToScreen(AcsBlok* entry);
  bool Transition(uint32_t effect, AcsBlok* newScreen, uint32_t previousScreenId);
  void DrawWidgetTree(ActrlSez& set, WidgetBase& widget, const ScreenRect& parent, const ScreenRect& dirty,
                      const ScreenRect& clip, int32_t dx, int32_t dy);
  // DrawWidgetTree for each shown screen from the first one drawn, with the
  // frame as parent rectangle and clip.
  void DrawScreens(const ScreenRect& dirty);
  // The bindings of a periodic (type 9) widget, from its Update: those of
  // event code 0, run as RunActions(false, widget, true, true, false).
  void RunTimerActions(WidgetBase& widget);
  ActionQueue& Actions() { return actionQueue_; }
  void ReleasePressed();
  void ReleaseHeld();
  void ReloadControlSet();

  // ---- The view --------------------------------------------------------------------
  // centre null: unchanged; heading >= 360: unchanged; layer -1: unchanged.
  void SetView(const GeoPoint* centre, int32_t heading, int32_t layer, int32_t subLevel, bool force);
  // A requested zoom counted from the minimum zoom (layer and sub-level
  // relative to it) applied through SetView.
  void SetRelativeZoom(int32_t layer, int32_t subLevel, bool force);
  void SetViewRect(int32_t x, int32_t y, int32_t width, int32_t height, ActrlSez* set);
  void ConfigureViewForScreen();
  void ApplyView();
  GeoRect VisibleRect(uint32_t marginPercent);
  void AnimateStep();
  // Starts a zoom animation towards the target (a sub-level a step), or a
  // rotation towards the target heading by `step` degrees a step.
  void StartZoom(int32_t targetLayer, int32_t targetSubLevel);
  void StartRotation(int32_t targetHeading, int32_t step);
  // The minimum zoom from the view height and the skin of the screens' set.
  void UpdateMinimumZoom(int32_t viewHeight);
  static int32_t SkinReferenceHeight(uint32_t skinId);
  // The shown heading for a heading at a zoom.
  static int32_t ShownHeadingFor(int32_t heading, int32_t layer, int32_t subLevel);

  // ---- The camera of the tilted view -------------------------------------------------
  void SetupCamera(const ScreenRect& view);
  bool UpdateLatitudeRange();
  int32_t RowScale(int32_t row, int32_t base) const;

  // ---- Map drawing ---------------------------------------------------------------
  void DrawMap(const ScreenRect& clip);
  void DrawDisplayList(const GeoRect& view, int32_t wrapOffset, const ScreenRect& clip);
  AesBlok* DrawArea(AesBlok* entry, uint16_t colour, const GeoRect& view, int32_t longitudeOffset,
                    const ScreenRect& clip);
  AesBlok* DrawLine(AesBlok* entry, int32_t width, const GeoRect& view, int32_t longitudeOffset,
                    const ScreenRect& clip);
  AesBlok* DrawBuildingOrArea(AesBlok* entry, uint16_t colour);
  AesBlok* DrawClass8(AesBlok* entry, int32_t width1, int32_t width2, const GeoRect& view, int32_t longitudeOffset,
                      const ScreenRect& clip);
  AesBlok* DrawClass9(AesBlok* entry, int32_t width);
  AesBlok* DrawClass14Line(AesBlok* entry, int32_t width);
  AesBlok* DrawPointEntry(AesBlok* entry);
  void DrawRoad(AesBlok* entry, const GeoRect& view, int32_t longitudeOffset, const ScreenRect& clip);
  void PlaceTrafficMarks(const GeoPoint* points, uint32_t count, uint8_t side, int32_t offset, AesBlok& entry,
                         int32_t eventCode, uint8_t sideFlag);
  void DrawRoute(AesBlok* part, const ScreenRect& clip);
  void DrawAlternative(AesBlok* entry, const ScreenRect& clip);
  void DrawRasterOverlay(const RasterOverlay& overlay, const GeoRect& view, int32_t wrapOffset);
  void DrawBuilding(AesBlok& entry, const GeoRect& view, int32_t longitudeOffset, const ScreenRect& clip,
                    int32_t height);
  void DrawArrows();
  void DrawHighlightLines();
  bool IsNearEnough(const AesBlok& entry) const;
  uint32_t MinRoadWidth(uint32_t roadIndex) const;
  int32_t MaxLineWidth() const;

  // ---- Marks, sky and favourites on the map ------------------------------------------------
  void DrawPositionMark();
  void DrawSky(int32_t rows, const ScreenRect& clip);
  void DrawFavourites();
  void DrawMarks(const ScreenRect& clip);
  bool PlaceLineLabel(AmsBlok* label, const GeoRect& view, const ScreenRect& screen);

  // ---- LoaderEngine -----------------------------------------------------------------
  int32_t RoadProfileMode() const override { return roadProfileMode_; }
  void CreateElementMarks(AesBlok& entry) override;

  // ---- Accessors ----------------------------------------------------------------------
  struct FrameView {
    int32_t width = 0;
    int32_t height = 0;
    int32_t presentationMode = 0;  // 4 suspends drawing
    graphic::Presenter* window = nullptr;
    std::vector<uint16_t> pixels;
    uint8_t valid = 0;
  };
  struct TimerIds {
    uint32_t screen = 0;
    uint32_t pressRepeat = 0;
    uint32_t hold = 0;
  };
  struct RegeneraliseCounter {
    int32_t count = 0;
    int32_t limit = 16;   // entries rebuilt per idle frame
    ShapeBuilder* work = nullptr;
  };
  struct ViewState {
    uint8_t viewRectFixed = 0;
    uint8_t mapShown = 0;
    uint8_t viewChanged = 0;
    GeoPoint centre;                 // latitude flag bits cleared
    uint32_t latitudeRange[2] = {0, 0};
    int32_t scale = 0;
    int32_t maxLayer = 15;
    int32_t layer = 0;
    int32_t subLevel = 0;
    int32_t targetLayer = 0;
    int32_t targetSubLevel = 0;
    int32_t minLayer = 0;
    int32_t minSubLevel = 0;
    int32_t perspectiveBase = 0;
    int32_t zoomStep = 0;            // +1, -1 or 0
    uint8_t movedFar = 0;
    int32_t shownHeading = 0;
    int32_t heading = 0;
    int32_t targetHeading = 0;
    int32_t rotationStep = 0;
    ScreenRect viewRect;             // left, top, right, bottom
    ScreenRect mapWidgetRect;
  };
  struct PressState {
    int32_t x = -1;                  // where the pointer went down; -1: none
    int32_t y = -1;
    AcsBlok* pressed = nullptr;
    uint32_t bits = 0;
    AcsBlok* held = nullptr;
  };
  struct FrameDivider {
    uint32_t skip = 0;
    uint32_t reload = 0;
  };

  FrameView& FrameState() { return frame_; }
  TimerIds& Timers() { return timers_; }
  graphic::Painter* GetPainter() const { return painter_; }
  uint8_t FrameChanged() const { return frameChanged_; }
  void SetFrameChanged() { frameChanged_ = 1; }
  ActrlSez* OwnControlSet() const { return ownControlSet_.get(); }
  DisplayList* GetDisplayList() const { return displayList_.get(); }
  ElementMap& Elements() { return elements_; }
  MarkLayer* GetMarkLayer() const { return markLayer_.get(); }
  MarkCreator* GetMarkCreator() const { return markCreator_.get(); }
  FavouriteMarks* GetFavouriteMarks() const { return favouriteMarks_.get(); }
  RegeneraliseCounter& Regeneralise() { return regeneralise_; }
  ViewState& View() { return view_; }
  const ViewState& View() const { return view_; }
  AreaLoader& Loader() { return loader_; }
  uint32_t& LoadingBudgetMs() { return loadingBudgetMs_; }
  const MapStyle& Style() const { return style_; }
  MapStyle& MutableStyle() { return style_; }
  PressState& Press() { return press_; }
  uint8_t& TransitionRunning() { return transitionRunning_; }
  int32_t& TransitionDurationMs() { return transitionDurationMs_; }
  uint8_t& OutlineFlag() { return outlineFlag_; }
  ScreenRect& OutlineRect() { return outlineRect_; }
  RasterOverlayMap& Overlays() { return overlays_; }
  RouteData& Route() { return route_; }
  std::vector<ArrowPolyline>& Arrows() { return arrows_; }
  std::vector<HighlightPolyline>& HighlightLines() { return highlightLines_; }
  CameraState& Camera() { return camera_; }
  const CameraState& Camera() const { return camera_; }
  uint8_t& MapViewEnabled() { return mapViewEnabled_; }
  uint32_t FrameCounter() const { return frameCounter_; }
  Astring& StatusText() { return statusText_; }
  FrameDivider& Divider() { return divider_; }
  uint32_t& MemoryLimit() { return memoryLimit_; }
  uint32_t LastMemoryCheck() const { return lastMemoryCheck_; }
  // How often the memory check measured (tests).
  uint32_t MemoryChecks() const { return memoryChecks_; }
  EngineDebugConsole* DebugConsole() const { return debugConsole_; }

private:
  graphic::PresentationView PresentationViewOf();
  // The painter's view of the current map view.
  graphic::PainterView PainterViewOf() const;
  // The map point under a screen pixel: the painter's projection, or the
  // engine's model of it without a painter.
  GeoPoint ScreenPointToMap(int32_t x, int32_t y) const;
  GeoPoint ModelScreenToMap(double x, double y) const;

  // ---- presentation view ----
  FrameView frame_;
  // ---- timers on the view's window ----
  TimerIds timers_;
  // ---- painter ----
  graphic::Painter* painter_ = nullptr;
  uint8_t frameChanged_ = 0;
  // ---- actions and screens ----
  // The action widget of a binding: the engine's own set first when asked,
  // then the screens' set (loaded there with the caller as parent).
  AcsBlok* FindActionWidget(ActrlSez& set, bool engineSetFirst, uint32_t actionId, uint32_t callerId);
  // Shows the screen over the previous one, configures the view for it and
  // runs its "DLGINIT" bindings.
  void ShowScreenAndInit(ActrlSez& set, uint32_t screenId, uint32_t previousScreenId);
  // The frames of a sliding transition up to the full extent.
  void Slide(uint32_t effect, const std::vector<uint16_t>& before, const std::vector<uint16_t>& after);
  ActionQueue actionQueue_;
  // ---- the engine's own control set ----
  std::unique_ptr<ActrlSez> ownControlSet_;
  // ---- display list and element map ----
  std::unique_ptr<DisplayList> displayList_;
  ElementMap elements_;
  // ---- mark layer and mark creation ----
  std::unique_ptr<MarkLayer> markLayer_;
  ShieldStyleCache shieldStyles_;
  std::unique_ptr<MarkCreator> markCreator_;
  std::unique_ptr<FavouriteMarks> favouriteMarks_;
  // ---- regeneralisation ----
  RegeneraliseCounter regeneralise_;
  std::unique_ptr<uint8_t[]> regeneraliseArea_;
  std::unique_ptr<ShapeBuilder> regeneraliseBuilder_;
  // ---- view state ----
  ViewState view_;
  // ---- area loader ----
  AreaLoader loader_;
  uint32_t loadingBudgetMs_ = 20;
  // ---- map style and road profile ----
  MapStyle style_;
  int32_t roadProfileMode_ = -1;
  // ---- pressed and held widgets ----
  PressState press_;
  // ---- transition ----
  uint8_t transitionRunning_ = 0;
  int32_t transitionDurationMs_ = 0;
  // ---- outline ----
  uint8_t outlineFlag_ = 0;
  ScreenRect outlineRect_;
  // ---- map drawing: what it reads ----
  RasterOverlayMap overlays_;
  RouteData route_;
  std::vector<ArrowPolyline> arrows_;
  std::vector<HighlightPolyline> highlightLines_;
  CameraState camera_;
  // ---- map drawing state ----
public:
  MapDrawingState& Drawing() { return drawing_; }
  const MapDrawingState& Drawing() const { return drawing_; }

private:
  MapDrawingState drawing_;
  // ---- marks and favourites on the map ----
  // ---- marks and favourites ----
 public:
  // Which of the style's position arrow looks the position mark takes.
  uint32_t& PositionStyle() { return positionStyle_; }
  // Runs what other threads handed over to the favourites store (the
  // updater closing its categories); once a frame, map drawn or not.
  void ServeFavouriteCalls();

 private:
  uint32_t positionStyle_ = 0;
  // ---- map view enabled ----
  uint8_t mapViewEnabled_ = 1;
  // ---- frames ----
  uint32_t frameCounter_ = 0;
  Astring statusText_;
  FrameDivider divider_;
  uint32_t memoryLimit_ = 0xFFFFFFFF;
  uint32_t lastMemoryCheck_ = 0;
  uint8_t memoryChecked_ = 0;
  uint32_t memoryChecks_ = 0;
  // ---- settings, debug console and clock ----
  Aini* settings_ = nullptr;
  EngineDebugConsole* debugConsole_ = nullptr;
  int32_t debugConsoleRow_ = -1;
  std::function<uint32_t()> clock_;
};

// ---- Process-wide objects -------------------------------------------------------------

// The engine instance (not owned; null until the application sets it);
// each returns the previous one.
A3Dengine* EngineInstance();
A3Dengine* SetEngineInstance(A3Dengine* engine);
// The address index the names of marks come from.
address::AddressIndex* CurrentAddressIndex();
address::AddressIndex* SetAddressIndex(address::AddressIndex* index);
// The busy event ReloadControlSet waits on while it is signalled; nothing
// here signals it.
platform::ManualEvent* CurrentBusyEvent();
platform::ManualEvent* SetBusyEvent(platform::ManualEvent* event);

}  // namespace ostrellib::ui
