/*
 * Tests the centring arithmetic and the forwarding of the free window functions to whichever
 * WindowServices object is installed. CountingWindows records the calls that reach it, so the test
 * can tell forwarded calls from dropped ones.
 */
#include <gtest/gtest.h>

#include "tools/lumavika_wizard/device/WindowServices.h"

namespace {

class CountingWindows : public WindowServices {
public:
  void SetCursor(CursorShape) override {}
  void PumpMessages() override { ++pumps; }
  void CenterOnDesktop(QWidget* window) override {
    ++centred;
    last = window;
  }
  int pumps = 0;
  int centred = 0;
  QWidget* last = nullptr;
};

TEST(CenteredPosition, HalvesRoundTowardZero) {
  struct Case {
    int dw, dh, ww, wh, x, y;
  } cases[] = {
      {1920, 1080, 640, 480, 640, 300},
      {1025, 769, 301, 201, 362, 284},
      {800, 600, 1001, 701, -100, -50},  // larger than the desktop
      {800, 600, 800, 600, 0, 0},
  };
  // In the third case (800 - 1001) / 2 is -100 and (600 - 701) / 2 is -50; rounding down would
  // give -101 and -51.
  for (const Case& c : cases) {
    const WindowPosition p = CenteredPosition(c.dw, c.dh, c.ww, c.wh);
    EXPECT_EQ(p.x, c.x) << c.ww;
    EXPECT_EQ(p.y, c.y) << c.wh;
  }
}

TEST(WindowServices, CallsGoToTheInstalledServices) {
  PumpMessages();  // nothing installed: nothing happens
  CountingWindows windows;
  SetWindowServices(&windows);
  PumpMessages();
  CenterOnDesktop(nullptr);
  // Only an address to compare: CountingWindows stores the pointer and never dereferences it. The
  // earlier null call must not arrive, hence one centring in total.
  auto* window = reinterpret_cast<QWidget*>(&windows);
  CenterOnDesktop(window);
  SetWindowServices(nullptr);
  PumpMessages();
  EXPECT_EQ(windows.pumps, 1);
  EXPECT_EQ(windows.centred, 1);
  EXPECT_EQ(windows.last, window);
}

} // namespace
