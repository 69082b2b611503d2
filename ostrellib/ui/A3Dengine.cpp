/*
 * Sets up and tears down the engine with its helper objects, and does the housekeeping around the
 * frames: releasing pressed and held widgets, reloading the engine's own control set, limiting
 * memory and drawing the status text. The process-wide pointers kept here are neither owned nor
 * locked, and they are read at the moment of use, so a replaced address index or busy event counts
 * from the next call on. CheckMemory takes its time from Now and hands over to ShrinkControlSets
 * when both control sets together exceed the limit.
 */
#include "ostrellib/ui/A3Dengine.h"

#include <algorithm>
#include <utility>

#include "ostrellib/favorites/Favorites.h"
#include "ostrellib/geomath/ShapeBuilder.h"
#include "ostrellib/graphic/DisplaySettings.h"
#include "ostrellib/graphic/ImageCache.h"
#include "ostrellib/graphic/Painter.h"
#include "ostrellib/ui/ControlSet.h"
#include "ostrellib/ui/DisplayList.h"
#include "ostrellib/ui/EditBox.h"
#include "ostrellib/ui/FavouriteMarks.h"
#include "ostrellib/ui/ListBox.h"
#include "ostrellib/ui/MapScale.h"
#include "ostrellib/ui/MarkCreator.h"
#include "ostrellib/ui/MarkLayer.h"
#include "ostrellib/ui/WidgetEnvironment.h"
#include "ostrellib/ui/WidgetTypes.h"
#include "platform/system/ManualEvent.h"
#include "platform/system/Tick.h"

namespace ostrellib::ui {
namespace {

A3Dengine* g_engine = nullptr;
address::AddressIndex* g_addressIndex = nullptr;
platform::ManualEvent* g_busyEvent = nullptr;

// The image cache's second source: the icon of the favourites' category
// that owns the name (the store is looked up at each call, so one set later
// serves too).
bool CategoryIconFallback(const char* name, Image*& image) {
  favorites::Favorites* store = favorites::Favorites::Instance();
  return store != nullptr && store->GetCategoryIcon(name, image);
}

} // namespace

A3Dengine* EngineInstance() { return g_engine; }

A3Dengine* SetEngineInstance(A3Dengine* engine) { return std::exchange(g_engine, engine); }

address::AddressIndex* CurrentAddressIndex() { return g_addressIndex; }

address::AddressIndex* SetAddressIndex(address::AddressIndex* index) { return std::exchange(g_addressIndex, index); }

platform::ManualEvent* CurrentBusyEvent() { return g_busyEvent; }

platform::ManualEvent* SetBusyEvent(platform::ManualEvent* event) { return std::exchange(g_busyEvent, event); }

A3Dengine::A3Dengine()
    : displayList_(std::make_unique<DisplayList>()),
      markLayer_(std::make_unique<MarkLayer>()),
      markCreator_(std::make_unique<MarkCreator>(*markLayer_, style_, shieldStyles_)),
      favouriteMarks_(std::make_unique<FavouriteMarks>(*markLayer_, *markCreator_)),
      regeneraliseArea_(std::make_unique<uint8_t[]>(kRegeneraliseWorkBytes)),
      regeneraliseBuilder_(std::make_unique<ShapeBuilder>(regeneraliseArea_.get(), kRegeneraliseWorkBytes)) {
  // A borrowed pointer: regeneraliseBuilder_ keeps ownership. The work area is declared before the
  // builder that uses it, so it is also destroyed after it.
  regeneralise_.work = regeneraliseBuilder_.get();
  view_.perspectiveBase = kDefaultPerspectiveBase;
  view_.maxLayer = kMaxZoomLayer;
  // The scale is derived from layer and sub-level, so it has to be computed again whenever either
  // changes.
  view_.scale = ScaleOf(view_.layer, view_.subLevel);
}

A3Dengine::~A3Dengine() {
  // Cleared only when it still names this engine; another engine installed meanwhile stays
  // registered.
  if (g_engine == this) g_engine = nullptr;
  // Marks first: they point at the display entries, never the other way.
  favouriteMarks_.reset();
  // Reverse order of construction: the favourites were given the creator and the layer, the
  // creator was given the layer.
  markCreator_.reset();
  markLayer_.reset();
}

bool A3Dengine::HandleAction(uint32_t /*actionId*/, uint32_t /*argCount*/, uint32_t* /*args*/,
                             uint32_t /*widgetId*/) {
  return false;
}

void A3Dengine::PlaySound(const Asound* /*clip*/) {}

// A width or height of zero or less gives a 0 x 0 frame, for which FramePixels returns null.
// Pointers taken from FramePixels before this call must not be used after it.
void A3Dengine::CreateFrame(int32_t width, int32_t height) {
  frame_.pixels.clear();
  frame_.valid = 0;
  if (width <= 0 || height <= 0) {
    frame_.width = 0;
    frame_.height = 0;
    return;
  }
  frame_.width = width;
  frame_.height = height;
  // Widened before multiplying, so that the product is not computed in 32-bit int. 800 x 480 gives
  // 384,000 pixels, all zero.
  frame_.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  frame_.valid = 1;
}

// The mark creator keeps its own painter pointer, so both have to change together.
void A3Dengine::SetPainter(graphic::Painter* painter) {
  painter_ = painter;
  markCreator_->SetPainter(painter);
}

void A3Dengine::SetMapStyle(const MapStyle& style) { style_ = style; }

// Only the image cache current at this moment gets the fallback, so the cache has to be installed
// before the configuration is set.
void A3Dengine::SetConfiguration(const graphic::EngineConfiguration* configuration) {
  SetEngineConfiguration(configuration);
  if (graphic::ImageCache* cache = graphic::CurrentImageCache()) {
    if (configuration != nullptr) {
      cache->SetIconFallback(&CategoryIconFallback);
    } else {
      cache->SetIconFallback(nullptr);
    }
  }
}

void A3Dengine::SetClock(std::function<uint32_t()> clock) { clock_ = std::move(clock); }

uint32_t A3Dengine::Now() const { return clock_ ? clock_() : platform::GetTickCount(); }

void A3Dengine::CreateElementMarks(AesBlok& entry) {
  // Passed on at each call, null included, so the creator does not keep using an index that was
  // replaced.
  markCreator_->SetAddressIndex(CurrentAddressIndex());
  markCreator_->CreateElementMarks(entry);
}

// ---- Releases ---------------------------------------------------------------------------

void A3Dengine::ReleasePressed() {
  // The window's timers are the application's; forgetting the id stops ours.
  timers_.pressRepeat = 0;
  // With bits 0x00120003 this leaves 0x00000003, and the redraw bit then makes it 0x00010003. The
  // redraw is requested even when no widget was pressed.
  press_.bits &= ~(kPressCursor | kPressHighBits);
  press_.bits |= kPressRedraw;
  AcsBlok* pressed = std::exchange(press_.pressed, nullptr);
  if (pressed == nullptr || !pressed->widget) return;
  WidgetBase& widget = *pressed->widget;
  widget.flags |= WidgetBase::kNeedsRedraw;
  if (widget.type == kTypeEditBox) {
    if (auto* edit = dynamic_cast<EditBox*>(&widget)) {
      edit->editFlags &= ~EditBox::kActive;
      // Moving the anchor to the caret leaves no span between the two.
      edit->anchor = edit->caret;
    }
  }
}

// A held widget that is not a list box is merely forgotten.
void A3Dengine::ReleaseHeld() {
  timers_.hold = 0;
  AcsBlok* held = std::exchange(press_.held, nullptr);
  if (held == nullptr || !held->widget) return;
  if (auto* list = dynamic_cast<ListBox*>(held->widget.get())) list->SnapToPage();
}

// ---- Control sets and memory ------------------------------------------------------------

void A3Dengine::ReloadControlSet() {
  if (ownControlSet_) {
    // The application's other thread signals the event while it still uses
    // the set; it is deleted only once the event is clear.
    if (platform::ManualEvent* busy = CurrentBusyEvent()) {
      while (busy->Wait(0)) platform::Sleep(kBusyPollMs);
    }
    ownControlSet_.reset();
  }
  // The old set is gone before the new one is built. Without the fourth container the engine is
  // left with no set of its own.
  if (graphic::CurrentContainer(graphic::kFourthContainer) != nullptr) ownControlSet_ = std::make_unique<ActrlSez>();
}

void A3Dengine::CheckMemory() {
  const uint32_t now = Now();
  // Signed difference: the tick wraps.
  if (memoryChecked_ != 0 && static_cast<int32_t>(now - lastMemoryCheck_) < static_cast<int32_t>(kMemoryCheckIntervalMs)) {
    return;
  }
  memoryChecked_ = 1;
  lastMemoryCheck_ = now;
  ++memoryChecks_;
  // 64 bits wide, so that adding the two sets' usage cannot wrap below the limit.
  uint64_t memory = 0;
  if (ActrlSez* screens = CurrentControlSet()) memory += screens->MemoryUsage();
  if (ownControlSet_) memory += ownControlSet_->MemoryUsage();
  if (memory > memoryLimit_) ShrinkControlSets();
}

// Takes one step per call: if the own set dropped idle sounds, nothing else is shrunk, and further
// relief waits for a later check.
void A3Dengine::ShrinkControlSets() {
  ActrlSez* screens = CurrentControlSet();
  ActrlSez* own = ownControlSet_.get();
  const bool dropped = own != nullptr && own->DropIdleSounds();
  if (!dropped) {
    const uint32_t ownLargest = own != nullptr ? own->ShrinkSounds(false) : 0;
    const uint32_t screensLargest = screens != nullptr ? screens->ShrinkSounds(false) : 0;
    // Own 300 against screens 200 shrinks the own set; 200 against 200 shrinks the screens' set;
    // two zeros shrink neither. A missing set counts as 0, so the pointer used in either branch is
    // not null.
    if (ownLargest > screensLargest) {
      own->ShrinkSounds(true);
    } else if (screensLargest != 0) {
      screens->ShrinkSounds(true);
    }
  }
  if (screens != nullptr) screens->MemoryUsage();
  if (own != nullptr) own->MemoryUsage();
}

// ---- Status text ----------------------------------------------------------------------

void A3Dengine::DrawStatusText() {
  if (painter_ == nullptr) return;
  const char16_t* text = statusText_.WStr();
  // Counts UTF-16 units, so a surrogate pair counts as two; null text gives 0.
  int32_t length = 0;
  while (text != nullptr && text[length] != 0) ++length;
  const int32_t width = painter_->TextWidth(text, length, kStatusFont, kStatusTextFlags, 0);
  const int32_t height = painter_->FontHeight(kStatusFont);
  // A text 120 wide and 16 high gives the box 50, 5, 170, 21, which serves both as the cleared
  // background and as the rectangle passed to DrawString.
  const ScreenRect box{kStatusX, kStatusY, kStatusX + width, kStatusY + height};
  painter_->FillRect565(box.left, box.top, box.right, box.bottom, 0);
  painter_->DrawString(kStatusX, kStatusY, text, length, kStatusFont, kStatusTextFlags, kStatusColour, false, false,
                       box);
}

} // namespace ostrellib::ui
