/*
 * Passes frames and pointer events between engine and window, holding no queue or pixels of its
 * own; only sizes and event kinds are converted on the way.
 */
#include "tools/frame_presenter/FrameWindowPresenter.h"

#include <algorithm>
#include <climits>

namespace lmv::display {

namespace {

// A plain cast could turn a size above INT_MAX negative; here 3000000000 becomes 2147483647 and
// 640 stays 640.
int ClampToInt(uint32_t v) { return static_cast<int>(std::min<uint32_t>(v, INT_MAX)); }

} // namespace

void FrameWindowPresenter::CopyFrame(const ostrellib::graphic::FrameRows& frame, int32_t x, int32_t y) {
  window_.CopyRows(frame.first, ClampToInt(frame.width), ClampToInt(frame.height), frame.stride, x, y);
}

void FrameWindowPresenter::StretchFrame(const ostrellib::graphic::FrameRows& frame, uint32_t targetWidth,
                                        uint32_t targetHeight) {
  window_.StretchRows(frame.first, ClampToInt(frame.width), ClampToInt(frame.height), frame.stride,
                      ClampToInt(targetWidth), ClampToInt(targetHeight));
}

// Takes one event per call, so a caller drains the queue by repeating until false; out is then
// left untouched.
bool FrameWindowPresenter::NextPointerEvent(ostrellib::graphic::PointerEvent& out) {
  platform::ui::FramePointerEvent event;
  if (!window_.TakePointerEvent(event)) {
    return false;
  }
  using Kind = ostrellib::graphic::PointerEvent::Kind;
  // A kind added to the window's enum needs a case here, or out keeps its previous kind while true
  // is returned.
  switch (event.kind) {
  case platform::ui::FramePointerEvent::Kind::kDown:
    out.kind = Kind::kDown;
    break;
  case platform::ui::FramePointerEvent::Kind::kUp:
    out.kind = Kind::kUp;
    break;
  case platform::ui::FramePointerEvent::Kind::kMove:
    out.kind = Kind::kMove;
    break;
  }
  out.x = event.x;
  out.y = event.y;
  out.buttons = event.buttons;
  return true;
}

void FrameWindowPresenter::DiscardPointerEvents() { window_.DiscardPointerEvents(); }

} // namespace lmv::display
