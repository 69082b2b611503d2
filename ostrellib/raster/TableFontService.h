// A font service whose metrics come from a table: every font has the same
// character widths (a width per code point, a default for the rest) and
// line height, so tests know each measure exactly. It renders each
// character as a block of ink one pixel inside its advance and its line
// (a space as nothing).
#pragma once

#include <cstdint>
#include <map>

#include "ostrellib/graphic/FontService.h"

namespace ostrellib::raster {

class TableFontService final : public graphic::FontService {
public:
  TableFontService(std::map<uint32_t, int32_t> widths, int32_t defaultWidth, int32_t lineHeight)
      : widths_(std::move(widths)), defaultWidth_(defaultWidth), lineHeight_(lineHeight) {}

  int32_t CharWidth(uint32_t codePoint, uint32_t font, uint32_t textFlags) override;
  int32_t TextWidth(const char16_t* text, int32_t length, uint32_t font, uint32_t textFlags, bool bold) override;
  int32_t LineHeight(uint32_t font) override;
  bool BreakLines(const char16_t* text, int32_t length, uint32_t font, uint32_t textFlags, int32_t width,
                  graphic::TextLines& out) override;
  bool RenderText(const char16_t* text, int32_t length, uint32_t font, uint32_t textFlags, uint32_t colour, bool bold,
                  Image& out) override;

private:
  int32_t Width(uint32_t codePoint) const;

  std::map<uint32_t, int32_t> widths_;
  int32_t defaultWidth_;
  int32_t lineHeight_;
};

} // namespace ostrellib::raster
