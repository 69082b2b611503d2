/*
 * Measuring, line breaking and drawing all take a character's advance from the same table lookup,
 * so a drawn text is exactly as wide as it was measured. Font, text flags and boldness change no
 * result. Texts are walked by code point, so a surrogate pair gets one advance.
 */
#include "ostrellib/raster/TableFontService.h"

#include <algorithm>

#include "ostrellib/graphic/Image.h"
#include "ostrellib/raster/TextLines.h"

namespace ostrellib::raster {

int32_t TableFontService::Width(uint32_t codePoint) const {
  const auto it = widths_.find(codePoint);
  // Negative table entries count as 0: a pen never moves backwards.
  return std::max(0, it != widths_.end() ? it->second : defaultWidth_);
}

int32_t TableFontService::CharWidth(uint32_t codePoint, uint32_t, uint32_t) { return Width(codePoint); }

int32_t TableFontService::TextWidth(const char16_t* text, int32_t length, uint32_t, uint32_t, bool) {
  int32_t sum = 0;
  ForEachCodePoint(text, length, [&](uint32_t c) { sum += Width(c); });
  return sum;
}

int32_t TableFontService::LineHeight(uint32_t) { return lineHeight_; }

bool TableFontService::BreakLines(const char16_t* text, int32_t length, uint32_t, uint32_t, int32_t width,
                                  graphic::TextLines& out) {
  return BreakTextLines(text, length, width, [this](uint32_t c) { return Width(c); }, out);
}

bool TableFontService::RenderText(const char16_t* text, int32_t length, uint32_t font, uint32_t textFlags,
                                  uint32_t colour, bool bold, Image& out) {
  out.Free(false);
  const int32_t width = TextWidth(text, length, font, textFlags, bold);
  // A text without width, such as an empty one, fails here like a failed allocation: the image is
  // freed again, so no half-built picture is left behind.
  if (width <= 0 || lineHeight_ <= 0 || !out.Allocate(static_cast<uint32_t>(width), static_cast<uint32_t>(lineHeight_), 1) ||
      !out.AllocateAlpha()) {
    out.Free(false);
    return false;
  }
  const uint16_t ink = Rgb888ToRgb565(colour);
  int32_t pen = 0;
  ForEachCodePoint(text, length, [&](uint32_t c) {
    const int32_t w = Width(c);
    if (c != ' ') {
      // Both loops leave a pixel free on each side: an advance of 8 at pen 0 inks columns 1 to 6,
      // and one of 2 or less inks nothing.
      for (int32_t y = 1; y + 1 < lineHeight_; ++y) {
        for (int32_t x = pen + 1; x + 1 < pen + w; ++x) {
          out.framePixels[y * width + x] = ink;
          out.frameAlpha[y * width + x] = 0xFF;
        }
      }
    }
    pen += w;
  });
  return true;
}

} // namespace ostrellib::raster
