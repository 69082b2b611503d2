/*
 * Replaces a real painter with one that draws nothing: its operations are written to a log as one
 * line of text each, and those that return something take their answers from a script. A test
 * queues answers with Script, runs the code that paints, and compares the result of Lines. Add and
 * Next are the two halves behind this: Add formats and stores the line, Next supplies the next
 * answer for an operation's name. The formats and the names passed to Next are therefore what
 * tests depend on, and changing either changes what they see.
 */
#include "tests/display/RecordingPainter.h"

#include <cstdarg>
#include <cstdio>

#include "ostrellib/core/Astring.h"
#include "ostrellib/graphic/Image.h"

namespace display_testing {

using ostrellib::graphic::PainterView;
using ostrellib::graphic::TextLayoutRecord;
using ostrellib::graphic::WrappedText;

// The edges come in the order left, top, right, bottom, as they are and without a check, so an
// empty or inverted rectangle can be recognised in the log.
std::string RectText(const ScreenRect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// The text comes with a length and need not end in a zero, while Astring gets only a pointer; the
// copy supplies the terminator. The result is copied into the returned string before the temporary
// Astring goes away. Null text or a length of 0 or less, such as -1, gives an empty string.
std::string TextOf(const char16_t* text, int32_t length) {
  if (text == nullptr || length <= 0) return "";
  std::u16string copy(text, static_cast<size_t>(length));
  return Astring(copy.c_str()).c_str();
}

// Results are appended, so repeated calls for one operation extend its queue: {1, 2} and then {3}
// are answered as 1, 2, 3.
void RecordingPainter::Script(const std::string& operation, std::vector<int64_t> results) {
  script_[operation].insert(script_[operation].end(), results.begin(), results.end());
}

std::vector<std::string> RecordingPainter::Lines(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const std::string& line : log_) {
    // A plain comparison of the beginning, in the order of the calls. "FillRect" therefore also
    // finds the "FillRect565" lines, while "FillRect " with a blank does not, and an empty prefix
    // returns the whole log.
    if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
  }
  return out;
}

// Formats like printf, so the arguments must match the format in number and type. Callers pass
// c_str() of temporaries, which is allowed because these live until the whole call has ended and
// the line has been copied by then.
void RecordingPainter::Add(const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  // A line holds at most 511 characters and the rest is cut off. With a very long text the fields
  // at the end, such as the clip, can be missing from the log.
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  log_.emplace_back(line);
}

// Answers with the oldest scripted result and uses it up. Once the queue is empty, or when there
// never was one, the operation's default applies, and without a default the answer is 0. With a
// script of {5} and a default of 7 the calls yield 5, 7, 7. The 64-bit type holds signed sizes as
// well as full 32-bit colours; the callers narrow it.
int64_t RecordingPainter::Next(const std::string& operation) {
  auto found = script_.find(operation);
  if (found != script_.end() && !found->second.empty()) {
    const int64_t v = found->second.front();
    found->second.pop_front();
    return v;
  }
  auto fallback = defaults_.find(operation);
  return fallback != defaults_.end() ? fallback->second : 0;
}

bool RecordingPainter::ClearRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  Add("ClearRect %d,%d,%d,%d", x0, y0, x1, y1);
  // Without a script or a default the answer is 0, so the operation reports false. The other
  // methods returning bool behave the same.
  return Next("ClearRect") != 0;
}

void RecordingPainter::FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t fill,
                                uint16_t borderWidth, uint32_t border, const ScreenRect& clip, bool topEdge,
                                bool bottomEdge, bool leftEdge, bool rightEdge) {
  // The four edge letters keep their places in the order top, bottom, left, right, with '-' for an
  // edge not drawn: top and left alone read "T-L-".
  Add("FillRect %d,%d,%d,%d fill=%08X width=%u border=%08X clip=%s edges=%c%c%c%c", left, top, right, bottom, fill,
      borderWidth, border, RectText(clip).c_str(), topEdge ? 'T' : '-', bottomEdge ? 'B' : '-', leftEdge ? 'L' : '-',
      rightEdge ? 'R' : '-');
}

bool RecordingPainter::FillRect565(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t colour) {
  Add("FillRect565 %d,%d,%d,%d colour=%04X", x0, y0, x1, y1, colour);
  return Next("FillRect565") != 0;
}

void RecordingPainter::DrawBitmap(int32_t x, int32_t y, const Image* image, const ScreenRect& clip) {
  // A null image is logged with the size 0x0 instead of being dereferenced, so a test can also see
  // a call made without an image.
  Add("DrawBitmap %d,%d image=%s %ux%u clip=%s", x, y, image != nullptr ? "yes" : "null",
      image != nullptr ? image->width : 0, image != nullptr ? image->height : 0, RectText(clip).c_str());
}

void RecordingPainter::PutPixel(int32_t x, int32_t y, uint32_t colour, const ScreenRect& clip) {
  Add("PutPixel %d,%d colour=%08X clip=%s", x, y, colour, RectText(clip).c_str());
}

void RecordingPainter::BlendRow(int32_t y, uint16_t colour, uint32_t weight, const ScreenRect& clip) {
  Add("BlendRow %d colour=%04X weight=%u clip=%s", y, colour, weight, RectText(clip).c_str());
}

int32_t RecordingPainter::FontHeight(uint32_t font) {
  Add("FontHeight %08X", font);
  // The call is logged before its answer is taken, so it shows in the log even when nothing was
  // scripted. The queries below work alike.
  return static_cast<int32_t>(Next("FontHeight"));
}

int32_t RecordingPainter::FontMetric(uint32_t font) {
  Add("FontMetric %08X", font);
  return static_cast<int32_t>(Next("FontMetric"));
}

uint32_t RecordingPainter::TextColor(uint32_t font) {
  Add("TextColor %08X", font);
  // A colour such as 0xFFFFFFFF can be scripted as the positive number 4294967295 and passes
  // through this cast unchanged.
  return static_cast<uint32_t>(Next("TextColor"));
}

uint32_t RecordingPainter::SelectedTextColor(uint32_t font) {
  Add("SelectedTextColor %08X", font);
  return static_cast<uint32_t>(Next("SelectedTextColor"));
}

uint32_t RecordingPainter::SelectionColor(uint32_t font) {
  Add("SelectionColor %08X", font);
  return static_cast<uint32_t>(Next("SelectionColor"));
}

int32_t RecordingPainter::TextWidth(const char16_t* text, int32_t length, uint32_t font, uint32_t textFlags,
                                    uint32_t reserved) {
  // The given length decides how much of the text is logged: with length 3, "Street" appears as
  // "Str".
  Add("TextWidth \"%s\" font=%08X flags=%X reserved=%u", TextOf(text, length).c_str(), font, textFlags, reserved);
  return static_cast<int32_t>(Next("TextWidth"));
}

bool RecordingPainter::MeasureText(const char16_t* text, int32_t length, uint32_t font, uint16_t& width,
                                   uint16_t& height, uint16_t& verticalOffset, uint32_t flag, const void*) {
  Add("MeasureText \"%s\" font=%08X flag=%u", TextOf(text, length).c_str(), font, flag);
  // The three outputs and the return value have queues of their own, so a test can script a width
  // alone and leave the rest at their defaults. The outputs are written even when the answer is
  // false. Only the low 16 bits fit: a scripted 70000 arrives as 4464.
  width = static_cast<uint16_t>(Next("MeasureText.width"));
  height = static_cast<uint16_t>(Next("MeasureText.height"));
  verticalOffset = static_cast<uint16_t>(Next("MeasureText.offset"));
  return Next("MeasureText") != 0;
}

bool RecordingPainter::LayoutText(TextLayoutRecord* layout, const char16_t* text, int32_t length, uint32_t font,
                                  uint16_t& width, uint16_t& height, uint16_t& verticalOffset, uint32_t layoutWord,
                                  const void*) {
  Add("LayoutText \"%s\" font=%08X word=%08X layout=%s", TextOf(text, length).c_str(), font, layoutWord,
      layout != nullptr ? "yes" : "null");
  // The names differ from those of MeasureText, so the two operations never use up each other's
  // answers. The layout record itself is left untouched; the log tells only whether there was one.
  width = static_cast<uint16_t>(Next("LayoutText.width"));
  height = static_cast<uint16_t>(Next("LayoutText.height"));
  verticalOffset = static_cast<uint16_t>(Next("LayoutText.offset"));
  return Next("LayoutText") != 0;
}

void RecordingPainter::DrawString(int32_t x, int32_t y, const char16_t* text, int32_t length, uint32_t font,
                                  uint32_t textFlags, uint32_t colourWord, bool flag1, bool flag2,
                                  const ScreenRect& clip) {
  // The two flags are promoted to int in a variable argument list, which is why they are printed
  // with %d and appear as 0 or 1.
  Add("DrawString %d,%d \"%s\" font=%08X flags=%X colour=%08X flag1=%d flag2=%d clip=%s", x, y,
      TextOf(text, length).c_str(), font, textFlags, colourWord, flag1, flag2, RectText(clip).c_str());
}

void RecordingPainter::DrawText(int32_t x, int32_t y, const char16_t* text, int32_t length, uint32_t font,
                                uint32_t textFlags, const ScreenRect& clip) {
  Add("DrawText %d,%d \"%s\" font=%08X flags=%X clip=%s", x, y, TextOf(text, length).c_str(), font, textFlags,
      RectText(clip).c_str());
}

void RecordingPainter::DrawLayout(int32_t x, int32_t y, const TextLayoutRecord* layout, uint32_t font, uint32_t mode,
                                  uint32_t textFlags, const ScreenRect& clip) {
  Add("DrawLayout %d,%d layout=%s font=%08X mode=%u flags=%X clip=%s", x, y, layout != nullptr ? "yes" : "null", font,
      mode, textFlags, RectText(clip).c_str());
}

void RecordingPainter::DrawWrappedText(const WrappedText& lines) {
  // The log holds the position, the number of lines and the box, but not the words, so tests of
  // the wrapped text itself cannot rely on this line.
  Add("DrawWrappedText %d,%d lines=%d font=%08X align=%02X box=%dx%d clip=%s", lines.x, lines.y, lines.lineCount,
      lines.font, lines.alignment, lines.width, lines.height, RectText(lines.clip).c_str());
}

void RecordingPainter::SetView(uint32_t mode, const PainterView& view, int32_t largestLineWidth,
                               const ScreenRect& clip) {
  // The longitude is signed and the latitude unsigned, hence %d beside %u in the centre; the view
  // is only logged, and later conversions do not depend on it.
  Add("SetView mode=%u centre=%d,%u layer=%d heading=%d upp=%u rect=%s width=%d clip=%s", mode, view.centre.lon,
      view.centre.lat, view.layer, view.heading, view.unitsPerPixel, RectText(view.viewRect).c_str(), largestLineWidth,
      RectText(clip).c_str());
}

void RecordingPainter::MapToScreen(int32_t& x, int32_t& y, const GeoPoint* point, int32_t longitudeOffset) {
  // A null point is logged as 0,0 and so looks the same as a real point there. The offset is
  // recorded but not added to the longitude.
  Add("MapToScreen %d,%u offset=%d", point != nullptr ? point->lon : 0, point != nullptr ? point->lat : 0,
      longitudeOffset);
  // No projection takes place: the two coordinates come from separate queues, and both are
  // overwritten with 0 when nothing is scripted.
  x = static_cast<int32_t>(Next("MapToScreen.x"));
  y = static_cast<int32_t>(Next("MapToScreen.y"));
}

void RecordingPainter::ScreenToMap(GeoPoint& out, int32_t x, int32_t y) {
  Add("ScreenToMap %d,%d", x, y);
  // The result has no relation to x and y, so a test that needs a round trip must script both
  // directions to match.
  out.lon = static_cast<int32_t>(Next("ScreenToMap.lon"));
  out.lat = static_cast<uint32_t>(Next("ScreenToMap.lat"));
}

int32_t RecordingPainter::ScaleWidth(int32_t width) {
  Add("ScaleWidth %d", width);
  // The width is not passed through: unscripted, the scaled width is 0, and code under test that
  // draws with it gets 0.
  return static_cast<int32_t>(Next("ScaleWidth"));
}

int32_t RecordingPainter::ScaleMarkSize(int32_t size) {
  Add("ScaleMarkSize %d", size);
  return static_cast<int32_t>(Next("ScaleMarkSize"));
}

void RecordingPainter::SetPenColors(uint16_t colour, uint16_t outline) { Add("SetPenColors %04X %04X", colour, outline); }
void RecordingPainter::SetArrowColors(uint16_t colour, uint16_t outline) {
  Add("SetArrowColors %04X %04X", colour, outline);
}
void RecordingPainter::SetTrafficColors(uint16_t colour, uint16_t outline) {
  Add("SetTrafficColors %04X %04X", colour, outline);
}
void RecordingPainter::SetExtrusionColors(uint16_t top, uint16_t side) { Add("SetExtrusionColors %04X %04X", top, side); }
void RecordingPainter::SetPenStyle(uint16_t style) { Add("SetPenStyle %u", style); }
void RecordingPainter::PrepareExtrusion(const ScreenRect& clip) { Add("PrepareExtrusion clip=%s", RectText(clip).c_str()); }

void RecordingPainter::FillExtruded(const GeoPoint*, uint32_t count, int32_t height, uint8_t shade,
                                    int32_t longitudeOffset, const ScreenRect& clip) {
  // The points themselves are not logged, only their number, and the pointer is not read. A test
  // can tell how many points were passed but not where they lie; this holds for the polygons and
  // polylines below as well.
  Add("FillExtruded points=%u height=%d shade=%u offset=%d clip=%s", count, height, shade, longitudeOffset,
      RectText(clip).c_str());
}

void RecordingPainter::FillPolygon(const GeoPoint*, uint32_t count, uint16_t colour, int32_t longitudeOffset,
                                   const ScreenRect& clip) {
  Add("FillPolygon points=%u colour=%04X offset=%d clip=%s", count, colour, longitudeOffset, RectText(clip).c_str());
}

void RecordingPainter::FillPenPolygon(const GeoPoint*, uint32_t count, int32_t longitudeOffset,
                                      const ScreenRect& clip) {
  Add("FillPenPolygon points=%u offset=%d clip=%s", count, longitudeOffset, RectText(clip).c_str());
}

void RecordingPainter::DrawTexturedQuad(const GeoPoint*, const int32_t*, const int32_t*, uint32_t count,
                                        const Image* image, int32_t longitudeOffset, const ScreenRect& clip) {
  // The corner positions and both coordinate arrays are left out, so two quads with different
  // textures coordinates but equal counts give the same line.
  Add("DrawTexturedQuad corners=%u image=%s offset=%d clip=%s", count, image != nullptr ? "yes" : "null",
      longitudeOffset, RectText(clip).c_str());
}

void RecordingPainter::DrawOutlinedPolyline(const GeoPoint*, uint32_t count, int32_t longitudeOffset,
                                            int32_t innerWidth, int32_t outerWidth, uint32_t styleWord1,
                                            uint32_t styleWord2, const uint32_t*, uint32_t referenceCount,
                                            uint32_t kindWord, uint32_t direction, const ScreenRect& clip) {
  // Of the references too only the count is recorded. Widths are logged as inner, then outer, in
  // the order of the parameters.
  Add("DrawOutlinedPolyline points=%u offset=%d widths=%d,%d styles=%u,%u refs=%u kind=%u direction=%u clip=%s", count,
      longitudeOffset, innerWidth, outerWidth, styleWord1, styleWord2, referenceCount, kindWord, direction,
      RectText(clip).c_str());
}

void RecordingPainter::DrawPolyline(const GeoPoint*, uint32_t count, int32_t longitudeOffset, int32_t width,
                                    const uint32_t*, uint32_t referenceCount, uint32_t kindWord, uint32_t direction,
                                    const ScreenRect& clip) {
  Add("DrawPolyline points=%u offset=%d width=%d refs=%u kind=%u direction=%u clip=%s", count, longitudeOffset, width,
      referenceCount, kindWord, direction, RectText(clip).c_str());
}

void RecordingPainter::DrawSidePolyline(const GeoPoint*, uint32_t count, int32_t longitudeOffset, uint32_t side,
                                        int32_t width, const uint32_t*, uint32_t referenceCount, uint32_t kindWord,
                                        const ScreenRect& clip, bool mapSideFlag) {
  // The side is logged as the plain number given, and mapSide comes last, after the clip, unlike
  // in the other polyline lines, which end with the clip.
  Add("DrawSidePolyline points=%u offset=%d side=%u width=%d refs=%u kind=%u clip=%s mapSide=%d", count,
      longitudeOffset, side, width, referenceCount, kindWord, RectText(clip).c_str(), mapSideFlag);
}

} // namespace display_testing
