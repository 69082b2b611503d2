/*
 * Keeps two views of the same marks in step: the arrays hold every added mark, while the ordered
 * list links only those in play. Adding a mark puts it in an array, ties it to its entry and links
 * it unless the entry is hidden; hiding and showing an entry only unlink and relink. Linking
 * stamps each mark with a placement order, which Overlaps passes to the grid so that earlier marks
 * win. A pass runs from BeginPlacement through Overlaps and ShowPlaced to EndPlacement, and a
 * change to the list ends it early. A selection asked for before its mark exists waits in the
 * pending ids.
 */
#include "ostrellib/ui/MarkLayer.h"

#include <algorithm>

#include "ostrellib/ui/AesBlok.h"
#include "ostrellib/ui/BitmapMarks.h"

namespace ostrellib::ui {
namespace {

constexpr uint8_t kNoLabel = 255;

// Strict order by id, then level; an equal label is not before the key, so the search in
// FindLineLabel stops on the label itself.
bool Before(const AmsBlok* label, uint32_t id, uint8_t level) {
  const uint32_t labelId = label->GetId();
  return labelId < id || (labelId == id && label->level < level);
}

// No entry counts as not hidden, so a mark added without one is linked at once.
bool HiddenEntry(const AesBlok* entry) { return entry != nullptr && entry->marksHidden != 0; }

}  // namespace

// Levels double as placement priority, lower first. For kind word 0x50B2 and v 0, the class is 11,
// the sub-class 2 and the maximum level 5, giving 16 * 2 + 16 - 5 = 43; a larger maximum level
// gives a smaller result within the sub-class. For class 10, v 3 gives 84.
uint8_t LabelLevel(uint32_t kindWord, uint32_t v) {
  const uint32_t cls = (kindWord >> 4) & 0x0F;
  const uint32_t subClass = kindWord & 0x0F;
  const uint32_t maxLevel = (kindWord >> 12) & 0x0F;
  if (cls == 10) {
    if (v == 0) return uint8_t(101 - subClass);
    return v <= 9 ? uint8_t(81 + v) : kNoLabel;
  }
  if (v != 0) return kNoLabel;
  switch (cls) {
    case 3:
    case 4:
      return 91;
    case 11:
      return subClass == 4 ? 65 : uint8_t((16 * subClass + 16 - maxLevel) & 0xFF);
    case 12:
      return uint8_t(81 - maxLevel);
    case 13:
      return 102;
    case 14:
      return subClass == 0 ? 103 : (subClass == 1 ? 104 : kNoLabel);
    default:
      return kNoLabel;
  }
}

MarkLayer::MarkLayer() = default;

MarkLayer::~MarkLayer() {
  // The ordered list only links marks; the arrays own them.
  while (ordered_.Head() != nullptr) ordered_.Remove(ordered_.Head(), false);
  delete cursorMark_;
}

// Finds the first mark of the next occupied higher level and inserts before it, which is the end
// of the mark's own level; with no higher level occupied that is the list's tail. A mark already
// linked is left where it is, so callers need not check. The fifth link ever made, at level 3,
// gets the order 0x0300000000000005.
void MarkLayer::LinkOrdered(AmsBlok* mark) {
  if (mark->IsLinked() || mark->level >= kUnorderedLevel) return;
  placing_ = false;  // the grid does not list it
  AmsBlok* before = nullptr;
  for (uint32_t k = uint32_t{mark->level} + 1; k < kUnorderedLevel && before == nullptr; ++k) {
    if (levels_[k].count != 0) before = levels_[k].first;
  }
  if (before != nullptr) {
    ordered_.InsertBefore(before, mark);
  } else {
    ordered_.AddTail(mark);
  }
  Level& level = levels_[mark->level];
  if (level.count++ == 0) level.first = mark;
  mark->flags |= kMarkLinked;
  // A mark joins the end of its level, so (level, time of linking) orders
  // the list.
  mark->placementOrder = (uint64_t{mark->level} << kLinkCountBits) | ++linkCount_;
}

void MarkLayer::UnlinkOrdered(AmsBlok* mark) {
  if (!mark->IsLinked() || mark->level >= kUnorderedLevel) return;
  placing_ = false;  // the grid would still list it, and it may die
  Level& level = levels_[mark->level];
  if (level.count < 2) {
    // The level's first mark must move on before Remove takes the mark out of the list. Marks of a
    // level stand together, so with two or more the next one has the same level.
    level.first = nullptr;
  } else if (level.first == mark) {
    level.first = mark->NextMark();
  }
  if (level.count != 0) --level.count;
  ordered_.Remove(mark, false);
  mark->flags &= uint16_t(~kMarkLinked);
}

void MarkLayer::SetCursorMark(AmsBlok* mark) {
  if (cursorMark_ != nullptr && cursorMark_ != mark) {
    // Unlinked before it is deleted, so the list keeps no pointer to it. Setting the mark already
    // held deletes nothing.
    UnlinkOrdered(cursorMark_);
    delete cursorMark_;
  }
  cursorMark_ = mark;
}

void MarkLayer::DropCursorMark(ScreenSwitcher* engine) {
  if (cursorMark_ == nullptr) return;
  SetCursorMark(nullptr);
  SwitchScreenIfAny(engine, kMapScreen);
}

// Returns to the map screen and deletes the cursor mark before the new selection is set. Callers
// that want another screen switch to it afterwards, or this step would undo it.
void MarkLayer::Select(AmsBlok* mark, ScreenSwitcher* engine) {
  if (selected_ != nullptr) SwitchScreenIfAny(engine, kMapScreen);
  DropCursorMark(engine);
  selected_ = mark;
}

// A pending id of 0 means nothing is awaited. Both pending ids are cleared on a match, so a second
// mark of the same entry does not take the selection over.
void MarkLayer::ApplyPendingEntry(AmsBlok* mark, const AesBlok* entry) {
  if (entry == nullptr || pendingEntryId_ == 0 || entry->element.id != pendingEntryId_) return;
  ScreenSwitcher* engine = CurrentScreenSwitcher();
  Select(mark, engine);
  pendingEntryId_ = 0;
  pendingMarkId_ = 0;
  SwitchScreenIfAny(engine, kPoiScreen);
}

void MarkLayer::DropSelectionIf(const AmsBlok* mark, ScreenSwitcher* engine) {
  if (selected_ != mark) return;
  SwitchScreenIfAny(engine, kMapScreen);
  selected_ = nullptr;
}

bool MarkLayer::AddPointMark(AmsBlok* mark, AesBlok* entry) {
  if (mark == nullptr || !mark->IsPointMark()) return false;
  // Room is reserved before the entry takes the mark, so a failure here leaves the entry without a
  // tie to a mark the caller still keeps.
  if (!pointMarks_.ReserveOne()) return false;
  if (entry != nullptr && !entry->AddMark(mark)) return false;
  pointMarks_.Append(mark);
  if (!HiddenEntry(entry)) LinkOrdered(mark);
  ApplyPendingEntry(mark, entry);
  return true;
}

bool MarkLayer::AddMark(AmsBlok* mark, uint32_t markId) {
  if (!AddPointMark(mark, nullptr)) return false;
  if (pendingMarkId_ != 0 && markId == pendingMarkId_) {
    ScreenSwitcher* engine = CurrentScreenSwitcher();
    Select(mark, engine);
    pendingEntryId_ = 0;
    pendingMarkId_ = 0;
    SwitchScreenIfAny(engine, kFavouriteScreen);
  }
  return true;
}

// Halves the range down to the first label not before (id, level). With labels (5,82), (5,95),
// (9,92), a search for (5,92) ends at index 1 and returns null: inserting there keeps the array
// sorted.
AmsBlok* MarkLayer::FindLineLabel(uint32_t id, uint8_t level, uint32_t& index) const {
  uint32_t low = 0;
  uint32_t high = lineLabels_.Count();
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    if (Before(lineLabels_[middle], id, level)) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  index = low;
  if (low < lineLabels_.Count() && lineLabels_[low]->GetId() == id && lineLabels_[low]->level == level) {
    return lineLabels_[low];
  }
  return nullptr;
}

// The returned index holds only until the label array changes, so the new label should go to
// AddLineLabel straight away.
int64_t MarkLayer::AttachToLineLabel(AesBlok* entry, uint32_t id, uint8_t level) {
  uint32_t index = 0;
  AmsBlok* label = FindLineLabel(id, level, index);
  if (label == nullptr) return index;
  label->AddEntry(entry);
  if (entry->AddMark(label) && !HiddenEntry(entry)) LinkOrdered(label);
  return -1;
}

bool MarkLayer::AddLineLabel(AmsBlok* label, AesBlok* entry, int64_t index) {
  if (label == nullptr || label->IsPointMark() || entry == nullptr) return false;
  if (!lineLabels_.ReserveOne() || !entry->AddMark(label)) return false;
  // The clamp only keeps the index inside the array; the sort order relies on the caller passing
  // the index that the search gave.
  lineLabels_.Insert(uint32_t(std::clamp<int64_t>(index, 0, lineLabels_.Count())), label);
  label->AddEntry(entry);
  if (!HiddenEntry(entry)) LinkOrdered(label);
  return true;
}

void MarkLayer::RemovePointMark(AmsBlok* mark) {
  const int64_t index = pointMarks_.IndexOf(mark);
  // Point marks are not sorted, so the erase need not keep their order.
  if (index >= 0) pointMarks_.EraseUnordered(uint32_t(index));
}

void MarkLayer::RemoveLineLabel(AmsBlok* label) {
  uint32_t index = 0;
  // The search may land on another label with the same id and level, so the pointer is compared
  // too, and a linear look finds the label otherwise. The erase keeps the order that the binary
  // search needs.
  if (FindLineLabel(label->GetId(), label->level, index) == label) {
    lineLabels_.EraseOrdered(index);
    return;
  }
  const int64_t found = lineLabels_.IndexOf(label);
  if (found >= 0) lineLabels_.EraseOrdered(uint32_t(found));
}

bool MarkLayer::RemoveMark(AmsBlok* mark) {
  if (mark == nullptr || !mark->IsPointMark()) return true;
  // The list and the selection let go of the mark first, because erasing it from its array deletes
  // it.
  UnlinkOrdered(mark);
  DropSelectionIf(mark, CurrentScreenSwitcher());
  RemovePointMark(mark);
  return true;
}

// Empties the entry's mark list. A line label can be shared by several entries, so it goes only
// with its last one; a label that survives forgets its placed entry if that was this one.
void MarkLayer::RemoveEntryMarks(AesBlok* entry, ScreenSwitcher* engine) {
  while (AmsBlok* mark = entry->PopMark()) {
    if (!mark->IsPointMark()) {
      mark->RemoveEntry(entry);
      if (mark->GetEntryCount() == 0) {
        UnlinkOrdered(mark);
        DropSelectionIf(mark, engine);
        RemoveLineLabel(mark);
      } else if (mark->GetPlacedEntry() == entry) {
        mark->SetPlacedEntry(nullptr);
      }
      continue;
    }
    UnlinkOrdered(mark);
    DropSelectionIf(mark, engine);
    RemovePointMark(mark);
  }
}

// Marks stay in their arrays and tied to the entry, ready for ShowEntryMarks. A shared line label
// leaves the list only when none of its entries is shown any more.
void MarkLayer::HideEntryMarks(AesBlok* entry, ScreenSwitcher* engine) {
  // Hiding twice would count a line label's shown entries down twice.
  if (entry->marksHidden != 0) return;
  for (int32_t i = entry->MarkCount() - 1; i >= 0; --i) {
    AmsBlok* mark = entry->Mark(i);
    if (!mark->IsPointMark()) {
      mark->DecShownEntries();
      if (!mark->HasShownEntries()) {
        mark->SetPlacedEntry(nullptr);
        UnlinkOrdered(mark);
      } else if (mark->GetPlacedEntry() == entry) {
        mark->SetPlacedEntry(nullptr);
      }
      continue;
    }
    UnlinkOrdered(mark);
    DropSelectionIf(mark, engine);
  }
  entry->marksHidden = 1;
}

void MarkLayer::ShowEntryMarks(AesBlok* entry) {
  if (entry->marksHidden == 0) return;
  for (int32_t i = entry->MarkCount() - 1; i >= 0; --i) {
    AmsBlok* mark = entry->Mark(i);
    // Has no effect on a line label that another shown entry keeps linked; a mark linked anew
    // joins the end of its level.
    LinkOrdered(mark);
    ApplyPendingEntry(mark, entry);
    mark->IncShownEntries();
  }
  entry->marksHidden = 0;
}

bool MarkLayer::SelectFavouriteMark(uint32_t markId) {
  if (markId == 0) return false;
  for (AmsBlok* mark = Head(); mark != nullptr; mark = mark->NextMark()) {
    if ((mark->flags & kMarkFavourite) == 0) continue;
    const auto* favourite = dynamic_cast<const AfavBlock*>(mark);
    if (favourite == nullptr || favourite->FavouriteKey() != markId) continue;
    Select(mark, CurrentScreenSwitcher());
    return true;
  }
  // Only linked marks were searched; the id now waits for AddMark to bring a mark with it.
  pendingMarkId_ = markId;
  return false;
}

bool MarkLayer::Overlaps(const AmsBlok* mark) const {
  ScreenRect box;
  mark->GetBox(box);
  // The selected mark is tested apart from the grid because it holds its place against marks that
  // come before it in the list too.
  if (selected_ != nullptr && selected_ != mark && selected_->level != 0 && (selected_->flags & kMarkShown) != 0 &&
      MarksOverlap(*mark, box, *selected_)) {
    return true;
  }
  // The list is ordered by level, so the marks before a mark of level 0 are
  // all of level 0, and a mark of another level comes after every one of
  // them; an unlinked mark has none before it.
  if (mark->level == 0 || !mark->IsLinked()) return false;
  // Outside a pass shown flags may change without the grid being told, so it is rebuilt for each
  // question.
  if (!placing_) ListShownMarks();
  // A pass asks about the marks in list order: the next one's first three
  // cache lines, which hold the box fields of every mark class, are fetched
  // while this one is answered (a long list lies all over memory).
  if (const AmsBlok* next = mark->NextMark()) {
    const char* bytes = reinterpret_cast<const char*>(next);
    __builtin_prefetch(bytes);
    __builtin_prefetch(bytes + 64);
    __builtin_prefetch(bytes + 128);
  }
  return grid_.Overlaps(*mark, box, mark->placementOrder);
}

void MarkLayer::ListShownMarks() const {
  auto listIfShown = [this](const AmsBlok* mark) {
    if (mark->level != 0 && (mark->flags & kMarkShown) != 0) grid_.Insert(mark, mark->placementOrder);
  };
  // The arrays are read in the order the marks were made, which memory
  // serves far faster than the list's hops; a linked mark that the layer
  // does not own sends the look to the list.
  grid_.Reset(placementArea_);
  uint32_t linked = 0;
  for (const MarkArray* marks : {&pointMarks_, &lineLabels_}) {
    for (uint32_t i = 0; i < marks->Count(); ++i) {
      const AmsBlok* mark = (*marks)[i];
      if (!mark->IsLinked()) continue;
      ++linked;
      listIfShown(mark);
    }
  }
  // Equal counts mean the arrays covered the whole list. With 40 linked marks found but 41 in the
  // list, the grid is reset and filled from the list, so no mark is entered twice.
  if (linked == ordered_.Count()) return;
  grid_.Reset(placementArea_);
  for (const AmsBlok* mark = Head(); mark != nullptr; mark = mark->NextMark()) listIfShown(mark);
}

void MarkLayer::BeginPlacement(const ScreenRect& area) {
  // The area is stored first because listing the marks resets the grid to it.
  placementArea_ = area;
  ListShownMarks();
  placing_ = true;
}

void MarkLayer::ShowPlaced(AmsBlok* mark) {
  mark->flags |= kMarkShown;
  // Outside a pass the flag is enough, since the next question lists the shown marks again.
  if (placing_ && mark->level != 0 && mark->IsLinked()) {
    grid_.Insert(mark, mark->placementOrder);
  }
}

}  // namespace ostrellib::ui
