/*
 * Keeps the picture in an RGB565 image of the window's fixed size: CopyRows and StretchRows write
 * pixels into it and request a repaint of the changed part, and paintEvent draws the exposed part
 * from it. In the other direction, mouse events become plain values in a bounded queue, which
 * TakePointerEvent empties oldest first.
 */
#include "platform/ui/FrameWindow.h"

#include <algorithm>
#include <cstring>

#include <QMouseEvent>
#include <QPainter>

namespace platform::ui {

namespace {

// Keeps a window from queueing pointer events without bound when nothing
// takes them: the oldest are dropped beyond this.
constexpr size_t kMaxQueuedPointerEvents = 1024;

uint32_t ButtonBits(Qt::MouseButtons buttons) {
  uint32_t bits = 0;
  if (buttons & Qt::LeftButton) bits |= 1;
  if (buttons & Qt::RightButton) bits |= 2;
  if (buttons & Qt::MiddleButton) bits |= 4;
  return bits;
}

} // namespace

// The size is at least 1 x 1, because a QImage with a zero side is null and has no rows to write.
FrameWindow::FrameWindow(int width, int height, QWidget* parent)
    : QWidget(parent), surface_(std::max(width, 1), std::max(height, 1), QImage::Format_RGB16) {
  surface_.fill(0);
  setFixedSize(surface_.size());
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void FrameWindow::CopyRows(const uint16_t* first, int width, int height, ptrdiff_t stride, int x, int y) {
  if (first == nullptr || width <= 0 || height <= 0) return;
  const int xs = std::max(x, 0);
  // The sum is taken in 64 bits so that a large x plus width cannot overflow before it is clamped.
  const int xe = static_cast<int>(std::min<int64_t>(int64_t{x} + width, surface_.width()));
  const int ys = std::max(y, 0);
  const int ye = static_cast<int>(std::min<int64_t>(int64_t{y} + height, surface_.height()));
  if (xs >= xe || ys >= ye) return;
  for (int ty = ys; ty < ye; ++ty) {
    // Skips what is cut off at the top and left: with x = -10 the copy starts at source pixel 10
    // and target pixel 0. A negative stride steps back through memory.
    const uint16_t* source = first + static_cast<ptrdiff_t>(ty - y) * stride + (xs - x);
    auto* target = reinterpret_cast<uint16_t*>(surface_.scanLine(ty)) + xs;
    std::memcpy(target, source, static_cast<size_t>(xe - xs) * sizeof(uint16_t));
  }
  update(QRect(xs, ys, xe - xs, ye - ys));
}

void FrameWindow::StretchRows(const uint16_t* first, int width, int height, ptrdiff_t stride, int targetWidth,
                              int targetHeight) {
  if (first == nullptr || width <= 0 || height <= 0 || targetWidth <= 0 || targetHeight <= 0) return;
  const int w = std::min(targetWidth, surface_.width());
  const int h = std::min(targetHeight, surface_.height());
  for (int ty = 0; ty < h; ++ty) {
    const uint16_t* source = first + static_cast<ptrdiff_t>(int64_t{ty} * height / targetHeight) * stride;
    auto* target = reinterpret_cast<uint16_t*>(surface_.scanLine(ty));
    for (int tx = 0; tx < w; ++tx) {
      // Divides by the full target width, not the clipped w, so clipping leaves the scale alone:
      // for 320 pixels onto 640, target 5 takes source 5 * 320 / 640 = 2.
      target[tx] = source[int64_t{tx} * width / targetWidth];
    }
  }
  update(QRect(0, 0, w, h));
}

bool FrameWindow::TakePointerEvent(FramePointerEvent& out) {
  if (events_.empty()) return false;
  out = events_.front();
  events_.pop_front();
  return true;
}

void FrameWindow::DiscardPointerEvents() { events_.clear(); }

void FrameWindow::SetPointerListener(std::function<void()> listener) { listener_ = std::move(listener); }

void FrameWindow::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.drawImage(event->rect(), surface_, event->rect());
}

void FrameWindow::mousePressEvent(QMouseEvent* event) { Queue(FramePointerEvent::Kind::kDown, event); }
void FrameWindow::mouseMoveEvent(QMouseEvent* event) { Queue(FramePointerEvent::Kind::kMove, event); }
void FrameWindow::mouseReleaseEvent(QMouseEvent* event) { Queue(FramePointerEvent::Kind::kUp, event); }

void FrameWindow::Queue(FramePointerEvent::Kind kind, QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (events_.size() >= kMaxQueuedPointerEvents) events_.pop_front();
  // On a release buttons() no longer holds the released button, so button() adds it: releasing
  // left while right is held gives 1 | 2 = 3.
  events_.push_back({kind, at.x(), at.y(), ButtonBits(event->buttons() | event->button())});
  event->accept();
  // Called last, so that the listener can already take the new event.
  if (listener_) listener_();
}

} // namespace platform::ui
