/*
 * Fills and frames rectangles in an RGB565 frame that stays the caller's. Attach has to succeed
 * first: it stores the frame through the base class, allocates the work area and builds
 * rowOffsets, by which FillRect finds a picture row in either storage order. FillRect turns both
 * colours into blend weights, cuts the rectangle to clip and frame, and splits each row into
 * border and fill spans. Detach forgets the frame and frees the work area, also after a partly
 * failed Attach.
 */
#include "ostrellib/graphic/Renderer.h"

#include <algorithm>

#include "ostrellib/graphic/PixelSpans.h"

namespace ostrellib::graphic {

bool RendererBase::Attach(uint16_t* framePixels, uint8_t* frameOpacity, uint32_t frameWidth, uint32_t frameHeight,
                          uint8_t frameBottomUp) {
  // The class name bypasses virtual dispatch, so just the base fields are cleared; a refused frame
  // thus leaves the object detached.
  RendererBase::Detach();
  // The product needs 64 bits: 65536 x 65536 would wrap to 0 in 32 and pass the limit.
  if (framePixels == nullptr || frameWidth == 0 || frameHeight == 0 ||
      uint64_t{frameWidth} * frameHeight > kMaxFramePixels) {
    return false;
  }
  pixels = framePixels;
  opacity = frameOpacity;
  width = frameWidth;
  height = frameHeight;
  bottomUp = frameBottomUp;
  return true;
}

void RendererBase::Detach() {
  pixels = nullptr;
  opacity = nullptr;
  width = 0;
  height = 0;
  bottomUp = 0;
}

bool Renderer::Attach(uint16_t* framePixels, uint8_t* frameOpacity, uint32_t frameWidth, uint32_t frameHeight,
                      uint8_t frameBottomUp) {
  Detach();
  if (!RendererBase::Attach(framePixels, frameOpacity, frameWidth, frameHeight, frameBottomUp)) {
    return false;
  }
  const uint64_t count = uint64_t{width} * height;
  // Rounded up to whole words: 33 pixels take 2.
  const uint64_t maskWords = (count + 31) / 32;
  planeA = MakeImageBuffer<uint16_t>(count);
  maskA = MakeImageBuffer<uint32_t>(maskWords);
  maskB = MakeImageBuffer<uint32_t>(maskWords);
  planeB = MakeImageBuffer<uint16_t>(count);
  rowOffsets = MakeImageBuffer<uint32_t>(height);
  rowRecords = MakeImageBuffer<RowRecord>(height);
  if (!planeA || !maskA || !maskB || !planeB || !rowOffsets || !rowRecords) {
    Detach();
    return false;
  }
  for (uint32_t y = 0; y < height; ++y) {
    // For width 4 and height 3 stored bottom-up the offsets are 8, 4, 0.
    rowOffsets[y] = (bottomUp ? height - 1 - y : y) * width;
  }
  return true;
}

void Renderer::Release() {
  planeA.reset();
  maskA.reset();
  maskB.reset();
  planeB.reset();
  rowOffsets.reset();
  rowRecords.reset();
  stateBlock.reset();
  markerA = -1;
  markerB = -1;
  std::fill(std::begin(state), std::end(state), 0u);
}

void Renderer::Detach() {
  RendererBase::Detach();
  Release();
}

bool Renderer::FillRect(uint32_t borderColour, uint32_t fillColour, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                        int32_t borderWidth, const ScreenRect* clip, bool top, bool bottom, bool left, bool right) {
  if (!IsAttached()) {
    return false;
  }
  const uint8_t wb = AlphaToWeight(borderColour);
  const uint8_t wf = AlphaToWeight(fillColour);
  if (wb == 0 && wf == 0) {
    return false;
  }
  const ScreenRect frame{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
  const ScreenRect& c = clip != nullptr ? *clip : frame;
  if (x0 >= c.right || y0 >= c.bottom || x1 <= c.left || y1 <= c.top) {
    return false;
  }
  // The clip given may reach beyond the frame (a caller outlining a
  // rectangle passes the rectangle itself): the frame bounds every write.
  const int32_t xs = std::max({x0, c.left, 0});
  const int32_t xe = std::min({x1, c.right, frame.right});
  const int32_t ys = std::max({y0, c.top, 0});
  const int32_t ye = std::min({y1, c.bottom, frame.bottom});
  if (xs >= xe || ys >= ye) {
    // The rectangle met the clip but lies outside the frame, which still counts as success.
    return true;
  }
  // Inner edges in 64 bits: a border width near the ends of the range
  // cannot wrap them.
  const int64_t innerLeft = left ? int64_t{x0} + borderWidth : x0;
  // Measured from the rectangle's own edges, not the clipped ones, so a border that the clip cuts
  // off does not reappear along the clip's edge.
  const int64_t innerTop = top ? int64_t{y0} + borderWidth : y0;
  const int64_t innerRight = right ? int64_t{x1} - borderWidth : x1;
  const int64_t innerBottom = bottom ? int64_t{y1} - borderWidth : y1;
  const uint16_t cb = Rgb888ToRgb565(borderColour);
  const uint16_t cf = Rgb888ToRgb565(fillColour);
  // The fill columns of a row that is not a border row, as [fs, fe) inside [xs, xe).
  const int32_t fs = static_cast<int32_t>(std::clamp<int64_t>(innerLeft, xs, xe));
  // Keeps the spans apart when the borders meet: for x from 0 to 4 and a border of 3, the inner
  // edges are 3 and 1, so fe becomes 3, the fill is empty and no pixel is blended twice.
  const int32_t fe = std::max(fs, static_cast<int32_t>(std::clamp<int64_t>(innerRight, xs, xe)));
  for (int32_t y = ys; y < ye; ++y) {
    const size_t row = rowOffsets[static_cast<uint32_t>(y)];
    uint16_t* p = pixels + row;
    uint8_t* o = opacity != nullptr ? opacity + row : nullptr;
    auto span = [&](int32_t from, int32_t to, uint16_t colour, uint8_t weight) {
      if (from < to) {
        FillSpan565(p + from, o != nullptr ? o + from : nullptr, static_cast<size_t>(to - from), colour, weight);
      }
    };
    // A transparent border leaves no gap: the fill then covers the border columns and rows too.
    if (wb == 0) {
      span(xs, xe, cf, wf);
    } else if (y < innerTop || y >= innerBottom) {
      span(xs, xe, cb, wb);
    } else {
      span(xs, fs, cb, wb);
      span(fs, fe, cf, wf);
      span(fe, xe, cb, wb);
    }
  }
  return true;
}

} // namespace ostrellib::graphic
