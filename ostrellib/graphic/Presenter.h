// Presenting a finished frame: the copy of the renderer's frame into the
// window (or whatever stands in for it), and the window's pointer input
// that the engine reads back.
//
// A Presenter is the window side: the frame window of the user interface
// through an adapter, or a MemoryPresenter for tests and headless use. It
// lives on the thread that owns the view, as does everything here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ostrellib/graphic/ScreenRect.h"

namespace ostrellib::graphic {

// RGB565 rows in picture order: row y starts at first + y x stride (stride
// in pixels, negative for a frame stored bottom-up).
struct FrameRows {
  const uint16_t* first = nullptr;
  uint32_t width = 0;
  uint32_t height = 0;
  ptrdiff_t stride = 0;

  const uint16_t* Row(uint32_t y) const { return first + static_cast<ptrdiff_t>(y) * stride; }
};

// The rows of a width x height frame held in one block, top-down or bottom-up.
FrameRows RowsOfFrame(const uint16_t* pixels, uint32_t width, uint32_t height, bool bottomUp);

// A pointer event of the window, in window pixels.
struct PointerEvent {
  enum class Kind : uint8_t { kDown, kMove, kUp };
  Kind kind = Kind::kMove;
  int32_t x = 0;
  int32_t y = 0;
  uint32_t buttons = 0;  // bit 0 the primary button, bit 1 the secondary, bit 2 the middle one
};

class Presenter {
public:
  virtual ~Presenter() = default;
  // Shows the frame unscaled with its top-left at (x, y) of the window;
  // what falls outside the window is dropped.
  virtual void CopyFrame(const FrameRows& frame, int32_t x, int32_t y) = 0;
  // Shows the frame scaled to width x height at the window's top-left,
  // each target pixel taking the nearest frame pixel.
  virtual void StretchFrame(const FrameRows& frame, uint32_t targetWidth, uint32_t targetHeight) = 0;
  // The oldest queued pointer event; false when none is queued.
  virtual bool NextPointerEvent(PointerEvent& out) = 0;
  // Drops every queued pointer event.
  virtual void DiscardPointerEvents() = 0;
};

// What PresentFrame reads of the presenting view.
struct PresentationView {
  int32_t mode = 0;                  // 0 copy at (0, 0), 1 at the offset, 2 and 3 scaled, others nothing
  Presenter* presenter = nullptr;    // the window; null presents nothing
  uint16_t* pixels = nullptr;        // the frame
  uint8_t bottomUp = 0;
  uint32_t frameWidth = 0;
  uint32_t frameHeight = 0;
  uint32_t targetWidth = 0;          // size of the scaled modes
  uint32_t targetHeight = 0;
  int16_t offsetX = 0;               // position of mode 1
  int16_t offsetY = 0;
};

// The description of a frame handed to a scaling copy: a 40-byte bitmap
// header (a positive height: rows stored bottom-up) and the three colour
// masks of RGB565.
struct BitmapInfo565 {
  uint32_t headerSize = 0;
  int32_t width = 0;
  int32_t height = 0;
  uint16_t planes = 0;
  uint16_t bitCount = 0;
  uint32_t compression = 0;  // 3: colour masks follow the header
  uint32_t imageSize = 0;
  int32_t xPixelsPerMeter = 0;
  int32_t yPixelsPerMeter = 0;
  uint32_t coloursUsed = 0;
  uint32_t coloursImportant = 0;
  uint32_t masks[3] = {};
};

inline constexpr uint32_t kBitmapBitfields = 3;

void FillBitmapInfo565(uint32_t width, uint32_t height, BitmapInfo565& info);
// The rows a bitmap header describes over `pixels`: a positive height is
// stored bottom-up, a negative one top-down.
FrameRows RowsOfBitmap(const BitmapInfo565& info, const uint16_t* pixels);

// Copies the view's frame into its window by the view's presentation mode.
void PresentFrame(const PresentationView& view);
// Draws a one-pixel black frame around r into the view's frame and presents
// it; nothing for a null r, nor when nothing was drawn.
void OutlineRectAndPresent(const PresentationView& view, const ScreenRect* r);
// Drops the pointer events the window has queued (after a long draw, so that
// taps made while the screen was stale do not act on the new one).
void DiscardMouseInput(Presenter* presenter);

} // namespace ostrellib::graphic
