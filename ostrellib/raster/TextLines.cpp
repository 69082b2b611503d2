/*
 * Decodes UTF-16 one code point at a time and builds the line breaker on that decoding, so no
 * break can split a surrogate pair. The breaker makes one pass, remembering the last space on the
 * current line and the width before it. When a character does not fit, it closes the line and
 * tries the same character again on the next.
 */
#include "ostrellib/raster/TextLines.h"

#include <algorithm>

namespace ostrellib::raster {
namespace {

bool IsHigh(char16_t c) { return c >= 0xD800 && c < 0xDC00; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c < 0xE000; }

// The code point at text[i] and the code units it takes.
uint32_t CodePointAt(const char16_t* text, int32_t length, int32_t i, int32_t& units) {
  const char16_t c = text[i];
  units = 1;
  if (IsHigh(c) && i + 1 < length && IsLow(text[i + 1])) {
    units = 2;
    // Each half carries 10 bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    return 0x10000u + ((static_cast<uint32_t>(c) - 0xD800u) << 10) + (static_cast<uint32_t>(text[i + 1]) - 0xDC00u);
  }
  if (IsHigh(c) || IsLow(c)) {
    return 0xFFFD;
  }
  return c;
}

} // namespace

void ForEachCodePoint(const char16_t* text, int32_t length, const std::function<void(uint32_t)>& f) {
  if (text == nullptr) {
    return;
  }
  for (int32_t i = 0; i < length;) {
    int32_t units = 1;
    f(CodePointAt(text, length, i, units));
    i += units;
  }
}

int32_t CountCodePoints(const char16_t* text, int32_t length) {
  int32_t n = 0;
  ForEachCodePoint(text, length, [&n](uint32_t) { ++n; });
  return n;
}

bool BreakTextLines(const char16_t* text, int32_t length, int32_t width,
                    const std::function<int32_t(uint32_t)>& charWidth, graphic::TextLines& out) {
  out = graphic::TextLines{};
  if (width < 1) {
    return false;
  }
  if (text == nullptr || length <= 0) {
    return true;
  }
  auto addLine = [&](int32_t start, int32_t end, int32_t lineWidth) {
    out.starts.push_back(start);
    out.lengths.push_back(end - start);
    out.widest = std::max(out.widest, lineWidth);
  };
  int32_t start = 0;
  int32_t lineWidth = 0;
  int32_t lastSpace = -1;        // index of the last space on the line
  int32_t widthBeforeSpace = 0;  // the line's width up to that space
  for (int32_t i = 0; i < length;) {
    int32_t units = 1;
    const uint32_t c = CodePointAt(text, length, i, units);
    if (c == 10) {
      addLine(start, i, lineWidth);
      start = i + 1;
      lineWidth = 0;
      lastSpace = -1;
      i += units;
      continue;
    }
    const int32_t w = charWidth(c);
    if (c == ' ') {
      lastSpace = i;
      widthBeforeSpace = lineWidth;
    }
    // A space never forces a break; the character after it does. The test i > start lets a
    // character wider than the line stand alone, and without it the retry below would never end.
    if (lineWidth + w > width && i > start && c != ' ') {
      // With advances of 1 and width 5, "ab cdef" overflows at e: "ab" is closed with width 2, and
      // the new line starts at c with "cd" already counted as 2.
      if (lastSpace > start) {
        addLine(start, lastSpace, widthBeforeSpace);
        // The line goes on after the space with the characters since it.
        int32_t rest = 0;
        ForEachCodePoint(text + lastSpace + 1, i - lastSpace - 1, [&](uint32_t r) { rest += charWidth(r); });
        start = lastSpace + 1;
        lineWidth = rest;
      } else {
        addLine(start, i, lineWidth);
        start = i;
        lineWidth = 0;
      }
      lastSpace = -1;
      continue;  // this character again, on the new line
    }
    lineWidth += w;
    i += units;
  }
  // A text ending in a line break has start == length here, so no empty line is added.
  if (start < length) {
    addLine(start, length, lineWidth);
  }
  return true;
}

} // namespace ostrellib::raster
