// Widget layout: screen scales, margins, sizes, the position encodings in
// ComputeRect, stretching, and trees whose records name an ancestor.
#include <gtest/gtest.h>

#include <limits>

#include "ostrellib/ui/Backgrounds.h"
#include "ostrellib/ui/WidgetLayout.h"
#include "ostrellib/ui/tests/WidgetFixture.h"

namespace ostrellib::ui::testing {
namespace {

constexpr uint32_t kLandscape = 480 | (272u << 16);
constexpr uint32_t kPortrait = 272 | (480u << 16);

TEST(ScreenScale, PicksTheDesignByOrientation) {
  const Scale landscape = ComputeScreenScale(800, 480, kLandscape, kPortrait);
  EXPECT_FLOAT_EQ(landscape.x, 1.6666666f);
  EXPECT_FLOAT_EQ(landscape.y, 1.7647059f);
  const Scale square = ComputeScreenScale(480, 480, kLandscape, kPortrait);  // W <= H: portrait
  EXPECT_FLOAT_EQ(square.x, 480.0f / 272.0f);
  EXPECT_FLOAT_EQ(square.y, 1.0f);
  const Scale none = ComputeScreenScale(800, 480, 0, 0);  // no design size: scale 1
  EXPECT_FLOAT_EQ(none.x, 1.0f);
  EXPECT_FLOAT_EQ(none.y, 1.0f);
}

TEST(WidgetLayout, MarginsAndSizesScale) {
  const Scale s = ComputeScreenScale(800, 480, kLandscape, kPortrait);
  WidgetBase w;
  w.designMarginLeft = 1;
  w.designMarginTop = 1;
  w.designMarginRight = 10;
  w.designMarginBottom = 10;
  w.ScaleMargins(s.x, s.y);
  EXPECT_EQ(w.marginLeft, 1);
  EXPECT_EQ(w.marginTop, 1);
  EXPECT_EQ(w.marginRight, 16);
  EXPECT_EQ(w.marginBottom, 17);

  PackedSize size = 0;
  w.Measure(&size, s.x, s.y);  // a 0 x 0 size measures as its margins
  EXPECT_EQ(SizeWidth(size), 17);
  EXPECT_EQ(SizeHeight(size), 18);
  const WidgetRect r = ComputeRect(w, 5, 6, 300, 200);  // and takes the whole parent
  EXPECT_EQ(r.width, 300);
  EXPECT_EQ(r.height, 200);

  WidgetBase bitmap;
  bitmap.SetBitmapName("image.api", false);
  EXPECT_EQ(bitmap.ScaleSize(PackSize(20, 10), s.x, s.y), PackSize(20, 10));
  bitmap.SetType(4);  // a text box scales even with a bitmap
  EXPECT_EQ(bitmap.ScaleSize(PackSize(20, 10), s.x, s.y), PackSize(33, 17));
}

TEST(WidgetLayout, PositionEncodings) {
  struct Case {
    uint32_t x;
    int32_t width;
    int32_t expected;
  };
  const Case cases[] = {
      {0x80000000u, 100, 10 + 150},                   // centred
      {0x80000000u | 0x20000000u | 50, 100, 10 + 150 + 200},  // centred, moved by 50 %
      {0x40000000u, 100, 10 + 300},                   // right edge on the parent's right edge
      {0x40000000u | (0x1FFFFFFFu & static_cast<uint32_t>(-10)), 100, 10 + 300 - 10},
      {0x20000000u | 0x0FFFFFFF, 100, 10 + 0x0FFFFFFF * 4},  // a percentage beyond 32 bits
      {25, 100, 35},
  };
  for (const Case& c : cases) {
    WidgetBase w;
    w.x = static_cast<int32_t>(c.x);
    w.width = static_cast<int16_t>(c.width);
    w.height = 10;
    EXPECT_EQ(ComputeRect(w, 10, 0, 400, 50).x, c.expected) << std::hex << c.x;
  }
}

TEST(WidgetLayout, OffsetsScaleAtLeastOne) {
  WidgetBase w;
  EXPECT_EQ(WidgetBase::PositionOffset(w.ScaleOffset(WidgetBase::WithOffset(0, -1), 0.5f)), 1);
  EXPECT_EQ(w.ScaleOffset(static_cast<int32_t>(0x80000005u), 3.0f), static_cast<int32_t>(0x80000005u));
  const int32_t farEdge = WidgetBase::WithOffset(static_cast<int32_t>(0x40000000u), 10);
  EXPECT_EQ(static_cast<uint32_t>(w.ScaleOffset(farEdge, 2.0f)), 0x40000000u | 20);
  w.fixedPosition = 1;
  EXPECT_EQ(w.ScaleOffset(10, 2.0f), 10);
}

TEST(WidgetLayout, ConversionsSaturateOnRecordValues) {
  WidgetBase w;
  EXPECT_EQ(w.ScaleSize(PackSize(30000, -30000), 1e6f, 1e6f), PackSize(32767, -32768));
  EXPECT_EQ(WidgetBase::PositionOffset(w.ScaleOffset(WidgetBase::WithOffset(0, 0x0FFFFFFF), 1e30f)), (1 << 28) - 1);
  w.designMarginLeft = INT32_MAX;
  w.designMarginTop = INT32_MIN;
  w.ScaleMargins(4.0f, 4.0f);
  EXPECT_EQ(w.marginLeft, INT32_MAX);
  EXPECT_EQ(w.marginTop, INT32_MIN);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  w.designMarginLeft = 7;
  w.ScaleMargins(nan, nan);
  EXPECT_EQ(w.marginLeft, 1);  // nothing sensible to scale by: at least 1
}

TEST(WidgetLayout, StretchAndKeepSize) {
  WidgetBase w;
  w.measuredWidth = 50;
  w.measuredHeight = 20;
  w.stretch = 1;
  w.SetSize(PackSize(200, 100), false);
  EXPECT_EQ(w.width, 200);  // takes exactly what the parent offers
  w.keepSize = 1;
  w.SetSize(PackSize(200, 100), false);
  EXPECT_EQ(w.width, 50);  // clamped to its measured size
  EXPECT_EQ(w.height, 20);
  w.attachLeft = w.attachRight = 1;
  w.SetSize(PackSize(200, 100), false);
  EXPECT_EQ(w.width, 200);  // unless attached on both sides
  EXPECT_EQ(w.height, 20);

  WidgetBase timer;
  timer.SetType(9);
  timer.stretch = 1;
  timer.SetBitmapName("clock.api", false);
  timer.width = 7;
  timer.SetSize(PackSize(200, 100), true);
  EXPECT_EQ(timer.width, 7);
}

TEST(WidgetLayout, AScreenIsLaidOutThroughTheLookup) {
  TestLookup lookup;
  SetScreenSize(800, 480);
  WidgetBase& root = lookup.Add(1, 11);  // a screen fills the screen
  WidgetBase& child = lookup.Add(2, 8);
  child.sizeSpecWidth = 100;
  child.sizeSpecHeight = 50;
  child.designX = 30;
  child.designMarginLeft = 10;
  root.AddChild(2);
  root.AddChild(99);  // does not resolve: skipped
  LayoutScreen(root, false);
  EXPECT_EQ(root.width, 800);
  EXPECT_EQ(root.height, 480);
  EXPECT_EQ(child.width, 166);
  EXPECT_EQ(child.height, 88);
  EXPECT_EQ(child.x, 49 + 16);  // 30 x 1.6666666 truncates to 49
  EXPECT_NE(root.flags & WidgetBase::kNeedsRedraw, 0u);
  SetScreenSize(0, 0);
}

TEST(WidgetLayout, RecordsNamingAnAncestorEnd) {
  TestLookup lookup;
  SetScreenSize(800, 480);
  WidgetBase& root = lookup.Add(1, 8);
  WidgetBase& a = lookup.Add(2, 8);
  WidgetBase& b = lookup.Add(3, 8);
  root.AddChild(2);
  a.AddChild(3);
  b.AddChild(1);        // a child cycle
  b.companionId1 = 2;   // and a companion cycle
  a.companionId2 = 1;
  b.stretch = 1;
  LayoutScreen(root, false);
  LayoutScreen(root, true);
  EXPECT_GE(a.width, 0);
  SetScreenSize(0, 0);
}

} // namespace
} // namespace ostrellib::ui::testing
