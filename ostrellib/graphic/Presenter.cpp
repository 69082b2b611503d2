/*
 * Turns a view's frame into rows in picture order and hands them to its Presenter. RowsOfFrame
 * hides the storage order behind a signed stride. PresentFrame picks a plain copy or a stretch by
 * mode; the stretch goes through a BitmapInfo565, where the sign of the height carries the storage
 * order. OutlineRectAndPresent first draws into the same pixels with a short-lived Renderer, then
 * presents the whole frame.
 */
#include "ostrellib/graphic/Presenter.h"

#include <algorithm>
#include <cstdint>

#include "ostrellib/graphic/Renderer.h"

namespace ostrellib::graphic {

FrameRows RowsOfFrame(const uint16_t* pixels, uint32_t width, uint32_t height, bool bottomUp) {
  FrameRows rows;
  if (pixels == nullptr || width == 0 || height == 0) {
    return rows;
  }
  rows.width = width;
  rows.height = height;
  if (bottomUp) {
    // Picture row 0 is the last row in memory: for width 4 and height 3, first is pixels + 8 and
    // the stride -4, so row 2 starts at pixels + 0.
    rows.first = pixels + static_cast<ptrdiff_t>(height - 1) * width;
    rows.stride = -static_cast<ptrdiff_t>(width);
  } else {
    rows.first = pixels;
    rows.stride = static_cast<ptrdiff_t>(width);
  }
  return rows;
}

void FillBitmapInfo565(uint32_t width, uint32_t height, BitmapInfo565& info) {
  info = BitmapInfo565{};
  info.headerSize = 40;
  info.width = static_cast<int32_t>(width);
  info.height = static_cast<int32_t>(height);
  info.planes = 1;
  info.bitCount = 16;
  info.compression = kBitmapBitfields;
  // Formed in 64 bits and capped, so a huge frame reports UINT32_MAX rather than a wrapped size.
  info.imageSize = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{width} * height * 2, UINT32_MAX));
  info.masks[0] = 0xF800;
  info.masks[1] = 0x07E0;
  info.masks[2] = 0x001F;
}

FrameRows RowsOfBitmap(const BitmapInfo565& info, const uint16_t* pixels) {
  if (info.width <= 0 || info.height == 0) {
    return {};
  }
  const bool bottomUp = info.height > 0;
  // Negated as unsigned, because negating the lowest int32_t as a signed value would overflow.
  const uint32_t rows = bottomUp ? static_cast<uint32_t>(info.height) : 0u - static_cast<uint32_t>(info.height);
  return RowsOfFrame(pixels, static_cast<uint32_t>(info.width), rows, bottomUp);
}

void PresentFrame(const PresentationView& view) {
  if (view.presenter == nullptr || view.pixels == nullptr) {
    return;
  }
  const FrameRows frame = RowsOfFrame(view.pixels, view.frameWidth, view.frameHeight, view.bottomUp != 0);
  switch (view.mode) {
  case 0:
    view.presenter->CopyFrame(frame, 0, 0);
    break;
  case 1:
    view.presenter->CopyFrame(frame, view.offsetX, view.offsetY);
    break;
  case 2:
  case 3: {
    // The scaled copy reads the frame through its bitmap description; a
    // frame stored top-down says so with a negative height, so that it is
    // not shown upside down.
    BitmapInfo565 info;
    FillBitmapInfo565(view.frameWidth, view.frameHeight, info);
    if (view.bottomUp == 0) {
      info.height = -info.height;
    }
    view.presenter->StretchFrame(RowsOfBitmap(info, view.pixels), view.targetWidth, view.targetHeight);
    break;
  }
  default:
    break;
  }
}

void OutlineRectAndPresent(const PresentationView& view, const ScreenRect* r) {
  if (r == nullptr) {
    return;
  }
  Renderer renderer;
  if (!renderer.Attach(view.pixels, nullptr, view.frameWidth, view.frameHeight, view.bottomUp)) {
    return;
  }
  // The fill's alpha of 0 gives weight 0, which keeps the pixels inside the border.
  const bool drawn =
      renderer.FillRect(0xFF000000u, 0x00000000u, r->left, r->top, r->right, r->bottom, 1, r, true, true, true, true);
  renderer.Detach();
  if (drawn) {
    PresentFrame(view);
  }
}

void DiscardMouseInput(Presenter* presenter) {
  if (presenter != nullptr) {
    presenter->DiscardPointerEvents();
  }
}

} // namespace ostrellib::graphic
