/*
 * Clips and copies, or scales, 16-bit pixel rows into a flat block. The two free functions do the
 * pixel work; MemoryPresenter applies them to its window image, counts each presentation and hands
 * out queued pointer events oldest first.
 */
#include "ostrellib/graphic/MemoryPresenter.h"

#include <algorithm>
#include <cstring>

#include "ostrellib/graphic/Renderer.h"

namespace ostrellib::graphic {

void CopyRowsTo(const FrameRows& frame, int32_t x, int32_t y, uint16_t* target, uint32_t targetWidth,
                uint32_t targetHeight) {
  if (frame.first == nullptr || target == nullptr) {
    return;
  }
  // The bounds are 64-bit because x + width can exceed int32_t. With x = -3, width 10 and a target
  // 320 wide, xs is 0 and xe is 7: seven pixels are copied, starting at source column 3.
  const int64_t xs = std::max<int64_t>(x, 0);
  const int64_t xe = std::min<int64_t>(int64_t{x} + frame.width, targetWidth);
  const int64_t ys = std::max<int64_t>(y, 0);
  const int64_t ye = std::min<int64_t>(int64_t{y} + frame.height, targetHeight);
  // Without this test a negative xe - xs would become a huge size_t in memcpy; an empty row range
  // needs none, as the loop then does not run.
  if (xs >= xe) {
    return;
  }
  for (int64_t ty = ys; ty < ye; ++ty) {
    const uint16_t* source = frame.Row(static_cast<uint32_t>(ty - y)) + (xs - x);
    std::memcpy(target + ty * targetWidth + xs, source, static_cast<size_t>(xe - xs) * sizeof(uint16_t));
  }
}

void StretchRowsTo(const FrameRows& frame, uint32_t targetWidth, uint32_t targetHeight, uint16_t* out,
                   uint32_t outWidth, uint32_t outHeight) {
  if (frame.first == nullptr || out == nullptr || frame.width == 0 || frame.height == 0) {
    return;
  }
  const uint32_t w = std::min(targetWidth, outWidth);
  const uint32_t h = std::min(targetHeight, outHeight);
  for (uint32_t ty = 0; ty < h; ++ty) {
    // The division rounds down: a height of 100 stretched to 200 takes row 25 for ty = 51. A zero
    // targetHeight makes h 0, so the division is not reached.
    const uint16_t* source = frame.Row(static_cast<uint32_t>(uint64_t{ty} * frame.height / targetHeight));
    uint16_t* row = out + static_cast<size_t>(ty) * outWidth;
    for (uint32_t tx = 0; tx < w; ++tx) {
      row[tx] = source[uint64_t{tx} * frame.width / targetWidth];
    }
  }
}

MemoryPresenter::MemoryPresenter(uint32_t width, uint32_t height) {
  // The product is 64-bit so that large sizes cannot wrap to below the limit.
  if (uint64_t{width} * height <= kMaxFramePixels) {
    window_.Allocate(width, height, 1);
  }
}

void MemoryPresenter::CopyFrame(const FrameRows& frame, int32_t x, int32_t y) {
  ++presentations_;
  CopyRowsTo(frame, x, y, window_.framePixels, window_.width, window_.height);
}

void MemoryPresenter::StretchFrame(const FrameRows& frame, uint32_t targetWidth, uint32_t targetHeight) {
  ++presentations_;
  StretchRowsTo(frame, targetWidth, targetHeight, window_.framePixels, window_.width, window_.height);
}

bool MemoryPresenter::NextPointerEvent(PointerEvent& out) {
  if (events_.empty()) {
    return false;
  }
  out = events_.front();
  events_.pop_front();
  return true;
}

void MemoryPresenter::DiscardPointerEvents() { events_.clear(); }

} // namespace ostrellib::graphic
