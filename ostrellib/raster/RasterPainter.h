// The display engine's painter over the renderer's RGB565 frame (and its
// optional opacity plane): rectangles exactly as the renderer fills them,
// bitmaps and texts blended by their alpha, and the map's lines, polygons,
// extrusions and textured quads projected through the view of SetView.
//
// Meanings settled here:
//   - fonts come from the font service and the font table (text colours);
//   - line widths are quarter pixels (a style width is one already, so
//     ScaleWidth keeps it), 0 a hairline of one pixel; lines are drawn solid
//     with round joins and ends whatever the pen style; a pen outline colour
//     of 0 means none;
//   - one-way directions 1 and 2 add arrow marks in the arrow colours along
//     the line, 1 pointing along its points, 2 against them;
//   - an extrusion's height is in pixels, straight up the screen;
//   - the layout record holds a pointer to the text it was laid out for
//     (the mark owns both), up to three centred lines broken at spaces
//     within the layout word's low 16 bits, their widths, and the box;
//   - screen points are continuous: pixel (x, y) covers [x, x + 1) x
//     [y, y + 1), MapToScreen gives the pixel holding a point and
//     ScreenToMap the point under a pixel's centre; a pixel is inside a
//     shape when its centre is;
//   - text flags, kinds, style words and references change nothing here.
// A detached painter draws nothing. One thread at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "ostrellib/graphic/FontService.h"
#include "ostrellib/graphic/Painter.h"
#include "ostrellib/graphic/Renderer.h"
#include "ostrellib/raster/MapProjection.h"
#include "ostrellib/raster/PixelCoverage.h"
#include "ostrellib/raster/PolygonFill.h"
#include "ostrellib/raster/RowRuns.h"
#include "ostrellib/raster/StrokeFill.h"

namespace ostrellib::raster {

class RasterPainter final : public graphic::Painter {
public:
  // `fonts` (may be null: no text) must outlive the painter.
  RasterPainter(graphic::FontService* fonts, graphic::FontTable table);

  // Draws into the frame from now on (see Renderer::Attach); false, and
  // detached, for a frame the renderer refuses.
  bool Attach(uint16_t* pixels, uint8_t* opacity, uint32_t width, uint32_t height, uint8_t bottomUp);
  void Detach();
  // The colour ClearRect clears to (RGB565, black unless set).
  void SetBackground(uint16_t colour) { background_ = colour; }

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
  bool MeasureText(const char16_t* text, int32_t length, uint32_t font, uint16_t& width, uint16_t& height,
                   uint16_t& verticalOffset, uint32_t flag, const void* context) override;
  bool LayoutText(graphic::TextLayoutRecord* layout, const char16_t* text, int32_t length, uint32_t font,
                  uint16_t& width, uint16_t& height, uint16_t& verticalOffset, uint32_t layoutWord,
                  const void* context) override;
  void DrawString(int32_t x, int32_t y, const char16_t* text, int32_t length, uint32_t font, uint32_t textFlags,
                  uint32_t colourWord, bool flag1, bool flag2, const ScreenRect& clip) override;
  void DrawText(int32_t x, int32_t y, const char16_t* text, int32_t length, uint32_t font, uint32_t textFlags,
                const ScreenRect& clip) override;
  void DrawLayout(int32_t x, int32_t y, const graphic::TextLayoutRecord* layout, uint32_t font, uint32_t mode,
                  uint32_t textFlags, const ScreenRect& clip) override;
  void DrawWrappedText(const graphic::WrappedText& lines) override;

  void SetView(uint32_t mode, const graphic::PainterView& view, int32_t largestLineWidth,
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
  // Held lines are drawn last to first over a coverage of the frame: each
  // pixel is written once, by the last line over it, and a line whose box
  // is covered already is skipped whole.
  void BeginLineBatch() override;
  void EndLineBatch() override;

private:
  // The clip narrowed to the frame.
  ScreenRect FrameClip(const ScreenRect& clip) const;
  // Writes a colour with a weight over [x0, x1) of picture row y (inside the frame).
  void Span(int32_t y, int32_t x0, int32_t x1, uint16_t colour, uint8_t weight);
  void FillOutline(const Outline& outline, uint16_t colour, const ScreenRect& clip);
  // An image's current frame (or its alpha scaled by `weight`) at (x, y).
  void Blit(int32_t x, int32_t y, const Image& image, uint8_t weight, const ScreenRect& clip);
  // Projects map points; between the camera's near plane and the points
  // behind it, polylines are cut and polygons clipped.
  void ProjectPolygon(const GeoPoint* points, uint32_t count, int32_t longitudeOffset, std::vector<Vec2>& out) const;
  // Projects a polyline into line_ (not measured).
  void ProjectPolyline(const GeoPoint* points, uint32_t count, int32_t longitudeOffset);
  // Moves line_'s points sideways by `shift` pixels.
  void ShiftLine(double shift);
  void Stroke(const GeoPoint* points, uint32_t count, int32_t longitudeOffset, int32_t innerWidth,
              int32_t outerWidth, uint16_t colour, uint16_t outline, uint32_t direction,
              const ScreenRect& clip, double sideShift);
  // line_ as lines of half-width r: drawn, or held while lines are.
  void StrokePieces(double r, uint16_t colour, const ScreenRect& clip);
  // The pieces of a line (`pieceCount` pieces ending at pieceEnds' points)
  // as lines of half-width r within `bounds` (StrokeBounds of its points),
  // gathered in runs_ (which may hand runs to write(y, x0, x1)), then
  // flush() to hand on what runs_ holds.
  template <typename Write, typename Flush>
  void GatherPieces(const Vec2* points, const LineSegment* segments, const size_t* pieceEnds, size_t pieceCount,
                    double r, const ScreenRect& bounds, Write& write, Flush&& flush);
  // Copies line_ to the held lines.
  void HoldLine();
  // Draws the held lines and holds none after; every drawing call but a
  // line's makes this first, so that what it draws lands over them.
  void DrawHeldLines();
  void TextAt(int32_t x, int32_t y, const char16_t* text, int32_t length, uint32_t font, uint32_t textFlags,
              uint32_t argb, bool bold, const ScreenRect& clip);
  const graphic::FontSpec& Spec(uint32_t font) const;

  graphic::FontService* fonts_;
  graphic::FontTable table_;
  graphic::FontSpec defaultSpec_;
  graphic::Renderer renderer_;
  uint16_t background_ = 0;
  MapProjection projection_;
  uint16_t penColour_ = 0;
  uint16_t penOutline_ = 0;
  uint16_t arrowColour_ = 0;
  uint16_t trafficColour_ = 0;
  uint16_t trafficOutline_ = 0;
  uint16_t extrusionTop_ = 0;
  uint16_t extrusionSide_ = 0;
  Outline outline_;
  std::vector<Vec2> points_;
  // The polyline being stroked, on the screen: its points piece after
  // piece (cut where it passes behind the camera), where each piece ends,
  // and per point the segment to the next point of its piece (unset for a
  // piece's last point, and for a held line), and the points' box. Its
  // outline, inner line and one-way marks share it.
  struct StrokeLine {
    std::vector<Vec2> points;
    std::vector<size_t> pieceEnds;
    std::vector<LineSegment> segments;
    PointBox box;
  };
  StrokeLine line_;
  bool lineHeld_ = false;  // line_ is the last held line
  // The lines held between BeginLineBatch and EndLineBatch: their points,
  // segments (measured when a line is drawn; the room for them is kept
  // between batches) and piece ends one line after another, where each
  // line ends in them, and each pass (an outline or an inner line) in
  // drawing order.
  struct HeldLineEnd {
    size_t points = 0;
    size_t pieces = 0;
    bool measured = false;  // its segments are
  };
  struct HeldPass {
    size_t line = 0;
    double r = 0;
    uint16_t colour = 0;
    ScreenRect bounds;
  };
  bool holdLines_ = false;
  std::vector<Vec2> heldPoints_;
  std::vector<LineSegment> heldSegments_;
  std::vector<size_t> heldPieceEnds_;  // from the line's first point
  std::vector<HeldLineEnd> heldLines_;
  std::vector<HeldPass> heldPasses_;
  PixelCoverage coverage_;
  std::vector<Vec2> shifted_;
  RowRuns runs_;
  Image text_;
};

// The opaque 0xFFRRGGBB colour of an RGB565 one, each channel widened by
// repeating its top bits.
uint32_t Rgb565ToArgb(uint16_t colour);

} // namespace ostrellib::raster
