/*
 * Paints map shapes, texts and images into a 16-bit frame through the attached renderer. Geometry
 * is projected to screen points, cut at the near plane, turned into runs of pixels and written by
 * Span; texts are rendered to an image and laid down by Blit. Between BeginLineBatch and
 * EndLineBatch lines are held, then drawn last to first so that hidden parts cost little. Methods
 * that write pixels draw the held lines first, which keeps the order of the calls. Work buffers
 * are members reused from call to call, so one painter must not serve two threads at once.
 */
#include "ostrellib/raster/RasterPainter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "ostrellib/graphic/Image.h"
#include "ostrellib/graphic/PixelSpans.h"
#include "ostrellib/raster/TextLines.h"

namespace ostrellib::raster {

// Each channel's top bits are repeated in its new low bits, so that 0 stays 0 and the largest
// value becomes 255: a red of 31 gives 248 + 7 = 255, one of 16 gives 128 + 4 = 132.
uint32_t Rgb565ToArgb(uint16_t colour) {
  const uint32_t r = (colour >> 11) & 0x1F;
  const uint32_t g = (colour >> 5) & 0x3F;
  const uint32_t b = colour & 0x1F;
  return 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
}

namespace {

// What a layout record holds: the text it was laid out for, up to three
// lines of it (start, length and width each) and the box.
struct LayoutData {
  // The caller's own text, not a copy: it must stay alive and unchanged for as long as the record
  // may be drawn.
  const char16_t* text;
  int32_t length;
  // Places in the text are kept in 16 bits, which is why LayoutText refuses a length above 0xFFFF.
  uint16_t starts[3];
  uint16_t lengths[3];
  uint16_t widths[3];
  uint16_t lineCount;
  uint16_t width;
  uint16_t height;
  uint16_t lineHeight;
};
static_assert(sizeof(LayoutData) <= graphic::TextLayoutRecord::kSize, "the layout fits the mark's record");

constexpr int kMaxLayoutLines = 3;

// Half a line's width in pixels from quarter pixels; a hairline is one pixel wide.
double HalfWidth(int32_t width) { return width > 0 ? width / 8.0 : 0.5; }

// The pixel holding a screen point (pixel x covers [x, x + 1)).
int32_t PixelOf(double v) {
  // A NaN has no integer to become, so it is answered before the clamp. The clamp comes before the
  // cast because converting a value outside int32_t is undefined.
  if (std::isnan(v)) {
    return 0;
  }
  return static_cast<int32_t>(std::clamp(std::floor(v), static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
}

} // namespace

// The font service may be null: texts then measure as 0 and are not drawn. Otherwise the pointer
// is kept for later calls.
RasterPainter::RasterPainter(graphic::FontService* fonts, graphic::FontTable table)
    : fonts_(fonts), table_(std::move(table)) {}

bool RasterPainter::Attach(uint16_t* pixels, uint8_t* opacity, uint32_t width, uint32_t height, uint8_t bottomUp) {
  // Held lines belong to the frame they were clipped for, so they are drawn before the renderer
  // turns to another one.
  DrawHeldLines();
  return renderer_.Attach(pixels, opacity, width, height, bottomUp);
}

void RasterPainter::Detach() {
  // After this there is no frame to draw them into.
  DrawHeldLines();
  renderer_.Detach();
}

ScreenRect RasterPainter::FrameClip(const ScreenRect& clip) const {
  if (!renderer_.IsAttached()) {
    return ScreenRect{};
  }
  // The result is inverted when the clip lies outside the frame: columns 700 to 800 in a frame 640
  // wide give left 700 and right 640. Callers therefore test left < right and top < bottom, or run
  // loops that such bounds leave empty.
  return {std::max(clip.left, 0), std::max(clip.top, 0), std::min(clip.right, static_cast<int32_t>(renderer_.width)),
          std::min(clip.bottom, static_cast<int32_t>(renderer_.height))};
}

namespace {

// [p, p + n) set to c for 1 <= n <= 16: from four pixels on, stores of four
// pixels at both ends (overlapping where they meet), below that one by one.
inline void FillShortRun(uint16_t* p, size_t n, uint16_t c) {
  if (n >= 4) {
    // The product repeats the colour in all four 16-bit parts: 0x1234 becomes 0x1234123412341234,
    // which reads the same in either byte order. For n = 5 the stores cover pixels 0 to 3 and 1 to
    // 4, for n = 9 pixels 0 to 7 and 1 to 8, so none reaches outside the run.
    const uint64_t four = uint64_t{c} * 0x0001000100010001u;
    uint16_t* end = p + n;
    if (n >= 8) {
      std::memcpy(p, &four, 8);
      std::memcpy(p + 4, &four, 8);
      std::memcpy(end - 8, &four, 8);
      std::memcpy(end - 4, &four, 8);
    } else {
      std::memcpy(p, &four, 8);
      std::memcpy(end - 4, &four, 8);
    }
    return;
  }
  // The three stores need no further branch: n = 1 writes pixel 0 three times, n = 2 writes 0, 1,
  // 1 and n = 3 writes 0, 2, 1.
  p[0] = c;
  p[n - 1] = c;
  p[n / 2] = c;
}

} // namespace

// Inline: a wide line's runs come here by the hundred thousand a frame.
inline void RasterPainter::Span(int32_t y, int32_t x0, int32_t x1, uint16_t colour, uint8_t weight) {
  if (x1 <= x0) {
    return;
  }
  // Nothing is clipped here: the row and both ends must lie in the frame already, as a negative x0
  // would wrap when made a size_t.
  const size_t row = renderer_.RowOffset(static_cast<uint32_t>(y)) + static_cast<size_t>(x0);
  // Lines are mostly short opaque runs: written here without a call.
  if (weight >= 16 && renderer_.opacity == nullptr && x1 - x0 <= 16) {
    FillShortRun(renderer_.pixels + row, static_cast<size_t>(x1 - x0), colour);
    return;
  }
  // The colour and opacity planes share one layout, so the same offset serves both.
  graphic::FillSpan565(renderer_.pixels + row, renderer_.opacity != nullptr ? renderer_.opacity + row : nullptr,
                       static_cast<size_t>(x1 - x0), colour, weight);
}

void RasterPainter::FillOutline(const Outline& outline, uint16_t colour, const ScreenRect& clip) {
  // This also draws the held lines when the outline turns out to be empty.
  DrawHeldLines();
  outline.Fill(FrameClip(clip), [&](int32_t y, int32_t x0, int32_t x1) { Span(y, x0, x1, colour, 16); });
}

// ---- Rectangles, pixels and bitmaps -------------------------------------

namespace {

// Writes `colour` opaquely over [x0, x1) x [y0, y1) of a renderer's frame
// (already clipped to it); true when a pixel changed.
bool PaintOpaque(graphic::Renderer& r, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t colour,
                 uint8_t opacity) {
  bool changed = false;
  for (int32_t y = y0; y < y1; ++y) {
    const size_t row = r.RowOffset(static_cast<uint32_t>(y));
    uint16_t* p = r.pixels + row;
    // Compared before the row is overwritten. Once a difference is found the later rows are no
    // longer searched, only filled. A change in the opacity plane alone does not count.
    changed = changed || std::find_if(p + x0, p + x1, [colour](uint16_t v) { return v != colour; }) != p + x1;
    graphic::FillSpan565(p + x0, nullptr, static_cast<size_t>(x1 - x0), colour, 16);
    if (r.opacity != nullptr) {
      std::memset(r.opacity + row + x0, opacity, static_cast<size_t>(x1 - x0));
    }
  }
  return changed;
}

} // namespace

// The result is false both when the box misses the frame and when its pixels all had the
// background colour already.
bool RasterPainter::ClearRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  DrawHeldLines();
  const ScreenRect c = FrameClip({x0, y0, x1, y1});
  // Cleared pixels count as not drawn yet.
  return c.left < c.right && c.top < c.bottom && PaintOpaque(renderer_, c.left, c.top, c.right, c.bottom, background_, 0);
}

bool RasterPainter::FillRect565(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t colour) {
  DrawHeldLines();
  const ScreenRect c = FrameClip({x0, y0, x1, y1});
  // Differs from ClearRect in the opacity it leaves: 16 here marks the pixels as drawn.
  return c.left < c.right && c.top < c.bottom && PaintOpaque(renderer_, c.left, c.top, c.right, c.bottom, colour, 16);
}

void RasterPainter::FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t fill,
                             uint16_t borderWidth, uint32_t border, const ScreenRect& clip, bool topEdge,
                             bool bottomEdge, bool leftEdge, bool rightEdge) {
  DrawHeldLines();
  renderer_.FillRect(border, fill, left, top, right, bottom, borderWidth, &clip, topEdge, bottomEdge, leftEdge,
                     rightEdge);
}

void RasterPainter::Blit(int32_t x, int32_t y, const Image& image, uint8_t weight, const ScreenRect& clip) {
  DrawHeldLines();
  if (image.framePixels == nullptr || image.width == 0 || weight == 0) {
    return;
  }
  const ScreenRect c = FrameClip(clip);
  // Worked out in 64 bits, since x + width and y + height may pass the end of int32_t for an image
  // placed far outside the frame.
  const int64_t xs = std::max<int64_t>(c.left, x);
  const int64_t xe = std::min<int64_t>(c.right, int64_t{x} + image.width);
  const int64_t ys = std::max<int64_t>(c.top, y);
  const int64_t ye = std::min<int64_t>(c.bottom, int64_t{y} + image.height);
  if (xs >= xe) {
    return;
  }
  for (int64_t ty = ys; ty < ye; ++ty) {
    // Counted from the image's own top, so rows cut off by the clip are skipped in the source as
    // well: with y = -3 the first row painted is source row 3.
    const size_t sourceRow = static_cast<size_t>(ty - y) * image.width;
    const size_t row = renderer_.RowOffset(static_cast<uint32_t>(ty));
    uint16_t* p = renderer_.pixels + row;
    uint8_t* o = renderer_.opacity != nullptr ? renderer_.opacity + row : nullptr;
    if (o == nullptr) {
      // Without an opacity plane a pixel is the blend of its own, as a span
      // of one pixel would be written, without a call for each.
      const size_t s = sourceRow + static_cast<size_t>(xs - x);
      // The alpha and the pixels are laid out alike, so one index s finds both.
      if (image.frameAlpha != nullptr) {
        graphic::BlendAlphaRow565(p + xs, image.framePixels + s, image.frameAlpha + s, static_cast<size_t>(xe - xs),
                                  weight);
        continue;
      }
      for (int64_t tx = xs; tx < xe; ++tx) {
        p[tx] = graphic::BlendRgb565(weight, image.framePixels[s + static_cast<size_t>(tx - xs)], p[tx]);
      }
      continue;
    }
    for (int64_t tx = xs; tx < xe; ++tx) {
      const size_t s = sourceRow + static_cast<size_t>(tx - x);
      uint8_t w = weight;
      if (image.frameAlpha != nullptr) {
        // Both weights run to 16, so their product is divided by 16: a pixel of weight 8 drawn at
        // weight 8 is left with 4.
        w = static_cast<uint8_t>(graphic::AlphaToWeight(uint32_t{image.frameAlpha[s]} << 24) * weight / 16);
      }
      graphic::FillSpan565(p + tx, o != nullptr ? o + tx : nullptr, 1, image.framePixels[s], w);
    }
  }
}

void RasterPainter::DrawBitmap(int32_t x, int32_t y, const Image* image, const ScreenRect& clip) {
  if (image != nullptr) {
    Blit(x, y, *image, 16, clip);
  }
}

void RasterPainter::PutPixel(int32_t x, int32_t y, uint32_t colour, const ScreenRect& clip) {
  DrawHeldLines();
  const ScreenRect c = FrameClip(clip);
  if (x >= c.left && x < c.right && y >= c.top && y < c.bottom) {
    // The test above has put the pixel inside the frame, as Span needs.
    Span(y, x, x + 1, Rgb888ToRgb565(colour), graphic::AlphaToWeight(colour));
  }
}

void RasterPainter::BlendRow(int32_t y, uint16_t colour, uint32_t weight, const ScreenRect& clip) {
  DrawHeldLines();
  const ScreenRect c = FrameClip(clip);
  if (y >= c.top && y < c.bottom && c.left < c.right) {
    // Held to 16 before it is narrowed: a weight of 256 would otherwise become 0 and the row would
    // vanish.
    Span(y, c.left, c.right, colour, static_cast<uint8_t>(std::min<uint32_t>(weight, 16)));
  }
}

// ---- Fonts and texts ------------------------------------------------------

const graphic::FontSpec& RasterPainter::Spec(uint32_t font) const {
  // Looked up with find, so asking for an unknown font adds no entry to the table; it gets the
  // default spec.
  const auto it = table_.find(font);
  return it != table_.end() ? it->second : defaultSpec_;
}

int32_t RasterPainter::FontHeight(uint32_t font) { return fonts_ != nullptr ? fonts_->LineHeight(font) : 0; }

// Lines carry no padding above or below them: a text box centres its line.
int32_t RasterPainter::FontMetric(uint32_t) { return 0; }

uint32_t RasterPainter::TextColor(uint32_t font) { return Spec(font).textColor; }
uint32_t RasterPainter::SelectedTextColor(uint32_t font) { return Spec(font).selectedTextColor; }
uint32_t RasterPainter::SelectionColor(uint32_t font) { return Spec(font).selectionColor; }

int32_t RasterPainter::TextWidth(const char16_t* text, int32_t length, uint32_t font, uint32_t textFlags, uint32_t) {
  return fonts_ != nullptr ? fonts_->TextWidth(text, length, font, textFlags, false) : 0;
}

bool RasterPainter::MeasureText(const char16_t* text, int32_t length, uint32_t font, uint16_t& width,
                                uint16_t& height, uint16_t& verticalOffset, uint32_t, const void*) {
  // On failure the three results are left as the caller had them.
  if (fonts_ == nullptr || text == nullptr || length < 0) {
    return false;
  }
  // Held to 16 bits, so that a very wide text reports 0xFFFF and not a small wrapped number.
  width = static_cast<uint16_t>(std::clamp(fonts_->TextWidth(text, length, font, 0, false), 0, 0xFFFF));
  height = static_cast<uint16_t>(std::clamp(fonts_->LineHeight(font), 0, 0xFFFF));
  verticalOffset = 0;
  return true;
}

bool RasterPainter::LayoutText(graphic::TextLayoutRecord* layout, const char16_t* text, int32_t length, uint32_t font,
                               uint16_t& width, uint16_t& height, uint16_t& verticalOffset, uint32_t layoutWord,
                               const void*) {
  if (layout == nullptr || fonts_ == nullptr || text == nullptr || length < 0 || length > 0xFFFF) {
    return false;
  }
  // The low half of the word is the widest a line should be; 0 sets no limit and gives a single
  // line.
  const int32_t limit = static_cast<int32_t>(layoutWord & 0xFFFF);
  LayoutData data{};
  data.text = text;
  data.length = length;
  data.lineHeight = static_cast<uint16_t>(std::clamp(fonts_->LineHeight(font), 0, 0xFFFF));
  auto widthOf = [&](int32_t from, int32_t to) { return fonts_->TextWidth(text + from, to - from, font, 0, false); };
  // Greedy lines of whole words; a third line takes the rest of the text.
  int32_t start = 0;
  // An empty text runs no round: it succeeds with no lines and a box of 0 by 0.
  while (start < length && data.lineCount < kMaxLayoutLines) {
    int32_t end = length;
    // With a limit of 5 and characters 1 wide, "aa bb cc dd" is 11 wide and must break. The space
    // at 2 fits, the one at 5 gives exactly 5 and fits, the one at 8 is too far, so the line ends
    // at 5. The rest, "cc dd", is 5 wide and becomes the second line whole.
    if (data.lineCount + 1 < kMaxLayoutLines && limit > 0 && widthOf(start, length) > limit) {
      int32_t fit = -1;
      for (int32_t i = start + 1; i < length; ++i) {
        if (text[i] == u' ') {
          // The first space is taken even when the word before it is too wide, so a long word gets
          // a line of its own and is not cut.
          if (widthOf(start, i) > limit && fit >= 0) {
            break;
          }
          fit = i;
        }
      }
      // Without a space there is nowhere to break, and the line keeps the rest of the text in
      // spite of the limit.
      if (fit >= 0) {
        end = fit;
      }
    }
    const int32_t lineWidth = widthOf(start, end);
    data.starts[data.lineCount] = static_cast<uint16_t>(start);
    data.lengths[data.lineCount] = static_cast<uint16_t>(end - start);
    data.widths[data.lineCount] = static_cast<uint16_t>(std::clamp(lineWidth, 0, 0xFFFF));
    data.width = std::max(data.width, data.widths[data.lineCount]);
    ++data.lineCount;
    // Steps over the space at the break, which belongs to neither line. After the last line this
    // lies past the text and ends the loop.
    start = end + 1;
  }
  data.height = static_cast<uint16_t>(std::min(data.lineCount * data.lineHeight, 0xFFFF));
  // Copied as bytes, here and in DrawLayout, so the record's storage need not be aligned or typed
  // as LayoutData.
  std::memcpy(layout->bytes, &data, sizeof data);
  width = data.width;
  height = data.height;
  verticalOffset = 0;
  return true;
}

void RasterPainter::TextAt(int32_t x, int32_t y, const char16_t* text, int32_t length, uint32_t font,
                           uint32_t textFlags, uint32_t argb, bool bold, const ScreenRect& clip) {
  if (fonts_ == nullptr || text == nullptr || length <= 0 || !renderer_.IsAttached()) {
    return;
  }
  // Rendered with full alpha; the colour's own alpha becomes the weight of the Blit instead, so it
  // is applied once. The image text_ is reused by the next text.
  if (fonts_->RenderText(text, length, font, textFlags, argb | 0xFF000000u, bold, text_)) {
    Blit(x, y, text_, graphic::AlphaToWeight(argb), clip);
  }
}

void RasterPainter::DrawString(int32_t x, int32_t y, const char16_t* text, int32_t length, uint32_t font,
                               uint32_t textFlags, uint32_t colourWord, bool flag1, bool flag2,
                               const ScreenRect& clip) {
  // A word with an empty upper half is taken as a 16-bit colour: 0xF800 becomes 0xFFFF0000. An
  // ARGB colour whose alpha and red are both 0 is therefore read as a 16-bit one too.
  const uint32_t argb = (colourWord >> 16) == 0 ? Rgb565ToArgb(static_cast<uint16_t>(colourWord)) : colourWord;
  // The two flags are read together: flag1 alone hides the text, both together make it bold, and
  // without flag1 it is drawn plain.
  if (!flag2 && flag1) {
    // A password: one "*" per character, as the edit box measures it.
    const std::u16string stars(static_cast<size_t>(CountCodePoints(text, length)), u'*');
    TextAt(x, y, stars.data(), static_cast<int32_t>(stars.size()), font, textFlags, argb, false, clip);
    return;
  }
  TextAt(x, y, text, length, font, textFlags, argb, flag2 && flag1, clip);
}

void RasterPainter::DrawText(int32_t x, int32_t y, const char16_t* text, int32_t length, uint32_t font,
                             uint32_t textFlags, const ScreenRect& clip) {
  TextAt(x, y, text, length, font, textFlags, TextColor(font), false, clip);
}

void RasterPainter::DrawLayout(int32_t x, int32_t y, const graphic::TextLayoutRecord* layout, uint32_t font, uint32_t,
                               uint32_t textFlags, const ScreenRect& clip) {
  if (layout == nullptr) {
    return;
  }
  LayoutData data;
  std::memcpy(&data, layout->bytes, sizeof data);
  // A record filled with zeros has no text and draws nothing.
  if (data.text == nullptr) {
    return;
  }
  for (int i = 0; i < std::min<int>(data.lineCount, kMaxLayoutLines); ++i) {
    TextAt(x + (data.width - data.widths[i]) / 2, y + i * data.lineHeight, data.text + data.starts[i],
           data.lengths[i], font, textFlags, TextColor(font), false, clip);
  }
}

void RasterPainter::DrawWrappedText(const graphic::WrappedText& lines) {
  if (fonts_ == nullptr || lines.text == nullptr || lines.lineStarts == nullptr || lines.lineLengths == nullptr) {
    return;
  }
  const int32_t lineHeight = fonts_->LineHeight(lines.font);
  const int64_t total = int64_t{lineHeight} * lines.lineCount;
  int64_t dy = 0;
  // Text as tall as its box or taller starts at the top whatever the alignment. Otherwise the
  // upper four bits choose: for 60 pixels of lines in a height of 100, 0x10 gives 0, 0x20 gives 40
  // and other values 20.
  if (total < lines.height) {
    const int32_t vertical = lines.alignment & 0xF0;
    dy = vertical == 0x10 ? 0 : vertical == 0x20 ? lines.height - total : (lines.height - total) / 2;
  }
  for (int32_t i = 0; i < lines.lineCount; ++i) {
    const char16_t* line = lines.text + lines.lineStarts[i];
    const int32_t length = lines.lineLengths[i];
    const int32_t w = fonts_->TextWidth(line, length, lines.font, 0, false);
    // The lower four bits choose the side: 2 sets the line against the right edge, 3 in the
    // middle, and other values on the left. A line wider than the box gets a negative dx for 2 and
    // 3 and sticks out on the left.
    const int32_t horizontal = lines.alignment & 0x0F;
    const int32_t dx = horizontal == 2 ? lines.width - w : horizontal == 3 ? (lines.width - w) / 2 : 0;
    TextAt(lines.x + dx, static_cast<int32_t>(lines.y + dy + int64_t{i} * lineHeight), line, length, lines.font, 0,
           TextColor(lines.font), false, lines.clip);
  }
}

// ---- View and projection --------------------------------------------------

// Both modes take the view; the largest line width and the frame's clip of
// mode 1 change nothing here (every drawing call brings its clip).
void RasterPainter::SetView(uint32_t, const graphic::PainterView& view, int32_t, const ScreenRect&) {
  // Held lines need not be drawn first: they were projected when they were held and keep their
  // screen points.
  projection_.SetView(view);
}

void RasterPainter::MapToScreen(int32_t& x, int32_t& y, const GeoPoint* point, int32_t longitudeOffset) {
  if (point == nullptr) {
    return;
  }
  // A null point has left x and y as they were; a point far outside the screen is held to the
  // range of int32_t by PixelOf.
  const Vec2 s = projection_.ToScreen(*point, longitudeOffset);
  x = PixelOf(s.x);
  y = PixelOf(s.y);
}

// The map point under the pixel's centre.
void RasterPainter::ScreenToMap(GeoPoint& out, int32_t x, int32_t y) { out = projection_.ToMap(x + 0.5, y + 0.5); }

int32_t RasterPainter::ScaleWidth(int32_t width) { return width; }
int32_t RasterPainter::ScaleMarkSize(int32_t size) { return size; }

// ---- Pens ----------------------------------------------------------------

void RasterPainter::SetPenColors(uint16_t colour, uint16_t outline) {
  // A held pass carries its own colour, so changing the pen leaves the lines held so far as they
  // are. An outline of 0 means that none is drawn.
  penColour_ = colour;
  penOutline_ = outline;
}
// Arrow marks are drawn in the first colour only.
void RasterPainter::SetArrowColors(uint16_t colour, uint16_t) { arrowColour_ = colour; }
void RasterPainter::SetTrafficColors(uint16_t colour, uint16_t outline) {
  trafficColour_ = colour;
  trafficOutline_ = outline;
}
void RasterPainter::SetExtrusionColors(uint16_t top, uint16_t side) {
  extrusionTop_ = top;
  extrusionSide_ = side;
}
// Every pen style draws solid.
void RasterPainter::SetPenStyle(uint16_t) {}

// ---- Map geometry ----------------------------------------------------------

void RasterPainter::ProjectPolygon(const GeoPoint* points, uint32_t count, int32_t longitudeOffset,
                                   std::vector<Vec2>& out) const {
  out.clear();
  if (points == nullptr) {
    return;
  }
  // In ground coordinates y is the distance forward. Points nearer than this never reach
  // GroundToScreen.
  const double near = projection_.NearForward();
  // Clipped against the near plane (forward >= near) in ground coordinates.
  for (uint32_t i = 0; i < count; ++i) {
    const Vec2 a = projection_.ToGround(points[i], longitudeOffset);
    // The remainder joins the last point to the first, so the contour is closed here without
    // repeating a point.
    const Vec2 b = projection_.ToGround(points[(i + 1) % count], longitudeOffset);
    const bool aIn = a.y >= near;
    const bool bIn = b.y >= near;
    if (aIn) {
      out.push_back(projection_.GroundToScreen(a));
    }
    if (aIn != bIn) {
      // The ends lie on different sides, so the divisor is not 0. With near = 4, a.y = 2 and b.y =
      // 10, t is 2 / 8 = 0.25. The crossing is given near itself as its y, free of rounding.
      const double t = (near - a.y) / (b.y - a.y);
      out.push_back(projection_.GroundToScreen({a.x + (b.x - a.x) * t, near}));
    }
  }
}

void RasterPainter::ProjectPolyline(const GeoPoint* points, uint32_t count, int32_t longitudeOffset) {
  // Each entry is the index just past a piece's last point in line_.points, and the next piece
  // begins there.
  line_.pieceEnds.clear();
  std::vector<Vec2>& out = line_.points;
  if (points == nullptr || count == 0) {
    out.clear();
    return;
  }
  if (!projection_.Tilted()) {
    // Nothing lies behind the camera: one piece. The points are written
    // over the last line's, most often as many.
    out.resize(count);
    projection_.ToScreenFlat(points, count, longitudeOffset, out.data());
    line_.pieceEnds.push_back(count);
    return;
  }
  out.clear();
  const double near = projection_.NearForward();
  // Each point is carried over as the next segment's start, so it is brought to the ground once.
  Vec2 previous = projection_.ToGround(points[0], longitudeOffset);
  if (previous.y >= near) {
    out.push_back(projection_.GroundToScreen(previous));
  }
  for (uint32_t i = 1; i < count; ++i) {
    const Vec2 g = projection_.ToGround(points[i], longitudeOffset);
    const bool aIn = previous.y >= near;
    const bool bIn = g.y >= near;
    // For four points of which only the third is too near, the output is p0, p1, crossing,
    // crossing, p3 with the ends 3 and 5. The gap must split the line, or a stroke would join the
    // two crossings.
    if (aIn != bIn) {
      const double t = (near - previous.y) / (g.y - previous.y);
      out.push_back(projection_.GroundToScreen({previous.x + (g.x - previous.x) * t, near}));
      if (aIn) {
        line_.pieceEnds.push_back(out.size());
      }
    }
    if (bIn) {
      out.push_back(projection_.GroundToScreen(g));
    }
    previous = g;
  }
  // Closes the piece still open at the end. Without the comparison a line that ends too near would
  // gain an empty piece.
  if (out.size() > (line_.pieceEnds.empty() ? 0 : line_.pieceEnds.back())) {
    line_.pieceEnds.push_back(out.size());
  }
}

void RasterPainter::ShiftLine(double shift) {
  // Each point moves along the mean normal of its segments.
  shifted_.resize(line_.points.size());
  size_t start = 0;
  for (const size_t end : line_.pieceEnds) {
    const Vec2* piece = line_.points.data() + start;
    const size_t size = end - start;
    for (size_t i = 0; i < size; ++i) {
      double nx = 0;
      double ny = 0;
      // The segments before and after the point. The first point takes its one segment twice,
      // which does not matter as the sum is scaled to length 1 below; at the last point the second
      // index has no segment and is passed over.
      for (const size_t s : {i == 0 ? i : i - 1, i}) {
        if (s + 1 < size) {
          const double dx = piece[s + 1].x - piece[s].x;
          const double dy = piece[s + 1].y - piece[s].y;
          const double length = std::hypot(dx, dy);
          if (length > 0) {
            nx += -dy / length;
            ny += dx / length;
          }
        }
      }
      const double n = std::hypot(nx, ny);
      // The point moves by exactly shift, so corners are not lengthened. A line running towards
      // larger x has the normal (0, 1) and moves towards larger y for a positive shift. Where no
      // normal is left, as between segments that turn straight back, the point stays.
      shifted_[start + i] = n > 0 ? Vec2{piece[i].x + nx / n * shift, piece[i].y + ny / n * shift} : piece[i];
    }
    start = end;
  }
  line_.points.swap(shifted_);
}

namespace {

// Each segment of each piece of a line: its length and normal.
void MeasureSegments(const Vec2* points, const size_t* pieceEnds, size_t pieceCount, LineSegment* segments) {
  size_t start = 0;
  for (size_t k = 0; k < pieceCount; ++k) {
    const size_t end = pieceEnds[k];
    for (size_t i = start; i + 1 < end; ++i) {
      const Vec2 a = points[i];
      const Vec2 b = points[i + 1];
      LineSegment& segment = segments[i];
      segment.length = std::hypot(b.x - a.x, b.y - a.y);
      // From (0, 0) to (3, 4) the length is 5 and the normal (-0.8, 0.6). Repeated points give a
      // length of 0 and a normal of 0 instead of a division by 0.
      segment.normalX = segment.length > 0 ? -(b.y - a.y) / segment.length : 0;
      segment.normalY = segment.length > 0 ? (b.x - a.x) / segment.length : 0;
    }
    start = end;
  }
}

} // namespace

void RasterPainter::Stroke(const GeoPoint* points, uint32_t count, int32_t longitudeOffset, int32_t innerWidth,
                           int32_t outerWidth, uint16_t colour, uint16_t outline, uint32_t direction,
                           const ScreenRect& clip, double sideShift) {
  if (!renderer_.IsAttached()) {
    return;
  }
  // From here on line_ holds this line; both passes and the arrow marks read it.
  ProjectPolyline(points, count, longitudeOffset);
  if (sideShift != 0) {
    ShiftLine(sideShift);
  }
  // Taken after the shift, since StrokePieces bounds the drawing by this box.
  line_.box = BoxOfPoints(line_.points.data(), line_.points.size());
  // Tells StrokePieces that this line's points are not among the held ones yet.
  lineHeld_ = false;
  const bool arrows = (direction == 1 || direction == 2) && innerWidth > 0;
  // Held lines are measured when drawn, and most of a far map's never are.
  if (!holdLines_ || arrows) {
    line_.segments.resize(line_.points.size());
    MeasureSegments(line_.points.data(), line_.pieceEnds.data(), line_.pieceEnds.size(), line_.segments.data());
  }
  // The wider pass goes first so that the inner one covers its middle and leaves the rim showing.
  if (outline != 0 && outerWidth > innerWidth) {
    StrokePieces(HalfWidth(outerWidth), outline, clip);
  }
  const double r = HalfWidth(innerWidth);
  StrokePieces(r, colour, clip);
  if (!arrows) {
    return;
  }
  // One-way marks: a small triangle in the middle of each long enough
  // segment, pointing the way the road runs.
  outline_.Clear();
  const double sign = direction == 1 ? 1 : -1;
  // Marks do not shrink below this size on thin lines. A segment needs six times it: with r = 2,
  // those shorter than 12 pixels get no mark, which also keeps the divisions below away from a
  // length of 0.
  const double size = std::max(r, 2.0);
  size_t start = 0;
  for (const size_t end : line_.pieceEnds) {
    for (size_t i = start; i + 1 < end; ++i) {
      const Vec2 a = line_.points[i];
      const Vec2 b = line_.points[i + 1];
      const double length = line_.segments[i].length;
      if (length < 6 * size) {
        continue;
      }
      const double ux = (b.x - a.x) / length * sign;
      const double uy = (b.y - a.y) / length * sign;
      const Vec2 mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
      // The tip lies 1.2 sizes ahead of the middle and the base 0.6 behind it, 0.8 to either side.
      // For size 2 along x that is a tip at +2.4 and base corners at -1.2, 1.6 above and below.
      const Vec2 triangle[3] = {{mid.x + ux * size * 1.2, mid.y + uy * size * 1.2},
                                {mid.x - ux * size * 0.6 - uy * size * 0.8, mid.y - uy * size * 0.6 + ux * size * 0.8},
                                {mid.x - ux * size * 0.6 + uy * size * 0.8, mid.y - uy * size * 0.6 - ux * size * 0.8}};
      outline_.AddContour(triangle, 3);
    }
    start = end;
  }
  // In a batch this first draws the lines held so far, this one included, so that the marks lie on
  // top of their road.
  FillOutline(outline_, arrowColour_, clip);
}

void RasterPainter::StrokePieces(double r, uint16_t colour, const ScreenRect& clip) {
  // The box grown for the pen's half width and cut to the frame. A line that misses it is neither
  // held nor measured for this pass.
  const ScreenRect c = StrokeBounds(line_.box, r, FrameClip(clip));
  if (c.left >= c.right || c.top >= c.bottom) {
    return;
  }
  if (holdLines_) {
    // The outline and the inner pass share one copy of the points; whichever comes first stores
    // it.
    if (!lineHeld_) {
      HoldLine();
    }
    // The bounds are already cut to the present frame, which is why held passes must be drawn
    // before the frame changes.
    heldPasses_.push_back({heldLines_.size() - 1, r, colour, c});
    return;
  }
  auto write = [&](int32_t y, int32_t x0, int32_t x1) { Span(y, x0, x1, colour, 16); };
  GatherPieces(line_.points.data(), line_.segments.data(), line_.pieceEnds.data(), line_.pieceEnds.size(), r, c,
               write, [&] { runs_.Flush(write); });
}

// Shared by direct and held drawing, which differ in the write and flush they pass. Piece ends
// count from the points given, not from the start of a larger buffer. Runs may reach write while
// parts are still being added, so write must be ready from the start.
template <typename Write, typename Flush>
void RasterPainter::GatherPieces(const Vec2* points, const LineSegment* segments, const size_t* pieceEnds,
                                 size_t pieceCount, double r, const ScreenRect& bounds, Write& write,
                                 Flush&& flush) {
  // Pens are opaque, so a pixel that two parts cover takes the same colour
  // twice: the parts' runs are gathered and written merged.
  // The parts are filled within the box they lie in, which is the narrow
  // box that the runs are gathered in when the line is short.
  auto gather = [&](int32_t y, int32_t x0, int32_t x1) { runs_.Add(y, x0, x1, write); };
  // Must come before the first part is added, as it sets the box that the runs are gathered in.
  runs_.Begin(bounds);
  size_t start = 0;
  for (size_t k = 0; k < pieceCount; ++k) {
    const size_t end = pieceEnds[k];
    FillStrokePiece(points + start, segments + start, end - start, r, bounds, gather,
                    [&](Vec2 centre) { runs_.AddDisc(centre, r, write); },
                    [&](const Vec2* corners) { runs_.AddConvex(corners, 4, write); });
    start = end;
  }
  // Without this the runs still gathered for this line would not be painted.
  flush();
}

void RasterPainter::HoldLine() {
  // The piece ends are copied unchanged and go on counting from the line's own first point.
  heldPoints_.insert(heldPoints_.end(), line_.points.begin(), line_.points.end());
  heldPieceEnds_.insert(heldPieceEnds_.end(), line_.pieceEnds.begin(), line_.pieceEnds.end());
  // A line is known by where it ends in the shared buffers; it begins where the one before ends.
  // Lines of 5 and 3 points have the ends 5 and 8, so the second takes points 5 to 7. The false
  // says that its segments are not measured yet.
  heldLines_.push_back({heldPoints_.size(), heldPieceEnds_.size(), false});
  lineHeld_ = true;
}

void RasterPainter::BeginLineBatch() { holdLines_ = true; }

void RasterPainter::EndLineBatch() {
  // Drawing the lines does not itself end the batch: when another drawing call causes it midway,
  // later lines are held again.
  DrawHeldLines();
  holdLines_ = false;
}

void RasterPainter::DrawHeldLines() {
  // A line is held just before its first pass, so without passes there are no points to drop
  // either.
  if (heldPasses_.empty()) {
    return;
  }
  // Last to first: a pass writes only the pixels that no later pass
  // covers, which is where the frame shows it. A held pass's bounds lie in
  // the frame it was held for, which is still the one attached.
  coverage_.Reset(static_cast<int32_t>(renderer_.width), static_cast<int32_t>(renderer_.height));
  // Counted down inside the condition because an unsigned index cannot go below 0. A line's inner
  // pass was held after its outline, so it is painted first and the outline fills only the rim.
  for (size_t i = heldPasses_.size(); i-- > 0;) {
    const HeldPass& pass = heldPasses_[i];
    if (coverage_.Covers(pass.bounds)) {
      continue;
    }
    // The first line has none before it and starts from a zero end.
    const HeldLineEnd from = pass.line == 0 ? HeldLineEnd{} : heldLines_[pass.line - 1];
    HeldLineEnd& to = heldLines_[pass.line];
    if (!to.measured) {
      // A line's two passes share its segments. The room for them only
      // grows: what it holds from earlier lines is measured again before use.
      if (heldSegments_.size() < heldPoints_.size()) {
        heldSegments_.resize(heldPoints_.size());
      }
      MeasureSegments(heldPoints_.data() + from.points, heldPieceEnds_.data() + from.pieces, to.pieces - from.pieces,
                      heldSegments_.data() + from.points);
      to.measured = true;
    }
    // If a later road has taken columns 10 to 19 of a row, an earlier run from 5 to 24 is painted
    // as 5 to 9 and 20 to 24, and the whole run is then marked.
    auto paint = [&](int32_t y, int32_t x0, int32_t x1) { Span(y, x0, x1, pass.colour, 16); };
    auto write = [&](int32_t y, int32_t x0, int32_t x1) { coverage_.Take(y, x0, x1, paint); };
    // Points and segments are offset alike, so a segment keeps the index of its first point.
    GatherPieces(heldPoints_.data() + from.points, heldSegments_.data() + from.points,
                 heldPieceEnds_.data() + from.pieces, to.pieces - from.pieces, pass.r, pass.bounds, write,
                 [&] { runs_.FlushUncovered(coverage_, paint); });
  }
  // The marks must not last into the next batch, where they would hide lines that nothing covers.
  coverage_.Clear();
  heldPoints_.clear();
  heldPieceEnds_.clear();
  heldLines_.clear();
  heldPasses_.clear();
  // The stored points are gone: left true, the next pass would refer to a line no longer in
  // heldLines_.
  lineHeld_ = false;
}

// Widths are in quarter pixels, so adding 8 gives a pixel on each side: width 16 has a half width
// of 2 and its outline one of 3. A width of 0 draws a hairline without an outline, since 0 is not
// greater than 0.
void RasterPainter::DrawPolyline(const GeoPoint* points, uint32_t count, int32_t longitudeOffset, int32_t width,
                                 const uint32_t*, uint32_t, uint32_t, uint32_t direction, const ScreenRect& clip) {
  // With an outline colour a wide line gets a one-pixel outline.
  Stroke(points, count, longitudeOffset, width, width > 0 ? width + 8 : 0, penColour_, penOutline_, direction, clip,
         0);
}

// The caller gives both widths here; the rim shows for half their difference on each side, and not
// at all when outerWidth is not the larger.
void RasterPainter::DrawOutlinedPolyline(const GeoPoint* points, uint32_t count, int32_t longitudeOffset,
                                         int32_t innerWidth, int32_t outerWidth, uint32_t, uint32_t, const uint32_t*,
                                         uint32_t, uint32_t, uint32_t direction, const ScreenRect& clip) {
  Stroke(points, count, longitudeOffset, innerWidth, outerWidth, penColour_, penOutline_, direction, clip, 0);
}

void RasterPainter::DrawSidePolyline(const GeoPoint* points, uint32_t count, int32_t longitudeOffset, uint32_t side,
                                     int32_t width, const uint32_t*, uint32_t, uint32_t, const ScreenRect& clip,
                                     bool mapSideFlag) {
  // At least 16 quarter pixels, which is 4 pixels, so that the band stays visible.
  const int32_t w = std::max(width, 16);
  // Beside the road's centre line, on the side that the side bit and the
  // map's side flag choose together.
  const double shift = ((side != 0) != mapSideFlag ? 1.0 : -1.0) * HalfWidth(w);
  // Shifted by half its width, the band has one edge on the road's centre line: w = 24 moves it 3
  // pixels and it reaches from 0 to 6. A direction of 3 asks for no arrow marks.
  Stroke(points, count, longitudeOffset, w, w + 8, trafficColour_, trafficOutline_, 3, clip, shift);
}

void RasterPainter::FillPolygon(const GeoPoint* points, uint32_t count, uint16_t colour, int32_t longitudeOffset,
                                const ScreenRect& clip) {
  if (!renderer_.IsAttached() || count < 3) {
    return;
  }
  // Cutting at the near plane may leave fewer than three points; AddContour then adds nothing and
  // nothing is filled.
  ProjectPolygon(points, count, longitudeOffset, points_);
  outline_.Clear();
  outline_.AddContour(points_.data(), points_.size());
  FillOutline(outline_, colour, clip);
}

void RasterPainter::FillPenPolygon(const GeoPoint* points, uint32_t count, int32_t longitudeOffset,
                                   const ScreenRect& clip) {
  FillPolygon(points, count, penColour_, longitudeOffset, clip);
}

void RasterPainter::PrepareExtrusion(const ScreenRect&) {}

void RasterPainter::FillExtruded(const GeoPoint* points, uint32_t count, int32_t height, uint8_t shade,
                                 int32_t longitudeOffset, const ScreenRect& clip) {
  if (!renderer_.IsAttached() || count < 3) {
    return;
  }
  ProjectPolygon(points, count, longitudeOffset, points_);
  const size_t n = points_.size();
  if (n < 3) {
    return;
  }
  // The roof is the base moved up the screen by height pixels, the same for each corner whatever
  // its distance.
  std::vector<Vec2> roof(points_);
  for (Vec2& p : roof) {
    p.y -= height;
  }
  // The walls from the farthest (highest on the screen) to the nearest, so
  // that nearer walls cover farther ones; then the roof over them all.
  std::vector<size_t> walls(n);
  for (size_t i = 0; i < n; ++i) {
    walls[i] = i;
  }
  std::sort(walls.begin(), walls.end(), [&](size_t a, size_t b) {
    return std::max(points_[a].y, points_[(a + 1) % n].y) < std::max(points_[b].y, points_[(b + 1) % n].y);
  });
  // Colour 0 is blended over the side colour, with the shade as its alpha.
  const uint16_t wallColour = graphic::BlendRgb565(graphic::AlphaToWeight(uint32_t{shade} << 24), 0, extrusionSide_);
  for (const size_t i : walls) {
    const size_t j = (i + 1) % n;
    // Along the base and back along the roof, so that the four corners form a loop that does not
    // cross itself when the roof is straight above.
    const Vec2 wall[4] = {points_[i], points_[j], roof[j], roof[i]};
    outline_.Clear();
    outline_.AddContour(wall, 4);
    FillOutline(outline_, wallColour, clip);
  }
  outline_.Clear();
  // Filled last, over whatever the walls painted inside it.
  outline_.AddContour(roof.data(), n);
  FillOutline(outline_, extrusionTop_, clip);
}

void RasterPainter::DrawTexturedQuad(const GeoPoint corners[4], const int32_t u[4], const int32_t v[4],
                                     uint32_t count, const Image* image, int32_t longitudeOffset,
                                     const ScreenRect& clip) {
  DrawHeldLines();
  if (!renderer_.IsAttached() || corners == nullptr || u == nullptr || v == nullptr || count != 4 ||
      image == nullptr || image->framePixels == nullptr || image->width == 0 || image->height == 0) {
    return;
  }
  Vec2 q[4];
  const double near = projection_.NearForward();
  for (int k = 0; k < 4; ++k) {
    const Vec2 g = projection_.ToGround(corners[k], longitudeOffset);
    if (g.y < near) {
      return;  // a corner behind the camera: nothing sensible to map
    }
    q[k] = projection_.GroundToScreen(g);
  }
  // The quad as the triangles 0-1-2 and 0-2-3; each pixel centre takes the
  // image point interpolated in the triangle it lies in.
  struct Triangle {
    int a, b, c;
    double det;
  };
  Triangle triangles[2] = {{0, 1, 2, 0}, {0, 2, 3, 0}};
  for (Triangle& t : triangles) {
    // Twice the triangle's signed area. The sign does not matter, because the shares below are
    // divided by it; 0 marks a triangle without area, which is passed over to avoid that division.
    t.det = (q[t.b].x - q[t.a].x) * (q[t.c].y - q[t.a].y) - (q[t.c].x - q[t.a].x) * (q[t.b].y - q[t.a].y);
  }
  const double w = image->width;
  const double h = image->height;
  outline_.Clear();
  outline_.AddContour(q, 4);
  // Filled directly and not through FillOutline, because each pixel has a colour of its own; held
  // lines were drawn at the top of the method.
  outline_.Fill(FrameClip(clip), [&](int32_t y, int32_t x0, int32_t x1) {
    const size_t row = renderer_.RowOffset(static_cast<uint32_t>(y));
    const double py = y + 0.5;
    for (int32_t x = x0; x < x1; ++x) {
      const double px = x + 0.5;
      for (const Triangle& t : triangles) {
        if (t.det == 0) {
          continue;
        }
        // l0, l1 and l2 are the corners' shares in the point and add up to 1. For corners (0, 0),
        // (4, 0), (4, 4) and the centre (2.5, 1.5), det is 16, l1 is 4 / 16 = 0.25, l2 is 6 / 16 =
        // 0.375 and l0 is 0.375.
        const double l1 = ((px - q[t.a].x) * (q[t.c].y - q[t.a].y) - (q[t.c].x - q[t.a].x) * (py - q[t.a].y)) / t.det;
        const double l2 = ((q[t.b].x - q[t.a].x) * (py - q[t.a].y) - (px - q[t.a].x) * (q[t.b].y - q[t.a].y)) / t.det;
        const double l0 = 1 - l1 - l2;
        constexpr double kSlack = -1e-9;
        // Only the first triangle is tested, with a little slack for rounding on the shared
        // diagonal. What it refuses falls to the second without a test, so rounding leaves no gaps
        // between the two.
        if (&t == &triangles[0] && (l0 < kSlack || l1 < kSlack || l2 < kSlack)) {
          continue;
        }
        // 16777216 stands for the image's full width or height: u = 8388608 in an image 64 wide
        // gives column 32.
        const double su = (l0 * u[t.a] + l1 * u[t.b] + l2 * u[t.c]) / 16777216.0 * w;
        const double sv = (l0 * v[t.a] + l1 * v[t.b] + l2 * v[t.c]) / 16777216.0 * h;
        // A coordinate at the far edge gives w itself, one past the last column, and rounding may
        // give a little less than 0; both are held inside the image.
        const size_t tx = static_cast<size_t>(std::clamp(std::floor(su), 0.0, w - 1));
        const size_t ty = static_cast<size_t>(std::clamp(std::floor(sv), 0.0, h - 1));
        const size_t s = ty * image->width + tx;
        const uint8_t weight = image->frameAlpha != nullptr
                                   ? graphic::AlphaToWeight(uint32_t{image->frameAlpha[s]} << 24)
                                   : uint8_t{16};
        graphic::FillSpan565(renderer_.pixels + row + x,
                             renderer_.opacity != nullptr ? renderer_.opacity + row + x : nullptr, 1,
                             image->framePixels[s], weight);
        // The pixel is done: going on to the second triangle would blend it twice.
        break;
      }
    }
  });
}

} // namespace ostrellib::raster
