/*
 * Scrolls a strip of rows by one number: scrollOffset is 0 at the start and goes negative as the
 * strip moves on, so row r begins at itemSize * r + scrollOffset in the view. Layout gives the
 * template and its copies one size, and Place then fills the pool. Update prepares the pool if
 * needed, eases the offset by a fling or by settling, and binds rows last, so that the items match
 * the offset just reached. PointerDown fixes the page limits a later fling obeys, so it must come
 * before the release.
 */
#include "ostrellib/ui/ListBox.h"

#include <algorithm>
#include <cmath>

#include "ostrellib/ui/ControlSet.h"
#include "ostrellib/ui/WidgetLayout.h"

namespace ostrellib::ui {

namespace {

constexpr uint32_t kListPlacedBit = 0x2000;
constexpr int32_t kListBits0To28 = 0x1FFFFFFF;
constexpr int32_t kListBits0To27 = 0x0FFFFFFF;

} // namespace

ListBox::ListBox() : rows_(std::make_unique<TextTable>()) {}

ListBox::~ListBox() = default;

// Takes over only the direction, and only from a list box with the same item template; for any
// other source nothing changes and the result is false.
bool ListBox::CopySettings(const WidgetBase& source) {
  const auto* other = dynamic_cast<const ListBox*>(&source);
  if (other == nullptr || other->itemTemplateId != itemTemplateId) return false;
  vertical = other->vertical;
  propertyMask |= 0x200000;
  return true;
}

bool ListBox::StoreRecordField(RecordField field, uint32_t which, uint32_t a, uint32_t b) {
  if (field != RecordField::kListItemTemplate) return WidgetBase::StoreRecordField(field, which, a, b);
  itemTemplateId = a;
  return true;
}

void ListBox::GetScrollOffset(int32_t* dx, int32_t* dy) const {
  if (dx != nullptr) *dx = vertical != 0 ? 0 : scrollOffset;
  if (dy != nullptr) *dy = vertical != 0 ? scrollOffset : 0;
}

WidgetBase* ListBox::ItemTemplate() const {
  WidgetLookup* lookup = CurrentWidgetLookup();
  return lookup != nullptr && itemTemplateId != 0 ? lookup->Find(itemTemplateId) : nullptr;
}

int32_t ListBox::OuterAlong(const WidgetBase& widget) const {
  const PackedSize outer = widget.OuterSize();
  return Along(SizeWidth(outer), SizeHeight(outer));
}

// ---- Pointer -------------------------------------------------------------------------

void ListBox::PointerDown(int32_t, int32_t) {
  // With no page yet (nothing prepared) the page is 0: every use of it is
  // multiplied by the page size.
  dragPage = pageSize > 0 ? static_cast<int32_t>(std::ceil(static_cast<float>(-scrollOffset) / pageSize)) : 0;
  // The limits lie one page either side of dragPage: with pages of 300 and an offset of -450,
  // dragPage is 2, pageLow -900 and pageHigh -300.
  pageLow = -(dragPage + 1) * pageSize;
  pageHigh = -(dragPage - 1) * pageSize;
  if ((listFlags & kPrepared) != 0) {
    // While this bit is set, FlingStep and Settle return at once, so the strip does not ease away
    // under the pointer.
    listFlags |= kDragging;
    velocity = 0;
  }
}

bool ListBox::PointerMove(int32_t x, int32_t y, int32_t previousX, int32_t previousY) {
  if ((listFlags & kScrollable) != 0 && (listFlags & kPrepared) != 0) {
    const int32_t step = vertical != 0 ? y - previousY : x - previousX;
    // minScroll is positive for an empty list (a page less a length of 0), and std::clamp needs
    // its low bound no higher than its high one, hence the min with 0.
    scrollOffset = static_cast<int32_t>(std::clamp<int64_t>(int64_t{scrollOffset} + step, std::min(minScroll, 0), 0));
    // Only the latest move counts, so a pointer that slows down before its release flings little
    // or not at all.
    velocity = step;
    UpdateKnob();
    flags |= kNeedsRedraw;
  }
  return true;
}

void ListBox::PointerUp(int32_t, int32_t) {
  if ((listFlags & kPrepared) == 0) return;
  listFlags &= ~kDragging;
  // A last move under one hundredth of the view is no fling: in a view of 600, a step of 5 is
  // dropped and one of 6 is kept. Settle then takes over.
  if (std::abs(static_cast<int64_t>(velocity)) * 100 < int64_t{viewLength}) velocity = 0;
  FlingStep();
}

// ---- Layout --------------------------------------------------------------------------

void ListBox::Measure(PackedSize* out, float scaleX, float scaleY) {
  LayoutVisit visit(LayoutVisit::kMeasure, this);
  if (!BeginMeasure(visit.First(), out, scaleX, scaleY)) return;
  // The items are measured for their own sake; the template gives the content.
  for (uint32_t i = 0; i < childCount; ++i) {
    if (WidgetBase* child = ResolveLaidOut(ChildIds()[i])) child->Measure(nullptr, scaleX, scaleY);
  }
  if (WidgetBase* templ = ResolveLaidOut(itemTemplateId)) {
    PackedSize size = 0;
    templ->Measure(&size, scaleX, scaleY);
    contentWidth = SizeWidth(size);
    contentHeight = SizeHeight(size);
  }
  if (stretch == 0) {
    const PackedSize scaled = ScaleSize(PackSize(sizeSpecWidth, sizeSpecHeight), scaleX, scaleY);
    measuredWidth = SizeWidth(scaled);
    measuredHeight = SizeHeight(scaled);
  } else {
    measuredWidth = contentWidth;
    measuredHeight = contentHeight;
  }
  EndMeasure(out);
}

void ListBox::Arrange() {
  LayoutVisit visit(LayoutVisit::kArrange, this);
  if (!visit.First()) return;
  viewLength = Along(width, height);
  WidgetBase* templ = itemTemplateId != 0 ? ItemTemplate() : nullptr;
  if (templ == nullptr) return;
  if ((templ->flags & kShown) != 0 && (templ->flags & kHidden) == 0) {
    int32_t w = templ->measuredWidth, h = templ->measuredHeight;
    // Across the strip an item takes the list's whole extent; along it, the template's measured
    // length stays unless it stretches and may change size.
    const bool stretchAlong = templ->stretch != 0 && templ->keepSize == 0;
    if (vertical != 0) {
      w = width;
      if (stretchAlong) h = height;
    } else {
      h = height;
      if (stretchAlong) w = width;
    }
    const PackedSize size = PackSize(w, h);
    templ->SetSize(size, true);
    itemSize = OuterAlong(*templ);
    for (uint32_t i = 0; i < childCount; ++i) {
      if (WidgetBase* child = ResolveLaidOut(ChildIds()[i])) child->SetSize(size, true);
    }
  }
  // A page holds whole items only: a view of 320 with items of 100 gives 300. A view shorter than
  // one item gives 0, which the users of pageSize must allow for.
  pageSize = itemSize > 0 ? viewLength - viewLength % itemSize : 0;
}

void ListBox::Place(float scaleX, float scaleY) {
  WidgetBase* templ = ItemTemplate();
  if (templ == nullptr) return;
  LayoutVisit visit(LayoutVisit::kPlace, this);
  if (!visit.First()) return;
  if ((templ->flags & kShown) != 0 && (templ->flags & kHidden) == 0) {
    templ->x = templ->marginLeft;
    templ->y = templ->marginTop;
    templ->propertyMask |= kListPlacedBit;
    templ->Place(scaleX, scaleY);
  }
  for (uint32_t i = 0; i < childCount; ++i) {
    if (WidgetBase* child = ResolveLaidOut(ChildIds()[i])) child->Place(scaleX, scaleY);
  }
  // Forced, because the sizes may have changed since the pool was last prepared.
  PrepareItems(true);
}

// ---- Items ---------------------------------------------------------------------------

bool ListBox::PrepareItems(bool force) {
  ActrlSez* set = CurrentControlSet();
  if (set == nullptr) return false;
  if ((listFlags & kPrepared) != 0 && !force) return true;
  WidgetBase* templ = set->Find(itemTemplateId);
  if (templ == nullptr) return false;
  const PackedSize outer = templ->OuterSize();
  itemSize = Along(SizeWidth(outer), SizeHeight(outer));
  const int32_t crossItem = vertical != 0 ? templ->width : templ->height;
  viewLength = Along(width, height);
  const int32_t crossView = vertical != 0 ? width : height;
  if (itemSize <= 0 || crossItem <= 0 || viewLength <= 0 || crossView <= 0) return false;
  pageSize = viewLength - viewLength % itemSize;
  // A list with text of its own has its rows replaced on every run that gets here; without text,
  // the rows already in the table stay.
  if (const Astring* text = GetTextHolder(); text != nullptr && !text->IsEmpty()) {
    rows_->Clear();
    rows_->Parse(*text);
  }
  // The two extra items cover rows cut at both ends: a view of 320 with items of 100 at offset -90
  // shows rows starting at -90, 10, 110, 210 and 310, five in all. The pool grows to this number
  // but is not cut back here.
  const uint32_t needed = static_cast<uint32_t>(viewLength / itemSize + 2);
  while (childCount < needed) {
    const uint32_t copyId = set->DuplicateSubtree(itemTemplateId, id);
    WidgetBase* copy = set->Find(copyId);
    if (copy == nullptr) return false;
    AddChild(copyId);
    const int32_t room = crossView - crossItem;
    if (vertical != 0) {
      // With 40 pixels of room, 2 gives 40, 3 gives 20 and other values 0. The horizontal case
      // below differs in its default, which is the middle.
      const uint8_t h = alignment & 0x0F;
      copy->x = h == 2 ? room : h == 3 ? room / 2 : 0;
      copy->ApplyMargins(true, false);
      copy->x &= kListBits0To28;
    } else {
      const uint8_t v = alignment & 0xF0;
      copy->y = v == 0x20 ? room : v == 0x10 ? 0 : room / 2;
      copy->ApplyMargins(false, true);
      copy->y &= kListBits0To28;
    }
    copy->propertyMask |= kListPlacedBit;
  }
  listFlags |= kPrepared;
  return true;
}

// Needs a current control set, which MaterialiseItems checks before it binds anything.
void ListBox::BindRow(uint32_t itemId, int32_t row) {
  ActrlSez* set = CurrentControlSet();
  WidgetBase* item = set->Find(itemId);
  if (item == nullptr) return;
  set->CopyState(itemTemplateId, itemId, rows_->Row(row));
  // The place is within the strip, not the view: row 7 of size 100 lies at 700 whatever the
  // offset, so scrolling does not require bound items to be moved.
  const int32_t along = static_cast<int32_t>((int64_t{itemSize} * row) & kListBits0To27);
  if (vertical != 0) {
    item->y = along;
    item->propertyMask |= kListPlacedBit;
    item->ApplyMargins(false, true);
  } else {
    item->x = along;
    item->propertyMask |= kListPlacedBit;
    item->ApplyMargins(true, false);
  }
}

bool ListBox::MaterialiseItems() {
  if (CurrentControlSet() == nullptr || itemSize < 1) return false;
  const int32_t rowCount = rows_->Count();
  const int64_t wanted = int64_t{rowCount} * itemSize;
  if (contentLength != wanted) {
    // Must follow any change of row count or item size, since minScroll and the knob's travel
    // derive from the length.
    SetContentLength(static_cast<int32_t>(std::min<int64_t>(wanted, INT32_MAX)));
    UpdateKnob();
  }
  if (rowCount == 0) {
    if (contentLength <= 0) return false;
    scrollOffset = contentLength = velocity = 0;
    firstItem = lastItem = -1;
    windowStart = windowCount = 0;
    rows_->Clear();
    UpdateKnob();
    flags |= kNeedsRedraw;
    return true;
  }
  auto top = [&](int32_t row) { return int64_t{itemSize} * row + scrollOffset; };
  if (firstItem >= 0 && lastItem >= 0) {
    // A row leaves once the next one starts at or before the view's edge: at offset -250 with
    // items of 100, rows 0 and 1 go and row 2 stays. Rows are dropped before others are added
    // because the pool is sized for the visible ones.
    while (firstItem <= lastItem && top(firstItem + 1) <= 0) {
      WindowPopFront();
      ++firstItem;
    }
    while (lastItem >= firstItem && top(lastItem) >= viewLength) {
      if (windowCount > 0 && --windowCount == 0) windowStart = 0;
      --lastItem;
    }
    // Nothing of the old window is left after a long jump, so the rows are found afresh from the
    // offset below.
    if (lastItem < firstItem) firstItem = lastItem = -1;
  }
  if (firstItem >= 0 && lastItem >= 0) {
    while (firstItem > 0 && top(firstItem) > 0) {
      --firstItem;
      const uint32_t item = WindowPushFront();
      if (item != 0) BindRow(item, firstItem);
    }
    while (lastItem < rowCount - 1 && top(lastItem + 1) < viewLength) {
      ++lastItem;
      const uint32_t item = WindowPushBack();
      if (item != 0) BindRow(item, lastItem);
    }
    return true;
  }
  windowStart = windowCount = 0;
  if (scrollOffset < viewLength && scrollOffset > -contentLength) {
    // Division truncates toward zero: offset -250 with items of 100 starts at row 2, whose top is
    // -50. Offset 150 starts at row -1, and the loop passes over it without taking an item.
    const int32_t start = -(scrollOffset / itemSize);
    int32_t row = start;
    for (; top(row) < viewLength; ++row) {
      if (row >= 0 && row < rowCount) {
        const uint32_t item = WindowPushBack();
        if (item != 0) BindRow(item, row);
      }
    }
    firstItem = std::max(start, 0);
    lastItem = std::min(row, rowCount) - 1;
    return true;
  }
  firstItem = lastItem = -1;
  return true;
}

// ---- Motion ------------------------------------------------------------------------------

void ListBox::FinalStep(int32_t& value, int32_t delta) {
  // Halving a delta of 1 would give 0 and the value would stop short, so the last pixel is taken
  // whole.
  if (delta > 1 || delta < -1) {
    value -= delta / 2;
  } else {
    value -= delta;
  }
}

// Uses pageSize as it stands, so the page must be known first. A length of 700 with pages of 300
// leaves a last page of 100 and minScroll -600; a length of 600 has a full last page and minScroll
// -300.
void ListBox::SetContentLength(int32_t length) {
  contentLength = length;
  lastPageLength = pageSize != 0 ? length % pageSize : 0;
  if (lastPageLength == 0) lastPageLength = pageSize;
  minScroll = lastPageLength - length;
}

void ListBox::Update() {
  if ((listFlags & kPrepared) == 0) PrepareItems(false);
  if ((listFlags & kScrollable) != 0) {
    if ((listFlags & kPrepared) != 0 && velocity != 0) {
      FlingStep();
      MaterialiseItems();
      return;
    }
    Settle();
  }
  MaterialiseItems();
}

void ListBox::Settle() {
  if ((listFlags & kPrepared) == 0 || (listFlags & kDragging) != 0) return;
  if (contentLength <= viewLength) {
    if (scrollOffset != 0) {
      // Integer division brings the offset to exactly 0, as 1 / 2 is 0.
      scrollOffset /= 2;
      UpdateKnob();
      flags |= kNeedsRedraw;
    }
    return;
  }
  if (scrollOffset > 0 || scrollOffset < minScroll) {
    int32_t step = scrollOffset > 0 ? scrollOffset : scrollOffset - minScroll;
    if (step != 1 && step != -1) step /= 2;
    scrollOffset -= step;
    UpdateKnob();
    flags |= kNeedsRedraw;
    return;
  }
  if (pageSize < 1 || scrollOffset % pageSize == 0) return;
  // With pages of 300, offset -400 is 100 past a boundary and eases back by 33 to -367, while -500
  // is nearer the next one and moves to -533. Exactly half a page goes back.
  const int32_t r = (-scrollOffset) % pageSize;
  const int32_t delta = r > (pageSize >> 1) ? pageSize - r : -r;
  // A third of 1 or 2 truncates to 0, so the last two pixels need FinalStep.
  if (delta > -3 && delta < 3) {
    FinalStep(scrollOffset, delta);
  } else {
    scrollOffset -= delta / 3;
  }
  UpdateKnob();
  flags |= kNeedsRedraw;
}

void ListBox::FlingStep() {
  if ((listFlags & kPrepared) == 0 || (listFlags & kDragging) != 0 || (listFlags & kScrollable) == 0 || velocity == 0) {
    return;
  }
  if (contentLength <= viewLength) {
    velocity = 0;
    scrollOffset = 0;
  } else {
    // A negative velocity heads for the following page. From offset -450 with dragPage 2 and pages
    // of 300, the target is 3, 450 remain and this step goes to -600.
    const int32_t target = velocity < 0 ? dragPage + 1 : dragPage - 1;
    const int32_t remaining = static_cast<int32_t>(int64_t{target} * pageSize + scrollOffset);
    if (remaining > -3 && remaining < 3) {
      FinalStep(scrollOffset, remaining);
    } else {
      scrollOffset -= remaining / 3;
    }
    // Computed before the move, so the velocity is cleared on the call after the target is
    // reached.
    if (remaining == 0) velocity = 0;
    if (scrollOffset > 0) {
      scrollOffset = 0;
      velocity = 0;
    } else if (scrollOffset < minScroll) {
      scrollOffset = minScroll;
      velocity = 0;
    } else if (scrollOffset < pageLow) {
      scrollOffset = pageLow;
      velocity = 0;
    } else if (scrollOffset > pageHigh) {
      scrollOffset = pageHigh;
      velocity = 0;
    }
  }
  UpdateKnob();
  flags |= kNeedsRedraw;
}

// Picks the same boundary as Settle but goes there in one step: with pages of 300, -400 becomes
// -300 and -500 becomes -600.
void ListBox::SnapToPage() {
  if ((listFlags & kPrepared) == 0) return;
  if (contentLength <= viewLength) {
    if (scrollOffset != 0) flags |= kNeedsRedraw;
    scrollOffset = 0;
  } else if (scrollOffset > 0) {
    scrollOffset = 0;
    dragPage = 0;
    flags |= kNeedsRedraw;
  } else if (scrollOffset < minScroll) {
    scrollOffset = minScroll;
    flags |= kNeedsRedraw;
  } else if (pageSize > 0 && scrollOffset % pageSize != 0) {
    const int32_t r = (-scrollOffset) % pageSize;
    scrollOffset = r > (pageSize >> 1) ? scrollOffset - (pageSize - r) : scrollOffset + r;
    flags |= kNeedsRedraw;
  }
  UpdateKnob();
}

void ListBox::ResetList(bool dropItems, bool clearRows) {
  ActrlSez* set = CurrentControlSet();
  if (set == nullptr) return;
  contentLength = scrollOffset = velocity = 0;
  firstItem = lastItem = -1;
  if (!dropItems) {
    // The items stay in the pool; the next MaterialiseItems binds them anew from row 0.
    windowStart = windowCount = 0;
  } else {
    itemSize = 0;
    // The ids are copied so that the loop does not depend on the child array while the subtrees
    // are deleted.
    const std::vector<uint32_t> items(ChildIds(), ChildIds() + childCount);
    for (uint32_t item : items) set->DeleteSubtree(item);
    ClearChildren();
    // Makes the next Update build a new pool; with itemSize 0, MaterialiseItems does nothing until
    // then.
    listFlags &= ~kPrepared;
  }
  if (clearRows) rows_->Clear();
  UpdateKnob();
  flags |= kNeedsRedraw;
}

void ListBox::UpdateKnob() {
  // Resolved on every use: the set may have dropped or replaced the knob.
  WidgetLookup* lookup = CurrentWidgetLookup();
  knob = lookup != nullptr && companionId1 != 0 ? lookup->Find(companionId1) : nullptr;
  if (knob == nullptr) return;
  const int32_t knobLength = Along(knob->width, knob->height);
  if (knobLength >= viewLength) return;
  int64_t position;
  if (contentLength > viewLength && scrollOffset < minScroll) {
    position = int64_t{viewLength} - scrollOffset - knobLength;
  } else if (contentLength > viewLength && scrollOffset > 0) {
    position = -int64_t{scrollOffset};
  } else if (contentLength > viewLength) {
    const int64_t span = int64_t{contentLength} - lastPageLength;
    // The scroll offset is subtracted to hold the knob still against the moving strip. With a view
    // and page of 300, a knob of 60, a length of 900 and offset -300, the first term is 120 and
    // the stored place 420, which appears at 120, half of its 240 travel. The branches for an
    // offset beyond either end pin it to that end.
    position = (span != 0 ? (int64_t{knobLength} - viewLength) * scrollOffset / span : 0) - scrollOffset;
  } else {
    position = -int64_t{scrollOffset};
  }
  const int32_t masked = static_cast<int32_t>(position & kListBits0To28);
  int32_t& along = vertical != 0 ? knob->y : knob->x;
  // Compared after masking, since a negative place is stored as its low 29 bits; comparing the raw
  // value would redraw the knob every time.
  if (masked != along) {
    along = masked;
    knob->propertyMask |= kListPlacedBit;
    knob->flags |= kNeedsRedraw;
  }
}

} // namespace ostrellib::ui
