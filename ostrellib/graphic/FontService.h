// FontService: measures, breaks and renders texts in the engine's fonts for
// the widgets (the edit box's caret positions, the text box's lines and
// pre-rendered single lines) and the road shields. The engine holds one as a
// plain pointer that the application sets; without one the widgets skip their
// text layout.
//
// A font is an opaque 32-bit handle; the font table (FontTable) of the display
// engine's settings maps handles to faces. Glyphs advance by their character
// widths: no kerning, no shaping, so a text's width is the sum of its
// characters' widths and a painter that draws the same way lines up with the
// caret positions measured here.
//
// Texts are UTF-16 with an explicit length in code units.
//
// Thread model: used on the thread that drives the display engine only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class Image;

namespace ostrellib::graphic {

// What a font handle names: a font file (a path) or a fontconfig pattern, its
// pixel size, whether it is bold, and the three text colours the painter
// reports for it (0xAARRGGBB).
struct FontSpec {
  std::string face;            // a path to a font file, or a fontconfig pattern ("DejaVu Sans")
  int32_t pixelSize = 16;
  bool bold = false;
  uint32_t textColor = 0xFF000000;
  uint32_t selectedTextColor = 0xFFFFFFFF;
  uint32_t selectionColor = 0xFF3060C0;
};
using FontTable = std::map<uint32_t, FontSpec>;

// Lines of a text broken for a width.
struct TextLines {
  std::vector<int32_t> starts;   // per line, the index of its first code unit
  std::vector<int32_t> lengths;  // per line, its code units without the line break
  int32_t widest = 0;            // the widest line's width in pixels
  int32_t Count() const { return static_cast<int32_t>(starts.size()); }
};

class FontService {
public:
  virtual ~FontService() = default;

  // The advance of one character (a code point) in pixels.
  virtual int32_t CharWidth(uint32_t codePoint, uint32_t font, uint32_t textFlags) = 0;
  // The width of a text in pixels: the sum of its characters' widths, in the
  // bold face when `bold` is set.
  virtual int32_t TextWidth(const char16_t* text, int32_t length, uint32_t font, uint32_t textFlags, bool bold) = 0;
  // The font's line height in pixels.
  virtual int32_t LineHeight(uint32_t font) = 0;
  // Breaks the text into lines no wider than `width`: at line breaks (10),
  // else after the last space that fits, else inside a word that alone is
  // wider. False (out emptied) for an unknown font or a width below 1.
  virtual bool BreakLines(const char16_t* text, int32_t length, uint32_t font, uint32_t textFlags, int32_t width,
                          TextLines& out) = 0;
  // Renders one line of text into `out` (replacing what it held): an image as
  // wide as the text and as high as a line, the text's pixels in `colour`
  // (0xAARRGGBB) with their coverage in the alpha plane. False, and `out`
  // emptied, for an empty text or when the text cannot be rendered.
  virtual bool RenderText(const char16_t* text, int32_t length, uint32_t font, uint32_t textFlags, uint32_t colour,
                          bool bold, Image& out) = 0;
};

}  // namespace ostrellib::graphic
