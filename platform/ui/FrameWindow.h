// A window that shows frames of 16-bit RGB565 pixels and queues the pointer
// events it receives as plain values: the display engine's screen on the
// desktop. It knows nothing of the engine: frames come in as rows (a
// pointer, width, height and a stride in pixels, negative for rows stored
// bottom-up) and pointer events go out as FramePointerEvent values.
//
// What a frame paints stays in the window's surface until the next frame
// paints over it, as on a window that is drawn into directly.
// User-interface thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>

#include <QImage>
#include <QWidget>

namespace platform::ui {

struct FramePointerEvent {
  enum class Kind : uint8_t { kDown, kMove, kUp };
  Kind kind = Kind::kMove;
  int32_t x = 0;
  int32_t y = 0;
  uint32_t buttons = 0;  // bit 0 left, bit 1 right, bit 2 middle
};

class FrameWindow : public QWidget {
public:
  // A black window whose client area is width x height pixels.
  FrameWindow(int width, int height, QWidget* parent = nullptr);

  // Copies the rows unscaled with their top-left at (x, y); what falls
  // outside the window is dropped.
  void CopyRows(const uint16_t* first, int width, int height, ptrdiff_t stride, int x, int y);
  // Scales the rows to targetWidth x targetHeight at the window's top-left,
  // each target pixel taking the nearest source pixel.
  void StretchRows(const uint16_t* first, int width, int height, ptrdiff_t stride, int targetWidth,
                   int targetHeight);

  // The oldest queued pointer event; false when none is queued.
  bool TakePointerEvent(FramePointerEvent& out);
  // Drops every queued pointer event.
  void DiscardPointerEvents();
  // Called after each pointer event is queued (null: none).
  void SetPointerListener(std::function<void()> listener);

  // The window's surface as painted so far.
  const QImage& Surface() const { return surface_; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  void Queue(FramePointerEvent::Kind kind, QMouseEvent* event);

  QImage surface_;
  std::deque<FramePointerEvent> events_;
  std::function<void()> listener_;
};

} // namespace platform::ui
