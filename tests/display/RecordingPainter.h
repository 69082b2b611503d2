// A painter for tests that draws nothing: it writes one log line per call
// (the operation's name and its arguments) and answers measuring calls from
// a script (each operation's queued results, then its default).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "ostrellib/graphic/Painter.h"

namespace display_testing {

// Code under test uses this object as a plain Painter; the test then reads the log and steers the
// answers. Results must be set before the call they answer, because they are returned during it.
// Operations are looked up by string, so a name has to be spelled exactly.
class RecordingPainter : public ostrellib::graphic::Painter {
public:
  // Results for the next calls of an operation ("FontHeight", "TextWidth",
  // "MeasureText" (0/1), "MeasureText.width", ...); afterwards `fallback`.
  void Script(const std::string& operation, std::vector<int64_t> results);
  // Replaces an earlier default but leaves queued results alone, so those still come first. A
  // misspelt name adds another entry without any error.
  void SetDefault(const std::string& operation, int64_t fallback) { defaults_[operation] = fallback; }
  // The lines logged so far, and those starting with a prefix.
  const std::vector<std::string>& Log() const { return log_; }
  // Returns copies, so the result outlives Clear. Only the start of a line is compared: the prefix
  // "FillRect" also picks up FillRect565 lines, so a test that counts one of them needs a longer
  // prefix.
  std::vector<std::string> Lines(const std::string& prefix) const;
  // Queued results and defaults stay in force, so a test can drop the set-up calls and go on with
  // the same script. References to lines taken from Log() become invalid.
  void Clear() { log_.clear(); }

  // The override keyword ties each signature to Painter: a parameter changed there stops the build
  // here instead of leaving a call unlogged.
  bool ClearRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) override;
  void FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t fill, uint16_t borderWidth,
                uint32_t border, const ScreenRect& clip, bool topEdge, bool bottomEdge, bool leftEdge,
                bool rightEdge) override;
  bool FillRect565(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t colour) override;
  void DrawBitmap(int32_t x, int32_t y, const Image* image, const ScreenRect& clip) override;
  void PutPixel(int32_t x, int32_t y, uint32_t colour, const ScreenRect& clip) override;
  void BlendRow(int32_t y, uint16_t colour, uint32_t weight, const ScreenRect& clip) override;
  int32_t FontHeight(uint32_t font) override;
  int32_t FontMetric(uint32_t font) override;
  uint32_t TextColor(uint32_t font) override;
  uint32_t SelectedTextColor(uint32_t font) override;
  uint32_t SelectionColor(uint32_t font) override;
  int32_t TextWidth(const char16_t* text, int32_t length, uint32_t font, uint32_t textFlags,
                    uint32_t reserved) override;
  // The bool and the width have separate queues: {1, 0} under "MeasureText" scripts a success,
  // then a failure, while widths are queued under "MeasureText.width". The three outputs hold at
  // most 65535, far less than a scripted int64_t can.
  bool MeasureText(const char16_t* text, int32_t length, uint32_t font, uint16_t& width, uint16_t& height,
                   uint16_t& verticalOffset, uint32_t flag, const void* context) override;
  bool LayoutText(ostrellib::graphic::TextLayoutRecord* layout, const char16_t* text, int32_t length, uint32_t font,
                  uint16_t& width, uint16_t& height, uint16_t& verticalOffset, uint32_t layoutWord,
                  const void* context) override;
  void DrawString(int32_t x, int32_t y, const char16_t* text, int32_t length, uint32_t font, uint32_t textFlags,
                  uint32_t colourWord, bool flag1, bool flag2, const ScreenRect& clip) override;
  void DrawText(int32_t x, int32_t y, const char16_t* text, int32_t length, uint32_t font, uint32_t textFlags,
                const ScreenRect& clip) override;
  void DrawLayout(int32_t x, int32_t y, const ostrellib::graphic::TextLayoutRecord* layout, uint32_t font,
                  uint32_t mode, uint32_t textFlags, const ScreenRect& clip) override;
  void DrawWrappedText(const ostrellib::graphic::WrappedText& lines) override;
  void SetView(uint32_t mode, const ostrellib::graphic::PainterView& view, int32_t largestLineWidth,
               const ScreenRect& clip) override;
  void MapToScreen(int32_t& x, int32_t& y, const GeoPoint* point, int32_t longitudeOffset) override;
  void ScreenToMap(GeoPoint& out, int32_t x, int32_t y) override;
  int32_t ScaleWidth(int32_t width) override;
  int32_t ScaleMarkSize(int32_t size) override;
  void SetPenColors(uint16_t colour, uint16_t outline) override;
  void SetArrowColors(uint16_t colour, uint16_t outline) override;
  void SetTrafficColors(uint16_t colour, uint16_t outline) override;
  void SetExtrusionColors(uint16_t top, uint16_t side) override;
  void SetPenStyle(uint16_t style) override;
  void PrepareExtrusion(const ScreenRect& clip) override;
  void FillExtruded(const GeoPoint* points, uint32_t count, int32_t height, uint8_t shade, int32_t longitudeOffset,
                    const ScreenRect& clip) override;
  void FillPolygon(const GeoPoint* points, uint32_t count, uint16_t colour, int32_t longitudeOffset,
                   const ScreenRect& clip) override;
  void FillPenPolygon(const GeoPoint* points, uint32_t count, int32_t longitudeOffset,
                      const ScreenRect& clip) override;
  void DrawTexturedQuad(const GeoPoint corners[4], const int32_t u[4], const int32_t v[4], uint32_t count,
                        const Image* image, int32_t longitudeOffset, const ScreenRect& clip) override;
  void DrawOutlinedPolyline(const GeoPoint* points, uint32_t count, int32_t longitudeOffset, int32_t innerWidth,
                            int32_t outerWidth, uint32_t styleWord1, uint32_t styleWord2, const uint32_t* references,
                            uint32_t referenceCount, uint32_t kindWord, uint32_t direction,
                            const ScreenRect& clip) override;
  void DrawPolyline(const GeoPoint* points, uint32_t count, int32_t longitudeOffset, int32_t width,
                    const uint32_t* references, uint32_t referenceCount, uint32_t kindWord, uint32_t direction,
                    const ScreenRect& clip) override;
  void DrawSidePolyline(const GeoPoint* points, uint32_t count, int32_t longitudeOffset, uint32_t side, int32_t width,
                        const uint32_t* references, uint32_t referenceCount, uint32_t kindWord,
                        const ScreenRect& clip, bool mapSideFlag) override;

private:
  // The implicit this counts as argument 1, so the format is 2 and the values start at 3. The
  // compiler then checks the values against the format; a mismatch would be undefined behaviour.
  void Add(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Not const, since answering uses up a queued result. After Script("FontHeight", {12, 14}) and
  // SetDefault("FontHeight", 10), four calls answer 12, 14, 10 and 10.
  int64_t Next(const std::string& operation);

  std::vector<std::string> log_;
  // One queue per operation, so interleaved calls of different operations don't take each other's
  // results. int64_t covers both int32_t and uint32_t, so -1 and 0xFFFFFFFF stay distinct until
  // narrowed.
  std::map<std::string, std::deque<int64_t>> script_;
  std::map<std::string, int64_t> defaults_;
};

// "l,t,r,b" of a rectangle.
std::string RectText(const ScreenRect& r);
// UTF-8 of a UTF-16 text of a length.
std::string TextOf(const char16_t* text, int32_t length);

} // namespace display_testing
