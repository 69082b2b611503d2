// ActrlSez: the control set that owns the widgets of the engine's screens.
// Widgets name each other by id; the set loads a widget's record from a
// resource container on first use, keeps it in a list ordered by use (cached
// widgets first, then the shown screens: the current screen and those shown
// over it), finds it again through a sorted id index, and walks widget trees
// to show screens, collect what must be redrawn, bind rows and INI settings,
// and release memory. It is the widget lookup (WidgetEnvironment.h) while it
// is installed, so layout and containers resolve ids through it.
//
// Records are data: child lists, companions, item templates and parent ids
// may form cycles. Every walk visits a widget once, so such trees end.
//
// Thread model: the thread that drives the display engine; no locks.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#include "ostrellib/core/Aseznam.h"
#include "ostrellib/ui/WidgetBase.h"
#include "ostrellib/ui/WidgetEnvironment.h"
#include "ostrellib/ui/WidgetLayout.h"

class ResourceFile;
struct TextTableRow;

namespace ostrellib::ui {

// One cache entry: a widget the set owns.
class AcsBlok : public Aprvek {
public:
  AcsBlok(std::unique_ptr<WidgetBase> owned, bool keepFlag, int32_t key)
      : widget(std::move(owned)), keep(keepFlag ? 1 : 0), screenKey(key) {}

  std::unique_ptr<WidgetBase> widget;
  // Set for widgets the set made itself (CreateWidget, DuplicateSubtree):
  // only those are ever deleted one by one.
  uint8_t keep;
  // The screen key the widget was loaded for; -1 for none.
  int32_t screenKey;
};

// Which widgets one walk has visited.
class WalkGuard {
public:
  // True the first time the widget is offered.
  bool First(const WidgetBase* widget) { return widget != nullptr && seen_.insert(widget).second; }

private:
  std::unordered_set<const WidgetBase*> seen_;
};

class ActrlSez : public Aseznam, public WidgetLookup {
public:
  static constexpr uint32_t kDefaultResource = 0x234694C0;
  // The one id under which all widgets with flag 0x0004 live.
  static constexpr uint32_t kSharedHandlerId = 0xFB52C1F6;
  static constexpr int32_t kNoKey = -1;

  ActrlSez();
  ~ActrlSez() override;

  // ---- Cache and index -----------------------------------------------------------
  AcsBlok* FindById(uint32_t id) const;
  ResourceFile* ResourceContainer() const;
  void IndexInsert(uint32_t id, AcsBlok* entry);
  void IndexRemove(uint32_t id);
  // The largest id below 0xFFFFFFFF the index does not hold; 0 when none is free.
  uint32_t FreeTemporaryId() const;
  void ChangeId(AcsBlok& entry, uint32_t newId);
  AcsBlok* Load(ResourceFile* container, uint32_t id, uint32_t parentId, bool useSecondKey, bool noReload);
  // The "INI:[section]key" binding of a widget's text; true when a type-24
  // widget's value changed.
  bool BindIni(WidgetBase& widget);
  AcsBlok* LoadWidget(uint32_t id, uint32_t parentId);
  AcsBlok* FindOrLoad(uint32_t id, uint32_t parentId, bool preload);
  void LoadSubtree(ResourceFile* container, AcsBlok& entry);
  void PreloadEventTargets(ResourceFile* container, AcsBlok& entry, uint32_t parentId);
  void RebindResources(WidgetBase& widget);

  // ---- Screens ---------------------------------------------------------------------
  void ShowScreen(uint32_t id, uint32_t parentId);
  void CloseTopScreen();
  // The first shown screen that drawing starts at (the last one from the
  // tail that is not see-through, never before the current one); null
  // without a current screen.
  AcsBlok* FirstDrawnScreen() const;
  static bool IsSeeThrough(const WidgetBase& widget);
  // The shown screens, current first.
  std::vector<AcsBlok*> ShownScreens() const;
  AcsBlok* CurrentScreen() const { return current_; }
  // Collects the rectangle to redraw; false when there is none.
  bool CollectDirtyRect(const ::ScreenRect& view, int32_t width, int32_t height);
  // The last rectangle collected (left, top, right, bottom).
  const ::ScreenRect& DirtyRect() const { return dirty_; }
  void RequestRedrawAll() { redrawAll_ = 1; }
  bool RedrawAllRequested() const { return redrawAll_ != 0; }
  // The widget's rectangle on the screen.
  WidgetRect ScreenRect(const WidgetBase& widget) const;

  // ---- Tree walks ------------------------------------------------------------------
  bool Contains(uint32_t id, const WidgetBase* widget) const;
  WidgetBase* FindFocus(const WidgetBase* widget) const;
  void SetPressedTree(WidgetBase* widget, bool pressed);
  void RedrawSubtree(WidgetBase& widget);
  void ReleaseBitmaps(WidgetBase& widget);
  void RefreshLists(WidgetBase& widget);
  void ForgetId(uint32_t id);
  bool DeleteSubtree(uint32_t id);
  void DropUnused(WidgetBase* widget);

  // ---- Widgets the set makes ---------------------------------------------------------
  // A new widget of the type under a temporary id, kept by the set.
  AcsBlok* CreateWidgetEntry(uint32_t type);
  uint32_t DuplicateSubtree(uint32_t id, uint32_t parentId);
  WidgetBase* CopyState(uint32_t templateId, uint32_t itemId, const TextTableRow& row);

  // ---- Memory ----------------------------------------------------------------------
  uint32_t MemoryUsage();
  uint32_t MemoryInUse() const { return memoryInUse_; }
  bool DropIdleSounds();
  uint32_t ShrinkSounds(bool release);

  // ---- Widget lookup -----------------------------------------------------------------
  WidgetBase* Find(uint32_t id) override;
  WidgetBase* Create(uint32_t id) override;
  bool Load(WidgetBase& widget, uint32_t id) override;
  WidgetBase* CreateWidget(uint32_t type) override;
  uint32_t LandscapeDesignSize() const override { return landscapeDesign_; }
  uint32_t PortraitDesignSize() const override { return portraitDesign_; }
  void SetDesignSizes(uint32_t landscape, uint32_t portrait) {
    landscapeDesign_ = landscape;
    portraitDesign_ = portrait;
  }

  // ---- Fields ----------------------------------------------------------------------
  uint32_t resourceId = kDefaultResource;
  int32_t secondKey = kNoKey;
  int32_t screenKey = kNoKey;
  uint32_t companionScreenId = 0;
  // The skin the screens were made for; the map engine's minimum zoom reads it.
  uint32_t skinId = 0;
  uint32_t IndexCount() const { return static_cast<uint32_t>(index_.size()); }
  uint32_t IndexCapacity() const { return indexCapacity_; }

private:
  // The entry of a widget that the set holds (by its own id), or null.
  AcsBlok* EntryOf(const WidgetBase& widget) const;
  WidgetBase* WidgetOf(uint32_t id) const;
  // Fills a new or reset widget from its records; false when none reads.
  bool FillFromRecords(ResourceFile& file, WidgetBase& widget, uint32_t id, bool withOverlay);
  std::unique_ptr<WidgetBase> CreateFromRecord(ResourceFile& file, uint32_t id);
  void FinishLoad(WidgetBase& widget);
  // Unindexes (under every id), unlinks and deletes the entry with its widget.
  void DeleteEntry(AcsBlok* entry);
  void Place(AcsBlok* entry, bool atTail);
  void AddMemory(const WidgetBase& widget) { memoryInUse_ += widget.GetByteSize(); }
  void SubtractMemory(const WidgetBase& widget);
  void LoadSubtreeOnce(ResourceFile* container, AcsBlok& entry, WalkGuard& guard);
  void PreloadOnce(ResourceFile* container, WidgetBase& widget, uint32_t parentId, WalkGuard& guard);
  bool ContainsOnce(uint32_t id, const WidgetBase& widget, WalkGuard& guard) const;
  WidgetBase* FindFocusOnce(const WidgetBase& widget, WalkGuard& guard) const;
  void SetPressedOnce(WidgetBase& widget, bool pressed, WalkGuard& guard);
  void RedrawOnce(WidgetBase& widget, WalkGuard& guard);
  void ReleaseBitmapsOnce(WidgetBase& widget, WalkGuard& guard);
  void RefreshListsOnce(WidgetBase& widget, WalkGuard& guard);
  void CollectOnce(WidgetBase& widget, const WidgetRect& parent, bool hasParent, WalkGuard& guard);
  bool DeleteOnce(uint32_t id, std::unordered_set<uint32_t>& seen);
  uint32_t DuplicateOnce(uint32_t id, uint32_t parentId, std::vector<std::pair<uint32_t, uint32_t>>& copies);
  void CopyStateOnce(WidgetBase& templ, WidgetBase& item, const TextTableRow& row,
                     std::unordered_set<uint64_t>& seen);
  void DropUnusedOnce(WidgetBase& widget, WalkGuard& guard);
  void ResolveLocalised(WidgetBase& templ, WidgetBase& item, const TextTableRow& row);
  // Marks every widget in the trees of the shown screens (and the companion
  // screen) in `guard`.
  void MarkShownTrees(WalkGuard& guard) const;
  void MarkTree(const WidgetBase& widget, WalkGuard& guard) const;
  void ReleaseCompanionScreen();

  std::vector<std::pair<uint32_t, AcsBlok*>> index_;
  uint32_t indexCapacity_ = 16;
  AcsBlok* current_ = nullptr;
  uint32_t memoryInUse_ = 0;
  ::ScreenRect dirty_;
  int32_t viewWidth_ = 0;
  int32_t viewHeight_ = 0;
  ::ScreenRect view_;
  uint8_t redrawAll_ = 0;
  uint32_t landscapeDesign_ = 0;
  uint32_t portraitDesign_ = 0;
  // The two further members a set owns; nothing here fills them.
  std::unique_ptr<Aseznam> eventList_;
  std::unique_ptr<Aseznam> ownContainer_;
};

// The installed widget lookup when it is a control set; null otherwise.
ActrlSez* CurrentControlSet();

} // namespace ostrellib::ui
