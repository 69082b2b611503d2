// EditBox (widget type 14): the toolkit's single-line text field. It keeps
// its own text apart from the base's, measures every character once through
// the widgets' font service to know where each caret position lies, scrolls
// the text horizontally so that the caret stays visible, lets a pointer that
// moves over an active box place the caret, and draws the text with the
// selection between the caret and an anchor.
//
// Caret positions are pixel offsets from the text's origin: entry 0 is 0,
// entry i + 1 the sum of the widths of characters 0 to i. They assume that
// the painter advances by the font service's character widths (and by the
// width of "*" per character for a password).
//
// A base text marked localised is a localisation key kept by the base; the
// edited text is used otherwise.
//
// Thread model: the thread that drives the display engine.
#pragma once

#include <cstdint>
#include <memory>

#include "ostrellib/ui/WidgetBase.h"

namespace ostrellib::ui {

class EditBox : public WidgetBase {
public:
  static constexpr uint32_t kActive = 0x1;
  static constexpr uint32_t kRightAligned = 0x2;
  static constexpr uint32_t kPassword = 0x8;
  static constexpr uint32_t kCaretBlock = 16;  // caret entries are allocated in blocks of 16

  EditBox();
  ~EditBox() override;

  void ApplyTypeDefaults() override { flags |= 0x0CC1; }
  bool CopySettings(const WidgetBase& source) override;
  uint32_t GetByteSize() const override;
  bool PointerMove(int32_t px, int32_t py, int32_t previousX, int32_t previousY) override;
  int32_t CopyText(Astring& out) const override;
  void SetText(const char* newText, bool localised) override;
  void SetText(Astring newText, bool localised) override;
  const char* GetText() const override;
  Astring* GetTextHolder() const override;
  Astring* GetOrCreateTextHolder(bool create) override;
  void SetAlignment(uint8_t newAlignment) override;
  void SetFont(uint32_t newFont) override { editFont = newFont; }
  uint32_t GetFont() const override { return editFont; }
  void Draw(Painter& painter, const ScreenRect& area, const ScreenRect& clip) override;

  void SetEditText(const char* text);
  void SetEditText(const Astring& text);
  void ClearEditText();
  void ComputeCaretPositions();
  void ClampScroll();
  // The caret index for a pointer x relative to the text's origin; -1
  // without caret positions.
  int32_t CaretIndexAt(int32_t px) const;
  void SelectionRange(int32_t& x0, int32_t& x1) const;
  // A one-pixel column at the caret of an active box.
  void DrawCaret(Painter& painter, const ScreenRect& area, const ScreenRect& clip) const;
  Astring* EnsureEditText();

  // Characters in the edited text.
  int32_t TextLength() const { return editText_ ? editText_->Length() : 0; }
  // The pixel offset of a caret index (held inside the text).
  int32_t CaretX(int32_t index) const;
  const int32_t* CaretPositions() const { return caretPositions_.get(); }

  uint32_t caretCapacity = 0;
  int32_t caret = 0;
  int32_t anchor = 0;
  int32_t textLeft = 0;
  int32_t scrollOffset = 0;
  uint32_t editFlags = 0;
  uint32_t editFont = 0;

protected:
  uint32_t OwnSize() const override { return sizeof(*this); }

private:
  bool Localised() const { return (localisedMask & 0x0001) != 0; }
  // Fresh zeroed caret entries for `capacity` positions; false when they cannot be had.
  bool ResetCaretPositions(uint32_t capacity);
  void DrawRun(Painter& painter, int32_t x, int32_t top, int32_t from, int32_t count, uint32_t colour,
               const ScreenRect& clip);

  std::unique_ptr<Astring> editText_;
  std::unique_ptr<int32_t[]> caretPositions_;
};

} // namespace ostrellib::ui
