// The software renderer over a 16-bit RGB565 frame that its caller owns: it is
// attached to the frame for one drawing job and detached again. Its one
// drawing primitive is a rectangle filled and framed with alpha blending.
//
// Colours given to the renderer are 0xAARRGGBB; the alpha byte becomes a
// weight 0..16 (AlphaToWeight) and the colour RGB565 (Rgb888ToRgb565).
// A frame may carry an opacity plane (one byte per pixel, laid out like the
// pixels): where its byte is 0 nothing has been drawn yet, so a pixel there
// takes the colour unblended.
//
// A detached renderer (never attached, detached, or whose Attach failed)
// draws nothing. One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ostrellib/graphic/Image.h"
#include "ostrellib/graphic/ScreenRect.h"

namespace ostrellib::graphic {

// The 17-step weight of an alpha byte: 0..15 give 0, 241..255 give 16.
constexpr uint8_t AlphaToWeight(uint32_t argb) { return static_cast<uint8_t>(((argb >> 24) * 17) >> 8); }

// Source over destination by weight/16, each channel on its own, with integer
// shifts only: weight 0 keeps the destination, 16 and above gives the source.
constexpr uint16_t BlendRgb565(uint8_t weight, uint16_t source, uint16_t destination) {
  if (weight == 0) {
    return destination;
  }
  if (weight >= 16) {
    return source;
  }
  const uint32_t w = weight;
  const uint32_t keep = 16 - w;
  uint32_t out = 0;
  for (const uint32_t mask : {0xF800u, 0x07E0u, 0x001Fu}) {
    out |= (((keep * (destination & mask)) >> 4) + ((w * (source & mask)) >> 4)) & mask;
  }
  return static_cast<uint16_t>(out);
}

// The largest frame a renderer attaches to, in pixels (8192 x 8192): row
// offsets and plane sizes stay well inside 32 bits.
inline constexpr uint64_t kMaxFramePixels = uint64_t{1} << 26;

class RendererBase {
public:
  RendererBase() = default;
  RendererBase(const RendererBase&) = delete;
  RendererBase& operator=(const RendererBase&) = delete;

  // Stores the frame. False, detached, for a frame without pixels, with a
  // zero size or with more than kMaxFramePixels pixels.
  virtual bool Attach(uint16_t* framePixels, uint8_t* frameOpacity, uint32_t frameWidth, uint32_t frameHeight,
                      uint8_t frameBottomUp);
  // Forgets the frame.
  virtual void Detach();

  bool IsAttached() const { return pixels != nullptr; }

  uint16_t* pixels = nullptr;   // width x height, owned by the caller
  uint8_t* opacity = nullptr;   // optional, laid out like pixels
  uint32_t width = 0;           // pixels per row, also the row stride
  uint32_t height = 0;
  uint8_t bottomUp = 0;         // 1: picture row 0 is the last row in memory

protected:
  ~RendererBase() = default;
};

class Renderer final : public RendererBase {
public:
  // One per-row record of the renderer's work area.
  struct RowRecord {
    uint8_t bytes[40];
  };

  Renderer() = default;
  ~Renderer() = default;

  // Stores the frame and allocates the work planes, masks and row tables
  // (zeroed). False, and detached, when the frame is refused (see the base)
  // or an allocation fails. The caller detaches before attaching again; an
  // attached renderer detaches first.
  bool Attach(uint16_t* framePixels, uint8_t* frameOpacity, uint32_t frameWidth, uint32_t frameHeight,
              uint8_t frameBottomUp) override;
  // Forgets the frame and releases what Attach allocated.
  void Detach() override;

  // Fills [x0, x1) x [y0, y1), clipped to `clip` (null: the frame) and always
  // to the frame, with a border of borderWidth pixels on the flagged edges
  // in borderColour and the rest in fillColour. False when both colours are
  // (nearly) transparent, when the rectangle does not meet the clip, or when
  // detached; true otherwise, even when clipping left nothing to draw.
  bool FillRect(uint32_t borderColour, uint32_t fillColour, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                int32_t borderWidth, const ScreenRect* clip, bool top, bool bottom, bool left, bool right);

  // The index of picture row y's first pixel inside pixels.
  uint32_t RowOffset(uint32_t y) const { return rowOffsets[y]; }

  // The work area: allocated and cleared here for drawing code built on the
  // renderer; nothing in the renderer itself reads it.
  ImageBuffer<uint16_t> planeA;
  ImageBuffer<uint32_t> maskA;  // one bit per pixel
  ImageBuffer<uint32_t> maskB;
  ImageBuffer<uint16_t> planeB;
  ImageBuffer<uint32_t> rowOffsets;
  ImageBuffer<RowRecord> rowRecords;
  int32_t markerA = -1;
  int32_t markerB = -1;
  uint32_t state[10] = {};
  ImageBuffer<uint8_t> stateBlock;  // owned block of the fifth state word
  uint32_t ready = 1;

private:
  void Release();
};

} // namespace ostrellib::graphic
