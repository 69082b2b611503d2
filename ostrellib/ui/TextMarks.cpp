/*
 * Measures and draws the map marks that consist of text. Measure takes a font from the map style,
 * or for a shield from its own style, has the painter work out the text's size and then sets the
 * centre anchor; Draw relies on the stored size, offset or layout, so a mark has to be measured
 * before it is drawn. When the painter fails on a shield or a laid-out name, the old size and
 * anchor stay in place.
 */
#include "ostrellib/ui/TextMarks.h"

#include <algorithm>

#include "ostrellib/ui/AesBlok.h"
#include "ostrellib/ui/MapStyle.h"
#include "ostrellib/ui/ShieldStyle.h"

namespace ostrellib::ui {
namespace {
// Shields measure their text with the sign flag; laid-out names draw in mode 3.
constexpr uint32_t kShieldFlag = 1;
constexpr uint32_t kLayoutMode = 3;
}  // namespace

// ---- Shields -------------------------------------------------------------------------

void AshieldBlok::BoxSize(int32_t& width, int32_t& height) const {
  // Without a style, padding and minimum width count as 0 and the box is just the text's size.
  const int32_t padding = style_ != nullptr ? int32_t(style_->padding) : 0;
  const int32_t minWidth = style_ != nullptr ? int32_t(style_->minWidth) : 0;
  // The minimum applies to the text before the padding is added: a text 30 wide with a minimum of
  // 40 and a padding of 2 gives 40 + 8 = 48. Four paddings per axis leave two on each side.
  width = std::max<int32_t>(minWidth, textWidth) + 4 * padding;
  height = textHeight + 4 * padding;
}

void AshieldBlok::Measure(ostrellib::graphic::Painter* painter, const MapStyle&, uint32_t context) {
  if (style_ == nullptr || painter == nullptr) return;
  uint16_t width = 0;
  uint16_t height = 0;
  uint16_t offset = 0;
  // The results go into locals first, so a failed measurement can't leave a half-updated size in
  // the mark.
  if (!painter->MeasureText(Text(), TextLength(), style_->font, width, height, offset, kShieldFlag, &context)) return;
  textWidth = width;
  textHeight = height;
  // The offset arrives in an unsigned 16-bit word and is read as signed here: 0xFFFE becomes -2.
  textOffsetY = int16_t(offset);
  SetAnchor(kAlignCentre);
}

void AshieldBlok::Draw(ostrellib::graphic::Painter* painter, uint32_t, int32_t x, int32_t y,
                       const ScreenRect& clip) {
  if (style_ == nullptr) return;
  int32_t width = 0;
  int32_t height = 0;
  BoxSize(width, height);
  const int32_t padding = int32_t(style_->padding);
  painter->FillRect(x, y, x + width, y + height, style_->fillColour, uint16_t(padding), style_->frameColour, clip,
                    true, true, true, true);
  // The box can be wider than the text needs because of the minimum width, so the text is centred
  // in it: (48 - 30) >> 1 starts it 9 from the left edge.
  DrawTextAt(painter, x + ((width - textWidth) >> 1), y + textOffsetY + 2 * padding, style_->font, clip);
}

// ---- Cities and regions ------------------------------------------------------------

void LaidOutNameMark::LayOut(ostrellib::graphic::Painter* painter, const uint32_t* fonts,
                             const uint32_t* layoutWords, uint32_t classCount, uint32_t context) {
  if (source_ == nullptr || !HasText() || painter == nullptr) return;
  // The class comes from map data: one beyond the style's tables has no font.
  const uint32_t nameClass = source_->element.SubClass();
  // The range test has to come first because it guards the read of fonts; layoutWords is indexed
  // by the same class further down and relies on it too.
  if (nameClass >= classCount || fonts[nameClass] == 0) return;
  font = fonts[nameClass];
  uint16_t width = 0;
  uint16_t height = 0;
  uint16_t offset = 0;
  // layout_ is a member and not a local because Draw hands it back to the painter later, together
  // with the font chosen above.
  if (!painter->LayoutText(&layout_, Text(), TextLength(), font, width, height, offset, layoutWords[nameClass],
                           &context)) {
    return;
  }
  textWidth = width;
  textHeight = height;
  textOffsetY = int16_t(offset);
  SetAnchor(kAlignCentre);
}

void LaidOutNameMark::Draw(ostrellib::graphic::Painter* painter, uint32_t, int32_t x, int32_t y,
                           const ScreenRect& clip) {
  painter->DrawLayout(x, y, &layout_, font, kLayoutMode, 0, clip);
}

void AcityBlok::Measure(ostrellib::graphic::Painter* painter, const MapStyle& style, uint32_t context) {
  // The tables and the class count belong together: the count is the bound LayOut checks the
  // source's sub-class against.
  LayOut(painter, style.cityFonts.data(), style.cityLayoutWords.data(), MapStyle::kCityClasses, context);
}

void AlandBlok::Measure(ostrellib::graphic::Painter* painter, const MapStyle& style, uint32_t context) {
  LayOut(painter, style.regionFonts.data(), style.regionLayoutWords.data(), MapStyle::kRegionClasses, context);
}

// ---- House numbers and elevation points ------------------------------------------

void PlainTextMark::MeasureIn(ostrellib::graphic::Painter* painter, uint32_t withFont, uint32_t context) {
  if (withFont == 0 || !HasText()) return;
  // The anchor is set only after a successful measurement; otherwise it stays as it was.
  if (MeasureWith(painter, withFont, 0, context)) SetAnchor(kAlignCentre);
}

void PlainTextMark::Draw(ostrellib::graphic::Painter* painter, uint32_t, int32_t x, int32_t y,
                         const ScreenRect& clip) {
  DrawTextAt(painter, x, y + textOffsetY, font, clip);
}

void AaddrBlok::Measure(ostrellib::graphic::Painter* painter, const MapStyle& style, uint32_t context) {
  MeasureIn(painter, style.houseNumberFont, context);
}

void ElevationPointTitle::Measure(ostrellib::graphic::Painter* painter, const MapStyle& style, uint32_t context) {
  MeasureIn(painter, style.elevationFont, context);
}

}  // namespace ostrellib::ui
