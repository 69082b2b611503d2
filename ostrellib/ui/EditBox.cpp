/*
 * Holds an editable line of text and turns between character indexes and pixels through a table of
 * running widths. Setting text puts the caret at its end, rebuilds the table and then fits the
 * scroll offset, in that order, because scrolling reads the table. Pointer moves look up an index
 * in the table and shift only the caret, so the stretch between it and the anchor becomes the
 * selection. Drawing adds the scroll offset to table positions to place the text, the selection
 * and the caret.
 */
#include "ostrellib/ui/EditBox.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>

#include "ostrellib/graphic/FontService.h"
#include "ostrellib/graphic/Painter.h"
#include "ostrellib/ui/WidgetFonts.h"

namespace ostrellib::ui {
namespace {

constexpr uint32_t kEditTextFlags = 64;

} // namespace

EditBox::EditBox() {
  type = kTypeEditBox;
  editText_ = std::make_unique<Astring>();
  ResetCaretPositions(kCaretBlock);
}

EditBox::~EditBox() = default;

// The capacity follows the allocation: when it fails the table is null and the capacity 0, and
// users of the table check for null first.
bool EditBox::ResetCaretPositions(uint32_t capacity) {
  caretPositions_.reset(new (std::nothrow) int32_t[capacity]());
  caretCapacity = caretPositions_ ? capacity : 0;
  return caretPositions_ != nullptr;
}

bool EditBox::CopySettings(const WidgetBase& source) {
  WidgetBase::CopySettings(source);
  // The font must be in place before measuring, and the positions before the scroll is fitted to
  // them.
  SetFont(source.GetFont());
  ComputeCaretPositions();
  ClampScroll();
  return true;
}

uint32_t EditBox::GetByteSize() const {
  uint64_t size = WidgetBase::GetByteSize();
  size += sizeof(Astring) + (editText_ ? editText_->Capacity() : 0);
  size += uint64_t{sizeof(int32_t)} * caretCapacity;
  // Summed in 64 bits and held at UINT32_MAX, so a huge size does not wrap to a small one.
  return size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
}

// ---- Text ----------------------------------------------------------------------------

void EditBox::SetText(const char* newText, bool localised) {
  if (localised) {
    WidgetBase::SetText(newText, true);
    return;
  }
  SetEditText(newText);
  propertyMask |= 0x20;
}

void EditBox::SetText(Astring newText, bool localised) { SetText(newText.c_str(), localised); }

const char* EditBox::GetText() const {
  if (Localised()) return WidgetBase::GetText();
  return editText_ && caretPositions_ ? editText_->c_str() : nullptr;
}

Astring* EditBox::GetTextHolder() const {
  if (Localised()) return WidgetBase::GetTextHolder();
  return caretPositions_ ? editText_.get() : nullptr;
}

Astring* EditBox::GetOrCreateTextHolder(bool create) {
  if (Localised()) return WidgetBase::GetOrCreateTextHolder(create);
  return create ? EnsureEditText() : editText_.get();
}

Astring* EditBox::EnsureEditText() {
  if (!editText_) editText_ = std::make_unique<Astring>();
  return editText_.get();
}

void EditBox::SetAlignment(uint8_t newAlignment) {
  WidgetBase::SetAlignment(newAlignment);
  // Mirrors bit 2 of the alignment into the edit flags, which the scrolling code reads.
  editFlags = (newAlignment & 2) != 0 ? (editFlags | kRightAligned) : (editFlags & ~kRightAligned);
}

void EditBox::SetEditText(const char* text) {
  if (!editText_ || !caretPositions_) return;
  if (text == nullptr || *text == 0) {
    ClearEditText();
    return;
  }
  *editText_ = text;
  // Equal caret and anchor mean no selection.
  caret = anchor = TextLength();
  // A text needs one entry more than its characters: 15 characters fit one block of 16, while 16
  // need 17 entries and get 32.
  ResetCaretPositions((static_cast<uint32_t>(TextLength()) / kCaretBlock + 1) * kCaretBlock);
  ComputeCaretPositions();
  ClampScroll();
  flags |= kNeedsRedraw;
}

void EditBox::SetEditText(const Astring& text) { SetEditText(text.c_str()); }

void EditBox::ClearEditText() {
  if (editText_) editText_->Clear();
  if (caretPositions_) ResetCaretPositions(kCaretBlock);
  caret = anchor = 0;
  scrollOffset = (editFlags & kRightAligned) != 0 ? width : 0;
  flags |= kNeedsRedraw;
}

int32_t EditBox::CopyText(Astring& out) const {
  const int32_t lo = std::min(caret, anchor);
  const int32_t count = std::abs(caret - anchor);
  out = "";
  if (count == 0 || !editText_ || lo < 0 || lo + count > TextLength()) return count;
  Astring text(*editText_);
  const char16_t* units = text.WStr();
  if (units == nullptr) return count;
  // The temporary string gives the slice the terminator that the conversion from a bare pointer
  // relies on.
  out = Astring(std::u16string(units + lo, static_cast<size_t>(count)).c_str());
  return out.Length();
}

// ---- Caret positions and scrolling ---------------------------------------------------

void EditBox::ComputeCaretPositions() {
  if (!caretPositions_) return;
  // Without a font service the table stays all zero, so every caret index lies at pixel 0.
  std::fill(caretPositions_.get(), caretPositions_.get() + caretCapacity, 0);
  graphic::FontService* fonts = CurrentFontService();
  if (fonts == nullptr || !editText_) return;
  const int32_t length = TextLength();
  // The text can have grown since the table was sized; a fresh table is zeroed, so entry 0 is
  // again the origin.
  if (static_cast<uint32_t>(length) + 1 > caretCapacity &&
      !ResetCaretPositions((static_cast<uint32_t>(length) / kCaretBlock + 1) * kCaretBlock)) {
    return;
  }
  for (int32_t i = 0; i < length; ++i) {
    const uint32_t code = (editFlags & kPassword) != 0 ? u'*' : static_cast<uint32_t>(editText_->GetAt(i));
    // Added in 64 bits and clamped, so a very wide text saturates instead of overflowing.
    const int64_t next = int64_t{caretPositions_[i]} + fonts->CharWidth(code, editFont, kEditTextFlags);
    caretPositions_[i + 1] = static_cast<int32_t>(std::clamp<int64_t>(next, INT32_MIN, INT32_MAX));
  }
}

int32_t EditBox::CaretX(int32_t index) const {
  if (!caretPositions_) return 0;
  // Bounded by the table as well as the text, since the text may be longer than the entries held.
  const int32_t last = std::min<int32_t>(TextLength(), static_cast<int32_t>(caretCapacity) - 1);
  return caretPositions_[std::clamp(index, 0, std::max(last, 0))];
}

int32_t EditBox::CaretIndexAt(int32_t px) const {
  if (!caretPositions_) return -1;
  // Takes the scroll back out, as table entries count from the start of the text and not from the
  // box.
  const int64_t at = int64_t{px} - scrollOffset;
  if (at < caretPositions_[0]) return 0;
  const int32_t length = std::min<int32_t>(TextLength(), static_cast<int32_t>(caretCapacity) - 1);
  for (int32_t i = 0; i < length; ++i) {
    const int32_t left = caretPositions_[i];
    const int32_t right = caretPositions_[i + 1];
    // The nearer edge wins: for a character from 10 to 20 the middle is 15, so 15 gives the index
    // before it and 16 the one after.
    if (left <= at && at <= right) return at > ((int64_t{left} + right) >> 1) ? i + 1 : i;
  }
  return length;
}

void EditBox::ClampScroll() {
  if (!editText_ || !caretPositions_) return;
  const int32_t boxWidth = width;
  const int64_t textWidth = CaretX(TextLength());
  const int64_t caretX = CaretX(caret);
  const bool right = (editFlags & kRightAligned) != 0;
  int64_t offset = scrollOffset;
  // A text narrower than the box does not scroll; it sits at the left edge, or ends one pixel
  // short of the right edge when right-aligned.
  if (textWidth < boxWidth) {
    offset = right ? boxWidth - textWidth - 1 : 0;
  } else {
    // In a box of 100 with a text of 150, a caret at 120 and offset 0 gives -21, which puts the
    // caret on pixel 99. Moving it to 10 then gives -10, which puts it on pixel 0.
    if (offset + caretX >= boxWidth) offset = boxWidth - caretX - 1;
    if (offset + caretX < 0) offset = -caretX;
    // Closes a gap after the text, as when characters were removed: offset -100 with a text of 150
    // becomes -51. The caret stays in view because it never lies beyond the text's end.
    if (offset + textWidth < boxWidth) offset = boxWidth - textWidth - 1;
  }
  scrollOffset = static_cast<int32_t>(std::clamp<int64_t>(offset, INT32_MIN, INT32_MAX));
}

void EditBox::SelectionRange(int32_t& x0, int32_t& x1) const {
  if (!caretPositions_) {
    x0 = x1 = 0;
    return;
  }
  // Ordered by index, so a selection made leftwards gives the same range; both ends are relative
  // to the box.
  x0 = CaretX(std::min(caret, anchor)) + scrollOffset;
  x1 = CaretX(std::max(caret, anchor)) + scrollOffset;
}

bool EditBox::PointerMove(int32_t px, int32_t, int32_t, int32_t) {
  if (!editText_ || !caretPositions_ || (editFlags & kActive) == 0) return false;
  // The table was checked above, so the index is never -1 here.
  const int32_t index = CaretIndexAt(px - textLeft);
  if (index != caret) {
    caret = index;
    ClampScroll();
    flags |= kNeedsRedraw;
  }
  return true;
}

// ---- Drawing ---------------------------------------------------------------------------

void EditBox::DrawRun(Painter& painter, int32_t x, int32_t top, int32_t from, int32_t count, uint32_t colour,
                      const ScreenRect& clip) {
  // The text is not checked for null here, so callers must do so and keep the run inside it.
  const char16_t* units = editText_->WStr();
  if (units == nullptr || count <= 0) return;
  painter.DrawString(x, top, units + from, count, editFont, kEditTextFlags, colour,
                     (editFlags & kPassword) != 0, false, clip);
}

void EditBox::Draw(Painter& painter, const ScreenRect& area, const ScreenRect& clip) {
  if (GetStateColor() != 0) WidgetBase::Draw(painter, area, clip);
  const uint32_t f = GetFont();
  if (f == 0 || !editText_) return;
  const int32_t top = area.top + ((area.bottom - area.top - painter.FontHeight(f)) >> 1);
  const int32_t length = TextLength();
  if (caret == anchor) {
    DrawRun(painter, area.left + scrollOffset, top, 0, length, painter.TextColor(f), clip);
    return;
  }
  // Caret and anchor are public fields and may lie outside the text, so the run is cut to it. With
  // caret 7, anchor 3 and length 10, the runs are 0 to 3, 3 to 7 and 7 to 10.
  const int32_t lo = std::clamp(std::min(caret, anchor), 0, length);
  const int32_t count = std::min(std::abs(caret - anchor), length - lo);
  int32_t x0 = 0;
  int32_t x1 = 0;
  SelectionRange(x0, x1);
  painter.FillRect(area.left + x0 + 1, area.top, area.left + x1, area.bottom, painter.SelectionColor(f), 0, 0, clip,
                   true, true, true, true);
  if (lo > 0) DrawRun(painter, area.left + scrollOffset, top, 0, lo, painter.TextColor(f), clip);
  DrawRun(painter, area.left + x0, top, lo, count, painter.SelectedTextColor(f), clip);
  if (lo + count < length) {
    DrawRun(painter, area.left + x1, top, lo + count, length - lo - count, painter.TextColor(f), clip);
  }
}

// Draw leaves the caret out, so it takes this separate call.
void EditBox::DrawCaret(Painter& painter, const ScreenRect& area, const ScreenRect& clip) const {
  if (!editText_ || !caretPositions_ || (editFlags & kActive) == 0) return;
  const int32_t x = CaretX(caret) + scrollOffset;
  if (x == -1) return;
  painter.FillRect(area.left + x, area.top, area.left + x + 1, area.bottom, painter.TextColor(editFont), 0, 0, clip,
                   true, true, true, true);
}

} // namespace ostrellib::ui
