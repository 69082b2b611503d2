/*
 * Resolves a font handle to a spec, the spec to a sized FreeType face and the face to a glyph's
 * coverage, then measures and draws text from those glyphs. FaceOf and GlyphOf are the two steps
 * behind the public calls, and both keep their results in maps, so a repeated handle or character
 * costs a lookup. Measuring and rendering add up the same advances, which makes a rendered image
 * as wide as TextWidth says. A face that can't be opened gives null, which becomes width 0, line
 * height 0 or a false return.
 */
#include "ostrellib/raster/FreeTypeFontService.h"

#include <algorithm>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include "ostrellib/graphic/Image.h"
#include "ostrellib/raster/TextLines.h"

namespace ostrellib::raster {

graphic::FontSpec FallbackFontSpec() {
  graphic::FontSpec spec;
  spec.face = "DejaVu Sans";
  spec.pixelSize = 16;
  return spec;
}

graphic::FontTable DefaultFontTable() {
  graphic::FontTable table;
  graphic::FontSpec status = FallbackFontSpec();
  status.pixelSize = 14;
  status.bold = true;
  status.textColor = 0xFFFFFFFF;
  table[kStatusTextFont] = status;
  graphic::FontSpec console;
  console.face = "DejaVu Sans Mono";
  console.pixelSize = 12;
  table[kDebugConsoleFont] = console;
  return table;
}

// FreeType, and a fontconfig configuration of the service's own (loaded on
// first use), so that nothing of either outlives the service.
struct FreeTypeFontService::Library {
  FT_Library ft = nullptr;
  FcConfig* config = nullptr;
  bool configLoaded = false;
  Library() {
    // With ft null, FaceOf resolves every handle to null and the destructor has nothing to
    // release.
    if (FT_Init_FreeType(&ft) != 0) {
      ft = nullptr;
    }
  }
  ~Library() {
    if (config != nullptr) {
      FcConfigDestroy(config);
    }
    if (ft != nullptr) {
      FT_Done_FreeType(ft);
    }
  }
  FcConfig* Config() {
    if (!configLoaded) {
      // Set before the load, so a load that fails is not tried again; MatchPattern then gets a
      // null configuration and finds nothing.
      configLoaded = true;
      config = FcInitLoadConfigAndFonts();
    }
    return config;
  }
};

struct FreeTypeFontService::Face {
  FT_Face face = nullptr;
  bool embolden = false;
  int32_t ascent = 0;
  int32_t lineHeight = 0;
  ~Face() {
    if (face != nullptr) {
      FT_Done_Face(face);
    }
  }
};

namespace {

// The font file and face index that fontconfig matches for a pattern, and
// whether the match is a bold face.
bool MatchPattern(FcConfig* config, const std::string& pattern, int32_t pixelSize, bool bold, std::string& file,
                  int& index, bool& matchedBold) {
  if (config == nullptr) {
    return false;
  }
  FcPattern* wanted = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
  if (wanted == nullptr) {
    return false;
  }
  // Size and weight go in before the substitutions below, which fill in what the pattern still
  // lacks. FcFontMatch expects both substitutions to have run.
  FcPatternAddDouble(wanted, FC_PIXEL_SIZE, pixelSize);
  if (bold) {
    FcPatternAddInteger(wanted, FC_WEIGHT, FC_WEIGHT_BOLD);
  }
  FcConfigSubstitute(config, wanted, FcMatchPattern);
  FcDefaultSubstitute(wanted);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, wanted, &result);
  FcPatternDestroy(wanted);
  if (match == nullptr) {
    return false;
  }
  FcChar8* path = nullptr;
  int weight = FC_WEIGHT_REGULAR;
  const bool found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path != nullptr;
  if (found) {
    // The path points into the match's own storage, so it is copied before the match is destroyed.
    file = reinterpret_cast<const char*>(path);
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) {
      index = 0;
    }
    // A match that states no weight stays at regular and so doesn't count as bold.
    FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
    matchedBold = weight >= FC_WEIGHT_BOLD;
  }
  FcPatternDestroy(match);
  return found;
}

} // namespace

FreeTypeFontService::FreeTypeFontService(graphic::FontTable table, graphic::FontSpec fallback)
    : library_(std::make_unique<Library>()), table_(std::move(table)), fallback_(std::move(fallback)) {}

FreeTypeFontService::~FreeTypeFontService() {
  // Faces before the library that made them.
  glyphs_.clear();
  // These are plain pointers into faces_, which owns the faces.
  faceOfFont_.clear();
  faces_.clear();
}

const graphic::FontSpec& FreeTypeFontService::SpecOf(uint32_t font) const {
  const auto it = table_.find(font);
  return it != table_.end() ? it->second : fallback_;
}

// Null results are remembered too, so a handle without a usable face is searched for once.
FreeTypeFontService::Face* FreeTypeFontService::FaceOf(uint32_t font, bool bold) {
  const auto known = faceOfFont_.find({font, bold});
  if (known != faceOfFont_.end()) {
    return known->second;
  }
  Face* resolved = nullptr;
  const graphic::FontSpec& spec = SpecOf(font);
  const bool wantBold = bold || spec.bold;
  std::string file;
  int index = 0;
  bool embolden = wantBold;
  bool found = false;
  // A slash marks a font file: it is opened at index 0 without asking fontconfig, and bold is then
  // always synthesized.
  if (spec.face.find('/') != std::string::npos) {
    file = spec.face;
    found = true;
  } else {
    bool matchedBold = false;
    found = MatchPattern(library_->Config(), spec.face, spec.pixelSize, wantBold, file, index, matchedBold);
    embolden = wantBold && !matchedBold;
  }
  if (found && library_->ft != nullptr && spec.pixelSize > 0) {
    // Keyed by what is opened, not by handle, so handles with the same file, index, size and
    // emboldening share a face. Each size has an FT_Face of its own, because a face holds one
    // current size.
    auto& slot = faces_[{file + '#' + std::to_string(index), spec.pixelSize, embolden}];
    if (!slot) {
      auto face = std::make_unique<Face>();
      // If either call fails, the local Face closes whatever was opened and the slot stays null.
      if (FT_New_Face(library_->ft, file.c_str(), index, &face->face) == 0 &&
          FT_Set_Pixel_Sizes(face->face, 0, static_cast<FT_UInt>(spec.pixelSize)) == 0) {
        const FT_Size_Metrics& m = face->face->size->metrics;
        face->embolden = embolden;
        // FreeType's metrics are in 64ths of a pixel and are rounded up here: 899 (14.05 pixels)
        // gives (899 + 63) >> 6 = 15. The line height is held to at least the ascent, so the
        // baseline stays within the line.
        face->ascent = static_cast<int32_t>((m.ascender + 63) >> 6);
        face->lineHeight = std::max(face->ascent, static_cast<int32_t>((m.height + 63) >> 6));
        slot = std::move(face);
      }
    }
    resolved = slot.get();
  }
  faceOfFont_[{font, bold}] = resolved;
  return resolved;
}

const FreeTypeFontService::Glyph* FreeTypeFontService::GlyphOf(uint32_t codePoint, uint32_t font, bool bold) {
  const auto known = glyphs_.find({font, bold, codePoint});
  if (known != glyphs_.end()) {
    return &known->second;
  }
  Face* face = FaceOf(font, bold);
  if (face == nullptr) {
    return nullptr;
  }
  Glyph glyph;
  FT_GlyphSlot slot = face->face->glyph;
  // A failed load still stores an empty glyph with advance 0, so it isn't repeated.
  if (FT_Load_Char(face->face, codePoint, FT_LOAD_DEFAULT) == 0) {
    // Done before the advance is read and the glyph rendered, since emboldening changes the
    // outline and can widen the advance. Embedded bitmaps are left as they are.
    if (face->embolden && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
      FT_GlyphSlot_Embolden(slot);
    }
    // Rounded to the nearest pixel: 620 / 64 = 9.69 gives 10.
    glyph.advance = static_cast<int32_t>((slot->advance.x + 32) >> 6);
    // A character without ink, such as a space, keeps its advance and has width and rows 0.
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0 && slot->bitmap.buffer != nullptr) {
      const FT_Bitmap& bitmap = slot->bitmap;
      glyph.left = slot->bitmap_left;
      // FreeType measures bitmap_top upwards from the baseline; this turns it into rows down from
      // the line's top. Ascent 15 and bitmap_top 11 give 4; ink above the ascent gives a negative
      // top.
      glyph.top = face->ascent - slot->bitmap_top;
      glyph.width = static_cast<int32_t>(bitmap.width);
      glyph.rows = static_cast<int32_t>(bitmap.rows);
      glyph.coverage.resize(static_cast<size_t>(glyph.width) * glyph.rows);
      for (int32_t y = 0; y < glyph.rows; ++y) {
        // The slot is overwritten by the face's next load, so the pixels are copied, from rows
        // pitch bytes apart into rows packed at the glyph's width.
        const unsigned char* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
        for (int32_t x = 0; x < glyph.width; ++x) {
          uint8_t value = 0;
          if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            // Stretches the bitmap's grey levels to 0..255: with 16 levels, 5 becomes 5 * 255 / 15
            // = 85; with 256 levels values stay as they are.
            value = static_cast<uint8_t>(row[x] * 255 / std::max(1, bitmap.num_grays - 1));
          } else if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
            // Eight pixels a byte, the leftmost in the highest bit: x = 10 tests 0x20 of byte 1.
            value = (row[x >> 3] & (0x80 >> (x & 7))) != 0 ? 255 : 0;
          }
          glyph.coverage[static_cast<size_t>(y) * glyph.width + x] = value;
        }
      }
    }
  }
  // Map entries don't move when others are added, so the pointer stays valid as more glyphs are
  // cached.
  return &glyphs_.emplace(std::make_tuple(font, bold, codePoint), std::move(glyph)).first->second;
}

int32_t FreeTypeFontService::CharWidth(uint32_t codePoint, uint32_t font, uint32_t) {
  const Glyph* glyph = GlyphOf(codePoint, font, false);
  return glyph != nullptr ? glyph->advance : 0;
}

int32_t FreeTypeFontService::TextWidth(const char16_t* text, int32_t length, uint32_t font, uint32_t, bool bold) {
  int32_t sum = 0;
  ForEachCodePoint(text, length, [&](uint32_t c) {
    const Glyph* glyph = GlyphOf(c, font, bold);
    sum += glyph != nullptr ? glyph->advance : 0;
  });
  return sum;
}

int32_t FreeTypeFontService::LineHeight(uint32_t font) {
  const Face* face = FaceOf(font, false);
  return face != nullptr ? face->lineHeight : 0;
}

bool FreeTypeFontService::BreakLines(const char16_t* text, int32_t length, uint32_t font, uint32_t textFlags,
                                     int32_t width, graphic::TextLines& out) {
  // Without a face every character would measure 0, so the lines are emptied and the call fails
  // instead.
  if (FaceOf(font, false) == nullptr) {
    out = graphic::TextLines{};
    return false;
  }
  return BreakTextLines(text, length, width, [&](uint32_t c) { return CharWidth(c, font, textFlags); }, out);
}

bool FreeTypeFontService::RenderText(const char16_t* text, int32_t length, uint32_t font, uint32_t textFlags,
                                     uint32_t colour, bool bold, Image& out) {
  out.Free(false);
  const Face* face = FaceOf(font, bold);
  const int32_t width = TextWidth(text, length, font, textFlags, bold);
  // Width 0 covers empty text. The face is tested first because the allocation reads its line
  // height; a failure of the alpha plane also drops the pixels already allocated.
  if (face == nullptr || width <= 0 ||
      !out.Allocate(static_cast<uint32_t>(width), static_cast<uint32_t>(face->lineHeight), 1) || !out.AllocateAlpha()) {
    out.Free(false);
    return false;
  }
  const int32_t height = face->lineHeight;
  // The colour fills the whole box; the letters' shapes are in the alpha plane alone.
  std::fill_n(out.framePixels, static_cast<size_t>(width) * height, Rgb888ToRgb565(colour));
  int32_t pen = 0;
  ForEachCodePoint(text, length, [&](uint32_t c) {
    const Glyph* glyph = GlyphOf(c, font, bold);
    if (glyph == nullptr) {
      return;
    }
    // Ink that a glyph puts beyond the line's box is cut off: the text
    // covers exactly the box its width and the line height measure.
    const int32_t x0 = std::max(0, -(pen + glyph->left));
    const int32_t x1 = std::min(glyph->width, width - (pen + glyph->left));
    const int32_t y0 = std::max(0, -glyph->top);
    const int32_t y1 = std::min(glyph->rows, height - glyph->top);
    for (int32_t y = y0; y < y1 && x0 < x1; ++y) {
      uint8_t* a = out.frameAlpha + static_cast<size_t>(glyph->top + y) * width + (pen + glyph->left + x0);
      const uint8_t* ink = glyph->coverage.data() + static_cast<size_t>(y) * glyph->width + x0;
      for (int32_t x = 0; x < x1 - x0; ++x) {
        // Where neighbouring glyphs overlap, the stronger coverage stays, whichever was drawn
        // first.
        a[x] = std::max(a[x], ink[x]);
      }
    }
    pen += glyph->advance;
  });
  return true;
}

} // namespace ostrellib::raster
