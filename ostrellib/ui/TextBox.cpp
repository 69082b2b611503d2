/*
 * Prepares a text for each drawing state when the box is sized, and draws from what was prepared.
 * SetSize leads to LayoutText, which fetches and stores the text and calls LayoutState for each
 * state with a font; that either breaks lines or measures the text and perhaps renders an image.
 * Draw then picks one state and uses its results. The font setters only store their value, so new
 * measures wait for the next LayoutText.
 */
#include "ostrellib/ui/TextBox.h"

#include <algorithm>
#include <new>
#include <string>

#include "ostrellib/core/Translator.h"
#include "ostrellib/graphic/FontService.h"
#include "ostrellib/graphic/Image.h"
#include "ostrellib/graphic/Painter.h"
#include "ostrellib/ui/WidgetEnvironment.h"
#include "ostrellib/ui/WidgetUpdate.h"
#include "ostrellib/ui/WidgetFonts.h"

namespace ostrellib::ui {
namespace {

// The text the box shows: its holder's text, translated unless it is raw.
std::u16string SourceText(const WidgetBase& box, bool raw) {
  const Astring* holder = box.GetTextHolder();
  const char* text = holder != nullptr ? holder->c_str() : "";
  const Translator* translator = GetTranslator();
  if (!raw && translator != nullptr && translator->IsLoaded()) text = TranslateText(translator, text);
  Astring converted(text);
  const char16_t* units = converted.WStr();
  // The units are copied into the result here because they come from the local string, which ends
  // with this function.
  return units != nullptr ? std::u16string(units) : std::u16string();
}

} // namespace

TextBox::TextBox() { type = kTypeTextBox; }

TextBox::~TextBox() = default;

bool TextBox::CopySettings(const WidgetBase& source) {
  WidgetBase::CopySettings(source);
  SetFont(source.GetFont());
  SetPressedFont(source.GetPressedFont());
  SetDisabledFont(source.GetDisabledFont());
  const uint32_t options = source.GetTextOptions();
  // Only these two bits are taken from the source; the box's own kScrollable bit stays as it was.
  textOptions = static_cast<uint8_t>((textOptions & ~(kMultiLine | kRawText)) | (options & (kMultiLine | kRawText)));
  propertyMask |= 0x400000 | 0x1000000;
  return true;
}

uint32_t TextBox::GetByteSize() const {
  uint64_t size = WidgetBase::GetByteSize();
  // Counts the text in use with its terminator, not the buffer's capacity: 10 units give 22 bytes.
  if (text_) size += 2 * (uint64_t{textLength} + 1);
  for (int s = 0; s < 3; ++s) {
    // Each counted line adds 8 bytes, so 3 lines of which 2 end at a line feed add 40. The sum is
    // kept in 64 bits and capped on return.
    size += (static_cast<uint64_t>(std::max<int16_t>(lineCount[s], 0)) +
             static_cast<uint64_t>(std::max<int16_t>(lineCount2[s], 0))) * 2 * sizeof(uint32_t);
  }
  return size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
}

bool TextBox::StoreRecordField(RecordField field, uint32_t, uint32_t a, uint32_t) {
  const uint8_t bit = field == RecordField::kTextMultiLine ? kMultiLine : field == RecordField::kTextRaw ? kRawText : 0;
  // Other fields map to bit 0 and are reported as not stored.
  if (bit == 0) return false;
  textOptions = static_cast<uint8_t>(a != 0 ? (textOptions | bit) : (textOptions & ~bit));
  return true;
}

void TextBox::SetPressedFont(uint32_t newFont) {
  pressedFont = newFont;
  propertyMask |= 0x1000;
}

void TextBox::SetDisabledFont(uint32_t newFont) {
  disabledFont = newFont;
  propertyMask |= 0x800000;
}

int TextBox::State() const {
  // Disabled goes before pressed, but a state without a font is passed over, so a disabled box
  // with no disabled font can still come out as pressed or normal.
  if (disabledFont != 0 && (flags & kDisabled) != 0) return 2;
  if (pressedFont != 0 && (flags & kPressed) != 0) return 1;
  return 0;
}

uint32_t TextBox::StateFont(int state) const {
  return state == 2 ? disabledFont : state == 1 ? pressedFont : GetFont();
}

uint32_t TextBox::StateColour(int state) const {
  return state == 2 ? GetDisabledColor() : state == 1 ? GetPressedColor() : GetColor();
}

void TextBox::SetStoredText(const char16_t* newText) {
  if (newText == nullptr) {
    if (text_) text_[0] = 0;
    textLength = 0;
    return;
  }
  const uint32_t length = static_cast<uint32_t>(std::char_traits<char16_t>::length(newText));
  // The capacity includes the terminator. The old buffer is replaced only once the new one exists,
  // so a failed allocation keeps the former text and length.
  if (textCapacity < length + 1) {
    std::unique_ptr<char16_t[]> grown(new (std::nothrow) char16_t[length + 1]);
    if (!grown) return;
    text_ = std::move(grown);
    textCapacity = length + 1;
  }
  std::copy(newText, newText + length + 1, text_.get());
  textLength = length;
}

void TextBox::SetSize(PackedSize size, bool forced) {
  // The base goes first because the layout measures against the box's width.
  WidgetBase::SetSize(size, forced);
  LayoutText();
}

void TextBox::ClearLayout() {
  for (int s = 0; s < 3; ++s) {
    prerendered_[s].reset();
    textWidth[s] = lineHeight[s] = lineCount[s] = lineCount2[s] = 0;
    lineStarts[s].clear();
    lineStarts[s].shrink_to_fit();
    lineLengths[s].clear();
    lineLengths[s].shrink_to_fit();
  }
}

void TextBox::LayoutText() {
  // Without a font service the previous text and layout stay untouched.
  if (CurrentFontService() == nullptr) return;
  std::u16string source = SourceText(*this, (textOptions & kRawText) != 0);
  if ((textOptions & kMultiLine) != 0) {
    scrollOffset = 0;
    // Multi-line text is made to end in a line feed, so its source is not empty below even when
    // the holder's text is.
    if (source.empty() || source.back() != u'\n') source.push_back(u'\n');
  }
  // Equal text spares the copy only; the layout below still runs, since the width or a font may
  // have changed.
  const bool same = text_ && textLength == source.size() && std::equal(source.begin(), source.end(), text_.get());
  if (!same) SetStoredText(source.c_str());
  if (source.empty() || textLength == 0) {
    ClearLayout();
    SetStoredText(nullptr);
    return;
  }
  for (int s = 0; s < 3; ++s) {
    const uint32_t stateFont = StateFont(s);
    if (stateFont != 0) LayoutState(s, stateFont);
  }
}

void TextBox::LayoutState(int state, uint32_t stateFont) {
  graphic::FontService& fonts = *CurrentFontService();
  const auto length = static_cast<int32_t>(textLength);
  if ((textOptions & kMultiLine) != 0) {
    graphic::TextLines lines;
    // The old lines are emptied before breaking, so a failure leaves a count of 0 and Draw shows
    // nothing for this state.
    lineStarts[state].clear();
    lineLengths[state].clear();
    lineCount[state] = lineCount2[state] = 0;
    if (fonts.BreakLines(text_.get(), length, stateFont, textFlags, width, lines)) {
      lineStarts[state] = lines.starts;
      lineLengths[state] = lines.lengths;
      const int32_t count = std::min<int32_t>(lines.Count(), INT16_MAX);
      int32_t atLineFeed = 0;
      for (int32_t i = 0; i < count; ++i) {
        const int64_t end = int64_t{lines.starts[i]} + lines.lengths[i];
        // Tells lines ended by a line feed from wrapped ones. In "ab cd\n", a line starting at 3
        // with length 2 ends at 5, on the line feed, and is counted; one ending at 2, on the
        // space, is not.
        if (end < length && text_[end] == u'\n') ++atLineFeed;
      }
      lineCount[state] = static_cast<int16_t>(count);
      lineCount2[state] = static_cast<int16_t>(atLineFeed);
    }
    lineHeight[state] = static_cast<int16_t>(fonts.LineHeight(stateFont));
    return;
  }
  const bool bold = (flags & kBoldText) != 0;
  textWidth[state] = static_cast<int16_t>(fonts.TextWidth(text_.get(), length, stateFont, textFlags, bold));
  // Text exactly as wide as the box still fits. Dropping the image matters, because Draw prefers
  // an existing image over the string.
  if (textWidth[state] <= width && (alignment & 0x0F) != kAlwaysPrerender) {
    prerendered_[state].reset();
    return;
  }
  if (!prerendered_[state]) prerendered_[state].reset(new (std::nothrow) Image());
  if (!prerendered_[state]) return;
  // The state's colour is passed into the rendering, so a later colour change shows only after
  // another layout. A failed rendering drops the image and Draw falls back to the string.
  if (!fonts.RenderText(text_.get(), length, stateFont, textFlags, StateColour(state), bold, *prerendered_[state])) {
    prerendered_[state].reset();
  }
}

void TextBox::Draw(Painter& painter, const ScreenRect& area, const ScreenRect& clip) {
  const int s = State();
  const uint32_t stateFont = StateFont(s);
  if ((textOptions & kMultiLine) != 0) {
    if (lineCount[s] == 0 || !text_) return;
    graphic::WrappedText lines;
    lines.x = area.left;
    // The offset is 0 or negative after a drag, so it moves the lines up.
    lines.y = area.top + scrollOffset;
    lines.text = text_.get();
    lines.lineStarts = lineStarts[s].data();
    lines.lineLengths = lineLengths[s].data();
    // The count and the vectors are separate public fields; taking the smaller keeps the painter
    // inside the line starts.
    lines.lineCount = std::min<int32_t>(lineCount[s], static_cast<int32_t>(lineStarts[s].size()));
    lines.font = stateFont;
    lines.alignment = alignment;
    lines.width = area.right - area.left;
    lines.height = area.bottom - area.top;
    lines.clip = clip;
    painter.DrawWrappedText(lines);
    return;
  }
  if (prerendered_[s]) {
    painter.DrawBitmap(area.left, area.top, prerendered_[s].get(), clip);
    return;
  }
  if (stateFont == 0 || !text_ || textLength == 0) return;
  const uint8_t horizontal = alignment & 0x0F;
  const uint8_t verticalAlign = alignment & 0xF0;
  int32_t dx = 0;
  if (horizontal == kAlignCentre) {
    // In a box 100 wide, text 60 wide starts at 20 when centred and at 40 when aligned right;
    // other horizontal values start at 0.
    dx = (width - textWidth[s]) / 2;
  } else if (horizontal == kAlignRight) {
    dx = width - textWidth[s];
  }
  // This is the offset for bottom alignment, from which the others follow: height 40, metric 3 and
  // font height 20 give 14 at the bottom, 7 in the middle and 0 at the top.
  int32_t dy = height - 2 * painter.FontMetric(stateFont) - painter.FontHeight(stateFont);
  if (verticalAlign == kAlignTop) {
    dy = 0;
  } else if (verticalAlign != kAlignBottom) {
    dy /= 2;
  }
  painter.DrawString(area.left + dx, area.top + dy, text_.get(), static_cast<int32_t>(textLength), stateFont,
                     textFlags, StateColour(s), (flags & kBoldText) != 0, true, clip);
}

bool TextBox::PointerMove(int32_t, int32_t y, int32_t, int32_t previousY) {
  // A box that does not scroll still returns true.
  if ((textOptions & kScrollable) == 0) return true;
  int64_t offset = int64_t{scrollOffset} + y - previousY;
  if (offset >= 1) {
    offset = 0;
  } else {
    const int s = State();
    const int64_t total = int64_t{lineCount[s]} * lineHeight[s];
    // The lowest offset brings the last line to the bottom edge: 10 lines of 20 in a box 80 high
    // give -120, so a drag of -30 from -110 stops at -120. Text shorter than the box stays at 0.
    const int64_t lowest = total >= height ? -(total - height) : 0;
    offset = std::max(offset, lowest);
  }
  scrollOffset = static_cast<int32_t>(std::max<int64_t>(offset, INT32_MIN));
  flags |= kNeedsRedraw;
  return true;
}

void TextBox::Update() { RunPeriodicActions(*this); }

} // namespace ostrellib::ui
