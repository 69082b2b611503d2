// A presenter whose window is an Image in memory: what the engine shows,
// kept for tests and headless use. Pointer events are queued by Push, as a
// window would queue a user's taps.
#pragma once

#include <cstdint>
#include <deque>

#include "ostrellib/graphic/Image.h"
#include "ostrellib/graphic/Presenter.h"

namespace ostrellib::graphic {

// Copies frame rows unscaled into a top-down block of pixels of
// targetWidth x targetHeight (stride targetWidth) with their top-left at
// (x, y); what falls outside the block is dropped.
void CopyRowsTo(const FrameRows& frame, int32_t x, int32_t y, uint16_t* target, uint32_t targetWidth,
                uint32_t targetHeight);
// Scales frame rows to targetWidth x targetHeight by the nearest pixel into
// the top-left of a top-down block of outWidth x outHeight (stride
// outWidth); what falls outside the block is dropped.
void StretchRowsTo(const FrameRows& frame, uint32_t targetWidth, uint32_t targetHeight, uint16_t* out,
                   uint32_t outWidth, uint32_t outHeight);

class MemoryPresenter final : public Presenter {
public:
  // A black window of width x height (at most kMaxFramePixels pixels; a
  // larger or empty one holds no pixels and shows nothing).
  MemoryPresenter(uint32_t width, uint32_t height);

  void CopyFrame(const FrameRows& frame, int32_t x, int32_t y) override;
  void StretchFrame(const FrameRows& frame, uint32_t targetWidth, uint32_t targetHeight) override;
  bool NextPointerEvent(PointerEvent& out) override;
  void DiscardPointerEvents() override;

  void Push(const PointerEvent& event) { events_.push_back(event); }
  // The window's pixels, one frame, top-down.
  const Image& Window() const { return window_; }
  // How many frames were presented.
  uint32_t Presentations() const { return presentations_; }

private:
  Image window_;
  std::deque<PointerEvent> events_;
  uint32_t presentations_ = 0;
};

} // namespace ostrellib::graphic
