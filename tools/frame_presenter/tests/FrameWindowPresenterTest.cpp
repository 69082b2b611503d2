// The frame window through the engine's presenter on the offscreen
// platform: a presented frame is what the window shows, and a click on the
// window reaches the engine side as pointer events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPixmap>

#include <vector>

#include "ostrellib/graphic/Presenter.h"
#include "ostrellib/graphic/Renderer.h"
#include "platform/ui/FrameWindow.h"
#include "tests/support/GuiTestTools.h"
#include "tools/frame_presenter/FrameWindowPresenter.h"

namespace lmv::display {
namespace {

using ostrellib::graphic::PointerEvent;

// A frame with a colour ramp and a few filled rectangles.
std::vector<uint16_t> TestFrame(uint32_t width, uint32_t height, bool bottomUp) {
  std::vector<uint16_t> pixels(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint16_t>(i * 2654435761u >> 16);
  ostrellib::graphic::Renderer r;
  EXPECT_TRUE(r.Attach(pixels.data(), nullptr, width, height, bottomUp));
  r.FillRect(0xFF000000, 0xFFFFCC00, 5, 5, 40, 30, 2, nullptr, true, true, true, true);
  r.FillRect(0, 0x800000FF, 20, 10, 60, 45, 0, nullptr, true, true, true, true);
  r.Detach();
  return pixels;
}

// The grabbed window back in RGB565: Qt widens each channel from RGB565 and
// narrows it again exactly.
QImage Grabbed(platform::ui::FrameWindow& window) {
  return window.grab().toImage().convertToFormat(QImage::Format_RGB16);
}

TEST(FrameWindowPresenterTest, TheGrabbedWindowEqualsThePresentedFrame) {
  for (const bool bottomUp : {false, true}) {
    SCOPED_TRACE(bottomUp ? "bottom-up" : "top-down");
    platform::ui::FrameWindow window(64, 48);
    window.show();
    FrameWindowPresenter presenter(window);
    std::vector<uint16_t> frame = TestFrame(64, 48, bottomUp);
    ostrellib::graphic::PresentationView view;
    view.presenter = &presenter;
    view.pixels = frame.data();
    view.bottomUp = bottomUp;
    view.frameWidth = 64;
    view.frameHeight = 48;
    ostrellib::graphic::PresentFrame(view);
    const QImage shown = Grabbed(window);
    ASSERT_EQ(shown.size(), QSize(64, 48));
    for (int y = 0; y < 48; ++y) {
      const uint16_t* row = frame.data() + (bottomUp ? 47 - y : y) * 64;
      const auto* grabbed = reinterpret_cast<const uint16_t*>(shown.constScanLine(y));
      for (int x = 0; x < 64; ++x) {
        ASSERT_EQ(grabbed[x], row[x]) << x << ", " << y;
      }
    }
    lmv::testing::SaveScreenshot(window, bottomUp ? "frame_window_bottom_up" : "frame_window");

    // Scaled to half the size: every second pixel of every second row.
    view.mode = 2;
    view.targetWidth = 32;
    view.targetHeight = 24;
    ostrellib::graphic::PresentFrame(view);
    const QImage scaled = Grabbed(window);
    for (int y = 0; y < 24; ++y) {
      const uint16_t* row = frame.data() + (bottomUp ? 47 - 2 * y : 2 * y) * 64;
      const auto* grabbed = reinterpret_cast<const uint16_t*>(scaled.constScanLine(y));
      for (int x = 0; x < 32; ++x) {
        ASSERT_EQ(grabbed[x], row[2 * x]) << x << ", " << y;
      }
    }
  }
}

TEST(FrameWindowPresenterTest, AClickReachesTheEngineSideAsPointerEvents) {
  platform::ui::FrameWindow window(40, 30);
  window.show();
  FrameWindowPresenter presenter(window);
  int notified = 0;
  window.SetPointerListener([&] { ++notified; });
  const QPointF at(12, 7);
  QMouseEvent press(QEvent::MouseButtonPress, at, window.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, window.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(&window, &press);
  QApplication::sendEvent(&window, &release);
  EXPECT_EQ(notified, 2);

  PointerEvent event;
  ASSERT_TRUE(presenter.NextPointerEvent(event));
  EXPECT_EQ(event.kind, PointerEvent::Kind::kDown);
  EXPECT_EQ(event.x, 12);
  EXPECT_EQ(event.y, 7);
  EXPECT_EQ(event.buttons, 1u);
  ASSERT_TRUE(presenter.NextPointerEvent(event));
  EXPECT_EQ(event.kind, PointerEvent::Kind::kUp);
  EXPECT_FALSE(presenter.NextPointerEvent(event));

  // Queued taps are dropped by DiscardMouseInput.
  QApplication::sendEvent(&window, &press);
  ostrellib::graphic::DiscardMouseInput(&presenter);
  EXPECT_FALSE(presenter.NextPointerEvent(event));
}

} // namespace
} // namespace lmv::display
