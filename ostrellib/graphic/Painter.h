// Painter: the one drawing object through which the display engine draws.
// Widgets, map marks, the map drawing and the engine's frame and status text
// all go through it; the engine holds one painter and hands it to every
// drawing and measuring call. This header is the interface only: the raster
// painter over the RGB565 frame, and the recording painter of the tests,
// implement it.
//
// Conventions of every operation:
//   - coordinates are frame pixels; right and bottom edges are exclusive;
//   - a clip is a ScreenRect outside which nothing is drawn;
//   - a font is an opaque 32-bit handle (the font table of the engine's
//     settings says what it names);
//   - a colour is 0xAARRGGBB unless the argument says RGB565;
//   - texts are UTF-16 with an explicit length in code units;
//   - map points are GeoPoint values, projected with the view of SetView and
//     moved by the longitude offset of the part being drawn (0, or a multiple
//     of one full turn across the longitude wrap);
//   - references are the 32-bit references of the element being drawn with
//     their count, or none (null and 0).
// Operations return nothing unless they report a measure or a change.
//
// Thread model: a painter belongs to the thread that drives the display
// engine; nothing here locks.
#pragma once

#include <cstdint>

#include "ostrellib/geomath/GeoPoint.h"
#include "ostrellib/graphic/ScreenRect.h"

class Image;

namespace ostrellib::graphic {

// A text laid out by LayoutText for DrawLayout; map marks keep one each. Its
// content is the painter's own.
struct alignas(4) TextLayoutRecord {
  static constexpr uint32_t kSize = 68;
  uint8_t bytes[kSize] = {};
};
static_assert(sizeof(TextLayoutRecord) == TextLayoutRecord::kSize, "marks store the layout record as 68 bytes");

// The view the projection works with. Mode 0 passes it whenever the map view
// changes; mode 1 at the start of every map frame.
struct PainterView {
  GeoPoint centre;               // map point at the view rectangle's centre
  int32_t layer = 0;             // zoom layer
  int32_t subLevel = 0;          // zoom step inside the layer
  int32_t heading = 0;           // degrees clockwise from north, 0..359
  uint32_t unitsPerPixel = 1;    // map units per screen pixel at the centre
  ScreenRect viewRect;           // the map's rectangle on the screen
  int32_t perspectiveBase = 0;   // screen row of the horizon's base (0: flat)
  int32_t pitch = 0;             // tilt of the ground plane in degrees (0: flat)
};

// One multi-line text box's lines for DrawWrappedText.
struct WrappedText {
  int32_t x = 0;                         // top-left of the first line
  int32_t y = 0;
  const char16_t* text = nullptr;        // the whole text
  const int32_t* lineStarts = nullptr;   // per line, its first code unit in text
  const int32_t* lineLengths = nullptr;  // per line, its code units
  int32_t lineCount = 0;
  uint32_t font = 0;
  uint8_t alignment = 0;                 // low 4 bits horizontal (2 right, 3 centre), high 4 vertical
  int32_t width = 0;                     // the box the lines are placed in
  int32_t height = 0;
  ScreenRect clip;
};

class Painter {
public:
  virtual ~Painter() = default;

  // ---- Rectangles, pixels and bitmaps --------------------------------------
  // Clears [x0, x1) x [y0, y1) to the frame's background; true when a pixel
  // changed (the frame is then marked changed).
  virtual bool ClearRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) = 0;
  // Fills [left, right) x [top, bottom) with fill; the rows and columns within
  // borderWidth of each flagged edge are painted entirely in border. Both
  // colours carry alpha.
  virtual void FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t fill,
                        uint16_t borderWidth, uint32_t border, const ScreenRect& clip, bool topEdge,
                        bool bottomEdge, bool leftEdge, bool rightEdge) = 0;
  // Fills [x0, x1) x [y0, y1) opaquely with an RGB565 colour; result as ClearRect.
  virtual bool FillRect565(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t colour) = 0;
  // Draws the image's current frame with its top-left corner at (x, y), its
  // alpha plane applied when it has one; a null image draws nothing.
  virtual void DrawBitmap(int32_t x, int32_t y, const Image* image, const ScreenRect& clip) = 0;
  virtual void PutPixel(int32_t x, int32_t y, uint32_t colour, const ScreenRect& clip) = 0;
  // Blends the whole row y toward an RGB565 colour by weight / 16 (0..16; 16
  // gives the colour itself).
  virtual void BlendRow(int32_t y, uint16_t colour, uint32_t weight, const ScreenRect& clip) = 0;

  // ---- Fonts and texts -----------------------------------------------------
  // The font's line height in pixels.
  virtual int32_t FontHeight(uint32_t font) = 0;
  // A second vertical measure of the font: a text box places one line at
  // height - 2 x FontMetric - FontHeight.
  virtual int32_t FontMetric(uint32_t font) = 0;
  // Colours of normal text, of selected text and of the box behind a selection.
  virtual uint32_t TextColor(uint32_t font) = 0;
  virtual uint32_t SelectedTextColor(uint32_t font) = 0;
  virtual uint32_t SelectionColor(uint32_t font) = 0;
  // Width of the text in pixels; `reserved` is 0.
  virtual int32_t TextWidth(const char16_t* text, int32_t length, uint32_t font, uint32_t textFlags,
                            uint32_t reserved) = 0;
  // The size of the text's box and the text's vertical offset in it. `flag` is
  // 1 from traffic signs and shields, else 0; `context` is the caller's. On
  // false the outputs are not to be used.
  virtual bool MeasureText(const char16_t* text, int32_t length, uint32_t font, uint16_t& width, uint16_t& height,
                           uint16_t& verticalOffset, uint32_t flag, const void* context) = 0;
  // Lays a city or region name out into the record (the width to break at is
  // the layout word's low 16 bits) and reports its box as MeasureText does.
  virtual bool LayoutText(TextLayoutRecord* layout, const char16_t* text, int32_t length, uint32_t font,
                          uint16_t& width, uint16_t& height, uint16_t& verticalOffset, uint32_t layoutWord,
                          const void* context) = 0;
  // One line of text with its top-left at (x, y). A colour word whose top 16
  // bits are 0 is an opaque RGB565 colour, any other a 0xAARRGGBB colour.
  // With flag2 set (text boxes, the debug console) flag1 means bold; with
  // flag2 clear (the edit box) flag1 means password: one "*" per character.
  virtual void DrawString(int32_t x, int32_t y, const char16_t* text, int32_t length, uint32_t font,
                          uint32_t textFlags, uint32_t colourWord, bool flag1, bool flag2, const ScreenRect& clip) = 0;
  // A label with its top-left at (x, y) in the font's text colour.
  virtual void DrawText(int32_t x, int32_t y, const char16_t* text, int32_t length, uint32_t font,
                        uint32_t textFlags, const ScreenRect& clip) = 0;
  // Draws a text laid out by LayoutText (marks pass mode 3).
  virtual void DrawLayout(int32_t x, int32_t y, const TextLayoutRecord* layout, uint32_t font, uint32_t mode,
                          uint32_t textFlags, const ScreenRect& clip) = 0;
  // The lines of a multi-line text box.
  virtual void DrawWrappedText(const WrappedText& lines) = 0;

  // ---- View and projection -------------------------------------------------
  // Mode 0: the view changed. Mode 1: a map frame starts; it also passes the
  // style's largest line width and the frame's drawing clip.
  virtual void SetView(uint32_t mode, const PainterView& view, int32_t largestLineWidth, const ScreenRect& clip) = 0;
  // The screen point of a map point whose longitude is first moved by the offset.
  virtual void MapToScreen(int32_t& x, int32_t& y, const GeoPoint* point, int32_t longitudeOffset) = 0;
  // The map point under a screen point.
  virtual void ScreenToMap(GeoPoint& out, int32_t x, int32_t y) = 0;
  // A style width in the painter's line-width units.
  virtual int32_t ScaleWidth(int32_t width) = 0;
  // A style size in pixels of the position arrow.
  virtual int32_t ScaleMarkSize(int32_t size) = 0;

  // ---- Pens ----------------------------------------------------------------
  // Colours (RGB565) and pen style for the lines and polygons that follow.
  virtual void SetPenColors(uint16_t colour, uint16_t outline) = 0;
  virtual void SetArrowColors(uint16_t colour, uint16_t outline) = 0;
  virtual void SetTrafficColors(uint16_t colour, uint16_t outline) = 0;
  virtual void SetExtrusionColors(uint16_t top, uint16_t side) = 0;
  virtual void SetPenStyle(uint16_t style) = 0;

  // ---- Map geometry --------------------------------------------------------
  // Called once before a frame's extruded buildings.
  virtual void PrepareExtrusion(const ScreenRect& clip) = 0;
  // An extruded polygon of the given height (buildings), sides shaded by `shade`.
  virtual void FillExtruded(const GeoPoint* points, uint32_t count, int32_t height, uint8_t shade,
                            int32_t longitudeOffset, const ScreenRect& clip) = 0;
  // A filled polygon in an RGB565 colour.
  virtual void FillPolygon(const GeoPoint* points, uint32_t count, uint16_t colour, int32_t longitudeOffset,
                           const ScreenRect& clip) = 0;
  // A filled polygon in the pen colour.
  virtual void FillPenPolygon(const GeoPoint* points, uint32_t count, int32_t longitudeOffset,
                              const ScreenRect& clip) = 0;
  // Maps the image onto the quadrilateral: corner k shows the image point
  // (u[k], v[k]) in units of 1/0x1000000 of the image's width and height.
  virtual void DrawTexturedQuad(const GeoPoint corners[4], const int32_t u[4], const int32_t v[4], uint32_t count,
                                const Image* image, int32_t longitudeOffset, const ScreenRect& clip) = 0;
  // A line with an outline: `innerWidth` in the pen colour over `outerWidth`
  // in the outline colour. Direction 3 is both ways, 1 or 2 a one-way road
  // (arrows in the arrow colours).
  virtual void DrawOutlinedPolyline(const GeoPoint* points, uint32_t count, int32_t longitudeOffset,
                                    int32_t innerWidth, int32_t outerWidth, uint32_t styleWord1, uint32_t styleWord2,
                                    const uint32_t* references, uint32_t referenceCount, uint32_t kindWord,
                                    uint32_t direction, const ScreenRect& clip) = 0;
  // A line of the width (0: a hairline) in the pen colour.
  virtual void DrawPolyline(const GeoPoint* points, uint32_t count, int32_t longitudeOffset, int32_t width,
                            const uint32_t* references, uint32_t referenceCount, uint32_t kindWord,
                            uint32_t direction, const ScreenRect& clip) = 0;
  // A line along one side (0 or 1) of a road in the traffic colours.
  virtual void DrawSidePolyline(const GeoPoint* points, uint32_t count, int32_t longitudeOffset, uint32_t side,
                                int32_t width, const uint32_t* references, uint32_t referenceCount,
                                uint32_t kindWord, const ScreenRect& clip, bool mapSideFlag) = 0;

  // ---- Held lines ------------------------------------------------------------
  // From BeginLineBatch to EndLineBatch a painter may hold its lines back
  // and draw them together, in any way that leaves the frame as if each
  // had been drawn in turn; any other drawing call draws the held lines
  // first, and EndLineBatch draws what is still held. The map frame's
  // display list, thousands of roads, is drawn between them.
  virtual void BeginLineBatch() {}
  virtual void EndLineBatch() {}
};

}  // namespace ostrellib::graphic
