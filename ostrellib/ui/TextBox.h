// TextBox (widget type 4): a text laid out through the widgets' font service
// whenever the box is sized. A multi-line box keeps its text broken into
// lines for its width and scrolls them vertically; a single-line box draws
// its text as a string, or pre-renders it into an image when it is wider
// than the box (or when its alignment asks for that always).
//
// Each of the three drawing states (normal, pressed, disabled) has a font of
// its own and so its own measures; a state whose font is 0 is not laid out.
// The fill colour of the state's solid background is the text's colour: a
// text box paints no box.
//
// Thread model: the thread that drives the display engine.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ostrellib/ui/WidgetBase.h"

class Image;

namespace ostrellib::ui {

class TextBox : public WidgetBase {
public:
  static constexpr uint32_t kMultiLine = 0x1;
  static constexpr uint32_t kRawText = 0x2;
  static constexpr uint32_t kScrollable = 0x4;
  // Alignment: low nibble horizontal, high nibble vertical.
  static constexpr uint8_t kAlignRight = 2;
  static constexpr uint8_t kAlignCentre = 3;
  static constexpr uint8_t kAlwaysPrerender = 4;
  static constexpr uint8_t kAlignTop = 0x10;
  static constexpr uint8_t kAlignBottom = 0x20;

  TextBox();
  ~TextBox() override;

  void ApplyTypeDefaults() override { flags |= kShown; }
  bool CopySettings(const WidgetBase& source) override;
  uint32_t GetByteSize() const override;
  bool PointerMove(int32_t x, int32_t y, int32_t previousX, int32_t previousY) override;
  void SetSize(PackedSize size, bool forced) override;
  void SetPressedFont(uint32_t newFont) override;
  uint32_t GetPressedFont() const override { return pressedFont; }
  void SetDisabledFont(uint32_t newFont) override;
  uint32_t GetDisabledFont() const override { return disabledFont; }
  void Draw(Painter& painter, const ScreenRect& area, const ScreenRect& clip) override;
  void Update() override;
  bool StoreRecordField(RecordField field, uint32_t which, uint32_t a, uint32_t b) override;
  uint32_t GetTextOptions() const override { return textOptions; }

  // Replaces the stored text (null: empty); the buffer grows as needed.
  void SetStoredText(const char16_t* newText);
  // Lays the text out for the current size (runs after every SetSize).
  void LayoutText();
  // The drawing state: 2 disabled, 1 pressed, 0 normal (a state needs its font).
  int State() const;
  // The font of a state (0: the base's font).
  uint32_t StateFont(int state) const;
  // The stored text and its length in code units.
  const char16_t* StoredText() const { return text_.get(); }
  // The text pre-rendered for a state, or null.
  const Image* PrerenderedImage(int state) const { return prerendered_[state].get(); }

  uint8_t textOptions = 0;
  int32_t scrollOffset = 0;
  uint32_t pressedFont = 0;
  uint32_t disabledFont = 0;
  uint32_t textFlags = 64;
  uint32_t textLength = 0;
  uint32_t textCapacity = 0;
  int16_t textWidth[3] = {0, 0, 0};
  int16_t lineHeight[3] = {0, 0, 0};
  std::vector<int32_t> lineStarts[3];
  std::vector<int32_t> lineLengths[3];
  int16_t lineCount[3] = {0, 0, 0};
  int16_t lineCount2[3] = {0, 0, 0};

protected:
  uint32_t OwnSize() const override { return sizeof(*this); }

private:
  void ClearLayout();
  void LayoutState(int state, uint32_t stateFont);
  // The fill colour of a state's background (the text's colour).
  uint32_t StateColour(int state) const;

  std::unique_ptr<char16_t[]> text_;
  std::unique_ptr<Image> prerendered_[3];
};

} // namespace ostrellib::ui
