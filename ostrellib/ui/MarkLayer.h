// The mark layer of a map view: owns every map mark (point marks in one
// array, line labels in an array sorted by (id, level)), links the marks in
// play into one list ordered by level (lower levels first; one level keeps
// the order of linking), ties marks to the display entries they belong to,
// tests a mark's box against the boxes placed before it, and keeps the
// selected mark. Selection changes switch screens through the process-wide
// screen switcher, or the one an operation is given; without one they are
// skipped.
//
// Counts are 32-bit: a layer may hold more than 65,535 marks of a kind.
//
// Threads: the engine's thread only.
#pragma once

#include <array>
#include <cstdint>

#include "ostrellib/core/Aseznam.h"
#include "ostrellib/graphic/ScreenRect.h"
#include "ostrellib/ui/LabelGrid.h"
#include "ostrellib/ui/MapMark.h"
#include "ostrellib/ui/MarkArray.h"
#include "ostrellib/ui/ScreenSwitcher.h"

namespace ostrellib::ui {

class AesBlok;

// The level of a label of a map element from its display entry's kind word
// (class, sub-class, maximum zoom level in bits 12-15); v is 0 for the name
// label, 1..9 for a road's numbered labels. 255: no label.
uint8_t LabelLevel(uint32_t kindWord, uint32_t v);

class MarkLayer {
public:
  static constexpr uint32_t kIconTableSize = 25;

  struct Level {
    uint32_t count = 0;
    AmsBlok* first = nullptr;
  };

  MarkLayer();
  // Deletes every mark it owns and the cursor mark.
  ~MarkLayer();
  MarkLayer(const MarkLayer&) = delete;
  MarkLayer& operator=(const MarkLayer&) = delete;

  void LinkOrdered(AmsBlok* mark);
  void UnlinkOrdered(AmsBlok* mark);

  // Takes a point mark (false, the caller keeping it, for a line label or
  // when the entry or the array refuses it).
  bool AddPointMark(AmsBlok* mark, AesBlok* entry);
  // AddPointMark without an entry; the mark becomes the selection when its
  // favourite mark id is the one SelectFavouriteMark left pending.
  bool AddMark(AmsBlok* mark, uint32_t markId);
  // The line label of (id, level) and its index, or null and the index
  // where such a label belongs.
  AmsBlok* FindLineLabel(uint32_t id, uint8_t level, uint32_t& index) const;
  // Ties the entry to an existing label of (id, level) and returns -1; else
  // the index for a new label.
  int64_t AttachToLineLabel(AesBlok* entry, uint32_t id, uint8_t level);
  bool AddLineLabel(AmsBlok* label, AesBlok* entry, int64_t index);
  // Unlinks and deletes a point mark; a line label is left alone.
  bool RemoveMark(AmsBlok* mark);
  void RemoveEntryMarks(AesBlok* entry, ScreenSwitcher* engine);
  void ShowEntryMarks(AesBlok* entry);
  void HideEntryMarks(AesBlok* entry, ScreenSwitcher* engine);
  bool SelectFavouriteMark(uint32_t markId);
  // Whether the mark's box, widened by the larger margins of each pair,
  // overlaps the selected mark when that is shown and of a level above 0,
  // or a shown mark of a level above 0 linked before it. Marks of level 0
  // lead the list and are tested against nothing.
  bool Overlaps(const AmsBlok* mark) const;

  // A placement pass over `area` (the view's rectangle): until EndPlacement,
  // Overlaps finds the shown marks near a box through a grid of their boxes
  // instead of a look at every mark. Marks shown before the pass are listed
  // when it begins; a mark shown during it must be shown through ShowPlaced,
  // and a shown mark must keep its box and margins. Linking or unlinking a
  // mark ends the pass. Outside a pass each question lists the marks anew.
  // (A mark's placement order is set when it is linked.)
  void BeginPlacement(const ScreenRect& area);
  // Sets the mark's shown flag (and lists it during a pass).
  void ShowPlaced(AmsBlok* mark);
  void EndPlacement() { placing_ = false; }

  AmsBlok* Head() const { return static_cast<AmsBlok*>(ordered_.Head()); }
  uint32_t LinkedCount() const { return ordered_.Count(); }
  const Level& LevelAt(uint8_t level) const { return levels_[level]; }
  const MarkArray& PointMarks() const { return pointMarks_; }
  const MarkArray& LineLabels() const { return lineLabels_; }
  AmsBlok* Selected() const { return selected_; }
  uint32_t PendingEntryId() const { return pendingEntryId_; }
  uint32_t PendingMarkId() const { return pendingMarkId_; }
  void SetPendingEntryId(uint32_t id) { pendingEntryId_ = id; }
  // The layer takes the cursor mark (deleting one it held).
  void SetCursorMark(AmsBlok* mark);
  AmsBlok* CursorMark() const { return cursorMark_; }

  std::array<uint32_t, kIconTableSize> iconTable{};
  AmsBlok* positionMark = nullptr;
  AmsBlok* companionMark = nullptr;
  uint32_t labelSwitches = 0;
  uint32_t drawContext = 0;

private:
  // Deletes the cursor mark, if any, and returns to the map screen.
  void DropCursorMark(ScreenSwitcher* engine);
  // Makes the mark the selection after leaving a previous one.
  void Select(AmsBlok* mark, ScreenSwitcher* engine);
  void ApplyPendingEntry(AmsBlok* mark, const AesBlok* entry);
  void DropSelectionIf(const AmsBlok* mark, ScreenSwitcher* engine);
  void RemoveLineLabel(AmsBlok* label);
  void RemovePointMark(AmsBlok* mark);
  // Lists the shown marks of levels above 0 in the grid.
  void ListShownMarks() const;

  Aseznam ordered_;
  std::array<Level, kUnorderedLevel> levels_{};
  MarkArray pointMarks_;
  MarkArray lineLabels_;
  AmsBlok* cursorMark_ = nullptr;
  AmsBlok* selected_ = nullptr;
  uint32_t pendingEntryId_ = 0;
  uint32_t pendingMarkId_ = 0;

  mutable LabelGrid grid_;
  ScreenRect placementArea_{};
  bool placing_ = false;
  // Counts links: a mark's placement order is its level above this count.
  static constexpr uint32_t kLinkCountBits = 56;
  uint64_t linkCount_ = 0;
};

}  // namespace ostrellib::ui
