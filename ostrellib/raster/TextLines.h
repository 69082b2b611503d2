// What both font services share: walking a UTF-16 text by code point and
// breaking it into lines for a width, given a character's width.
#pragma once

#include <cstdint>
#include <functional>

#include "ostrellib/graphic/FontService.h"

namespace ostrellib::raster {

// Calls f(codePoint) for each code point of the text; an unpaired surrogate
// counts as U+FFFD.
void ForEachCodePoint(const char16_t* text, int32_t length, const std::function<void(uint32_t)>& f);
// Code points in the text.
int32_t CountCodePoints(const char16_t* text, int32_t length);

// Breaks the text into lines no wider than `width`: at each line break (10,
// which no line includes, and which opens no empty last line), else after
// the last space that fits (the space belongs to neither line), else inside
// a word that alone is wider (at least one character a line). An empty text
// gives no lines. False (out emptied) for a width below 1.
bool BreakTextLines(const char16_t* text, int32_t length, int32_t width,
                    const std::function<int32_t(uint32_t)>& charWidth, graphic::TextLines& out);

} // namespace ostrellib::raster
