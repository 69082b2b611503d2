// Presenting frames through the memory presenter: the presentation modes,
// both row orders, the outline of a rectangle, the bitmap description and
// the discarding of queued pointer input.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ostrellib/graphic/MemoryPresenter.h"
#include "ostrellib/graphic/Presenter.h"

namespace ostrellib::graphic {
namespace {

// A 4 x 3 frame whose pixel at picture (x, y) is 16 x y + x + 1.
struct TestFrame {
  // The frame's row order decides where a picture row is stored: bottom-up, picture row 0 goes to
  // memory row 2, so its first pixel lands at index 8. The values run from 1 to 36 and are never
  // 0, so a 0 in the window means that nothing was drawn there.
  explicit TestFrame(bool bottomUp) : pixels(12) {
    for (uint32_t y = 0; y < 3; ++y) {
      for (uint32_t x = 0; x < 4; ++x) {
        pixels[(bottomUp ? 2 - y : y) * 4 + x] = static_cast<uint16_t>(16 * y + x + 1);
      }
    }
  }
  std::vector<uint16_t> pixels;
};

// Row 0 is the top of the window, and its width is the step from row to row. There is no bounds
// check, so x and y must lie inside the window.
uint16_t WindowAt(const MemoryPresenter& p, uint32_t x, uint32_t y) {
  return p.Window().framePixels[y * p.Window().width + x];
}

TEST(PresenterTest, PresentationModes) {
  for (const bool bottomUp : {false, true}) {
    // Modes 4 and -1 stand for unknown values: no branch below expects a pixel for them, so the
    // window has to stay at 0.
    for (const int32_t mode : {0, 1, 2, 3, 4, -1}) {
      SCOPED_TRACE(::testing::Message() << "mode " << mode << " bottomUp " << bottomUp);
      TestFrame frame(bottomUp);
      MemoryPresenter window(10, 8);
      PresentationView view;
      view.mode = mode;
      view.presenter = &window;
      view.pixels = frame.pixels.data();
      view.bottomUp = bottomUp;
      view.frameWidth = 4;
      view.frameHeight = 3;
      view.targetWidth = 8;
      view.targetHeight = 6;
      // The offsets count in mode 1 alone. At -1 the frame's first column falls off the left edge,
      // so window pixel (0, 2) shows frame pixel (1, 0), which is 2.
      view.offsetX = -1;
      view.offsetY = 2;
      PresentFrame(view);
      for (uint32_t y = 0; y < 8; ++y) {
        for (uint32_t x = 0; x < 10; ++x) {
          // The loops visit the whole 10 x 8 window, so a pixel drawn outside the expected area
          // fails too.
          uint16_t expected = 0;
          if (mode == 0 && x < 4 && y < 3) {
            expected = static_cast<uint16_t>(16 * y + x + 1);
          } else if (mode == 1 && x < 3 && y >= 2 && y < 5) {
            expected = static_cast<uint16_t>(16 * (y - 2) + (x + 1) + 1);
          } else if ((mode == 2 || mode == 3) && x < 8 && y < 6) {
            // An 8 x 6 target doubles the 4 x 3 frame, so each frame pixel covers a 2 x 2 block:
            // window (7, 5) shows frame (3, 2), which is 36.
            expected = static_cast<uint16_t>(16 * (y / 2) + x / 2 + 1);
          }
          ASSERT_EQ(WindowAt(window, x, y), expected) << x << ", " << y;
        }
      }
    }
  }
}

TEST(PresenterTest, ScalingDownAndPastTheWindowKeepsInside) {
  TestFrame frame(false);
  MemoryPresenter small(3, 2);
  small.StretchFrame(RowsOfFrame(frame.pixels.data(), 4, 3, false), 2, 5);
  // 2 x 5 target: columns 0 and 2 of the frame, rows 0, 0 (cut at the window).
  EXPECT_EQ(WindowAt(small, 0, 0), 1);
  EXPECT_EQ(WindowAt(small, 1, 0), 3);
  // Column 2 lies past the 2-wide target and keeps its 0, although the window has room for it.
  EXPECT_EQ(WindowAt(small, 2, 0), 0);
  EXPECT_EQ(WindowAt(small, 1, 1), 3);
  small.CopyFrame(RowsOfFrame(frame.pixels.data(), 4, 3, false), 2, 1);
  // At offset (2, 1) a single pixel of the 3 x 2 window is covered, and it takes frame pixel (0,
  // 0).
  EXPECT_EQ(WindowAt(small, 2, 1), 1);
  small.CopyFrame(RowsOfFrame(frame.pixels.data(), 4, 3, false), -100, 50);
  // The copy at (-100, 50) misses the window altogether but still counts as a presentation.
  EXPECT_EQ(small.Presentations(), 3u);
}

TEST(PresenterTest, BitmapDescriptionOfTheFrame) {
  BitmapInfo565 info;
  FillBitmapInfo565(800, 480, info);
  EXPECT_EQ(info.headerSize, 40u);
  EXPECT_EQ(info.width, 800);
  EXPECT_EQ(info.height, 480);
  EXPECT_EQ(info.planes, 1);
  EXPECT_EQ(info.bitCount, 16);
  // Compression 3 is BI_BITFIELDS: the channel layout comes from the three masks, checked below as
  // 5, 6 and 5 bits.
  EXPECT_EQ(info.compression, 3u);
  EXPECT_EQ(info.imageSize, 800u * 480 * 2);
  EXPECT_EQ(info.xPixelsPerMeter, 0);
  EXPECT_EQ(info.coloursUsed, 0u);
  EXPECT_EQ(info.masks[0], 0xF800u);
  EXPECT_EQ(info.masks[1], 0x07E0u);
  EXPECT_EQ(info.masks[2], 0x001Fu);
  // A positive height describes rows stored bottom-up.
  const uint16_t pixels[6] = {1, 2, 3, 4, 5, 6};
  FillBitmapInfo565(2, 3, info);
  FrameRows rows = RowsOfBitmap(info, pixels);
  // With two pixels to a row, the last stored row holds 5 and 6, and that is picture row 0.
  EXPECT_EQ(rows.Row(0)[0], 5);
  // A negative height describes rows stored top-down, so picture row 0 is now the first stored
  // row. The rows still report the height as the positive 3.
  info.height = -3;
  rows = RowsOfBitmap(info, pixels);
  EXPECT_EQ(rows.Row(0)[0], 1);
  EXPECT_EQ(rows.height, 3u);
}

TEST(PresenterTest, OutlineRectAndPresent) {
  std::vector<uint16_t> pixels(12 * 10, 0xFFFF);
  MemoryPresenter window(12, 10);
  PresentationView view;
  view.presenter = &window;
  view.pixels = pixels.data();
  view.frameWidth = 12;
  view.frameHeight = 10;

  // A null rectangle and an empty one (left and right both 5) return before presenting, so the
  // count stays at 0.
  OutlineRectAndPresent(view, nullptr);
  const ScreenRect empty{5, 5, 5, 8};
  OutlineRectAndPresent(view, &empty);
  EXPECT_EQ(window.Presentations(), 0u);

  // Right and bottom are exclusive: the outline's last pixel is (5, 4), and (6, 4) is already
  // outside.
  const ScreenRect r{2, 2, 6, 5};
  OutlineRectAndPresent(view, &r);
  EXPECT_EQ(window.Presentations(), 1u);
  EXPECT_EQ(WindowAt(window, 2, 2), 0);
  EXPECT_EQ(WindowAt(window, 3, 3), 0xFFFF);
  EXPECT_EQ(WindowAt(window, 5, 4), 0);
  EXPECT_EQ(WindowAt(window, 6, 4), 0xFFFF);

  // A rectangle reaching past the frame is drawn where it meets the frame
  // and nowhere else (the vector's bounds are checked in the sanitizer build).
  const ScreenRect beyond{-5, 8, 40, 30};
  // Of this outline just the top edge, y = 8, meets the 12 x 10 frame. Row 9 is interior and stays
  // white.
  OutlineRectAndPresent(view, &beyond);
  EXPECT_EQ(window.Presentations(), 2u);
  EXPECT_EQ(WindowAt(window, 7, 8), 0);
  EXPECT_EQ(WindowAt(window, 7, 9), 0xFFFF);
  EXPECT_EQ(pixels[9 * 12 + 7], 0xFFFF);
}

TEST(PresenterTest, DiscardMouseInputDropsQueuedPointerEvents) {
  MemoryPresenter window(4, 4);
  window.Push({PointerEvent::Kind::kDown, 1, 2, 1});
  window.Push({PointerEvent::Kind::kUp, 1, 2, 0});
  DiscardMouseInput(&window);
  // A null presenter is accepted and does nothing.
  DiscardMouseInput(nullptr);
  PointerEvent event;
  EXPECT_FALSE(window.NextPointerEvent(event));
  // Discarding empties the queue but does not close it: an event pushed afterwards arrives as
  // usual.
  window.Push({PointerEvent::Kind::kMove, 3, 1, 0});
  ASSERT_TRUE(window.NextPointerEvent(event));
  EXPECT_EQ(event.x, 3);
}

} // namespace
} // namespace ostrellib::graphic
