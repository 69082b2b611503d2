// The font service over FreeType, with faces found through fontconfig: a
// font handle names a face (a font file, or a fontconfig pattern such as
// "DejaVu Sans"), a pixel size and boldness through the font table; a handle
// the table lacks gets the fallback (DejaVu Sans, 16 pixels). Bold faces of
// a pattern come from fontconfig; bold from a font file is emboldened.
//
// Characters advance by their hinted advance widths, no kerning, no
// shaping. Rendered glyphs are kept per font, character and boldness.
// One thread at a time.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "ostrellib/graphic/FontService.h"

namespace ostrellib::raster {

// The handles of the engine's fixed texts.
inline constexpr uint32_t kStatusTextFont = 0xFF837700;
inline constexpr uint32_t kDebugConsoleFont = 0x5C448299;

// The face of every handle a table lacks: DejaVu Sans at 16 pixels.
graphic::FontSpec FallbackFontSpec();
// The engine's default table: the status text and the debug console fonts.
graphic::FontTable DefaultFontTable();

class FreeTypeFontService final : public graphic::FontService {
public:
  explicit FreeTypeFontService(graphic::FontTable table = DefaultFontTable(),
                               graphic::FontSpec fallback = FallbackFontSpec());
  ~FreeTypeFontService() override;
  FreeTypeFontService(const FreeTypeFontService&) = delete;
  FreeTypeFontService& operator=(const FreeTypeFontService&) = delete;

  // The spec a handle resolves to (the fallback for an unknown one).
  const graphic::FontSpec& SpecOf(uint32_t font) const;

  int32_t CharWidth(uint32_t codePoint, uint32_t font, uint32_t textFlags) override;
  int32_t TextWidth(const char16_t* text, int32_t length, uint32_t font, uint32_t textFlags, bool bold) override;
  int32_t LineHeight(uint32_t font) override;
  bool BreakLines(const char16_t* text, int32_t length, uint32_t font, uint32_t textFlags, int32_t width,
                  graphic::TextLines& out) override;
  bool RenderText(const char16_t* text, int32_t length, uint32_t font, uint32_t textFlags, uint32_t colour, bool bold,
                  Image& out) override;

  // One rendered character: its advance, and its coverage placed relative to
  // the pen (left) and the line's top (top, already below the ascent).
  struct Glyph {
    int32_t advance = 0;
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t rows = 0;
    std::vector<uint8_t> coverage;
  };
  // The glyph of a character (null when no face could be opened).
  const Glyph* GlyphOf(uint32_t codePoint, uint32_t font, bool bold);

private:
  struct Face;
  Face* FaceOf(uint32_t font, bool bold);

  struct Library;
  std::unique_ptr<Library> library_;
  graphic::FontTable table_;
  graphic::FontSpec fallback_;
  std::map<std::tuple<std::string, int32_t, bool>, std::unique_ptr<Face>> faces_;  // by file, size, emboldening
  std::map<std::pair<uint32_t, bool>, Face*> faceOfFont_;                           // by handle and bold; null: none
  std::map<std::tuple<uint32_t, bool, uint32_t>, Glyph> glyphs_;                    // by handle, bold, character
};

} // namespace ostrellib::raster
