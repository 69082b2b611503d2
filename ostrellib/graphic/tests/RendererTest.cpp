// The renderer's rectangle fill and blend, pixel by pixel, on frames with
// and without an opacity plane, top-down and bottom-up, with guard rows
// around the frame that no fill may touch.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "ostrellib/graphic/PixelSpans.h"
#include "ostrellib/graphic/Renderer.h"
#include "ostrellib/graphic/tests/GuardedFrame.h"
#include "ostrellib/graphic/tests/MemoryLimits.h"

namespace ostrellib::graphic {
namespace {

constexpr uint16_t kWhite = 0xFFFF;
using testing::GuardedFrame;

// Fills the rectangle with the border enabled on its four sides. A null clip sets no limit beyond
// the frame itself.
bool AllEdges(Renderer& r, uint32_t border, uint32_t fill, ScreenRect rect, int32_t borderWidth,
              const ScreenRect* clip) {
  return r.FillRect(border, fill, rect.left, rect.top, rect.right, rect.bottom, borderWidth, clip, true, true, true,
                    true);
}

TEST(RendererTest, OutlineChangesExactlyTheThirtySixOutlinePixels) {
  GuardedFrame frame(20, 20, false);
  Renderer r;
  ASSERT_TRUE(r.Attach(frame.Pixels(), nullptr, 20, 20, 0));
  const ScreenRect clip{0, 0, 20, 20};
  // The fill has alpha 0 and so weight 0. Without an opacity plane that leaves the interior as it
  // was, while the opaque border is still drawn.
  EXPECT_TRUE(AllEdges(r, 0xFF000000, 0x00000000, {5, 5, 15, 15}, 1, &clip));
  // A 10 x 10 outline has 4 x 10 - 4 = 36 pixels, because the corners belong to two edges but
  // count once.
  EXPECT_EQ(frame.CountChanged(kWhite), 36u);
  for (uint32_t y = 5; y < 15; ++y) {
    for (uint32_t x = 5; x < 15; ++x) {
      const bool outline = x == 5 || x == 14 || y == 5 || y == 14;
      EXPECT_EQ(frame.At(x, y), outline ? 0 : kWhite) << x << ", " << y;
    }
  }
  EXPECT_TRUE(frame.GuardsIntact());
}

TEST(RendererTest, OutlineOnAnOpacityPlaneAlsoFillsWhereNothingWasDrawn) {
  GuardedFrame frame(20, 20, true);
  // One inner pixel was drawn before: weight 0 leaves it and its byte alone.
  frame.SetOpacity(9, 9, 7);
  Renderer r;
  ASSERT_TRUE(r.Attach(frame.Pixels(), frame.Opacity(), 20, 20, 0));
  // The fill has weight 0 here too, but where the opacity byte is 0 the pixel takes the fill
  // colour outright instead of blending.
  EXPECT_TRUE(AllEdges(r, 0xFF000000, 0x00123456, {5, 5, 15, 15}, 1, nullptr));
  const uint16_t fill = Rgb888ToRgb565(0x00123456);
  for (uint32_t y = 5; y < 15; ++y) {
    for (uint32_t x = 5; x < 15; ++x) {
      const bool outline = x == 5 || x == 14 || y == 5 || y == 14;
      if (outline) {
        EXPECT_EQ(frame.At(x, y), 0);
        // The opaque border leaves its own weight, 16, in the opacity plane.
        EXPECT_EQ(frame.OpacityAt(x, y), 16);
      } else if (x == 9 && y == 9) {
        EXPECT_EQ(frame.At(x, y), kWhite);
        EXPECT_EQ(frame.OpacityAt(x, y), 7);
      } else {
        EXPECT_EQ(frame.At(x, y), fill) << x << ", " << y;
        // The byte stays 0, the weight of the fill, although the colour was written.
        EXPECT_EQ(frame.OpacityAt(x, y), 0);
      }
    }
  }
  // The 10 x 10 area less the one pixel drawn before.
  EXPECT_EQ(frame.CountChanged(kWhite), 99u);
  EXPECT_TRUE(frame.GuardsIntact());
}

TEST(RendererTest, FillCases) {
  // Each case fills picture row 1 from x = 2 to 6 of an 8 x 4 white frame
  // without a border and looks at pixel 3 of memory row `row`.
  struct Case {
    const char* what;
    uint32_t border;
    uint32_t fill;
    uint8_t bottomUp;
    bool opacityPlane;
    uint8_t opacityBefore;
    bool result;
    // A row in memory, not in the picture: for a bottom-up frame of 4 rows, picture row 1 is
    // memory row 2.
    uint32_t row;
    uint16_t pixel;
    // Compared only when the case has an opacity plane, as opacityBefore is set only then.
    uint8_t opacityAfter;
  };
  // The 565 form of the cases' fill colour 0xFF0000: the five red bits set, green and blue empty.
  const uint16_t red = 0xF800;
  const Case cases[] = {
      {"alpha 15 on both", 0x0F000000, 0x0FFF0000, 0, false, 0, false, 1, kWhite, 0},
      {"alpha 0 on both", 0x00000000, 0x00FF0000, 0, false, 0, false, 1, kWhite, 0},
      {"alpha 16 blends with weight 1", 0, 0x10FF0000, 0, false, 0, true, 1, BlendRgb565(1, red, kWhite), 0},
      {"alpha 240 blends with weight 15", 0, 0xF0FF0000, 0, false, 0, true, 1, BlendRgb565(15, red, kWhite), 0},
      {"alpha 241 replaces", 0, 0xF1FF0000, 0, false, 0, true, 1, red, 0},
      {"bottom-up: picture row 1 is memory row 2", 0, 0xFFFF0000, 1, false, 0, true, 2, red, 0},
      {"bottom-up leaves memory row 1", 0, 0xFFFF0000, 1, false, 0, true, 1, kWhite, 0},
      {"weight 1 on opacity 0 takes the colour", 0, 0x10FF0000, 0, true, 0, true, 1, red, 1},
      {"weight 1 on opacity 3 blends and keeps 3", 0, 0x10FF0000, 0, true, 3, true, 1, BlendRgb565(1, red, kWhite), 3},
      {"weight 16 on opacity 3 raises it", 0, 0xFFFF0000, 0, true, 3, true, 1, red, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GuardedFrame frame(8, 4, c.opacityPlane);
    if (c.opacityPlane) {
      for (uint32_t y = 0; y < 4; ++y) {
        for (uint32_t x = 0; x < 8; ++x) {
          frame.SetOpacity(x, y, c.opacityBefore);
        }
      }
    }
    Renderer r;
    ASSERT_TRUE(r.Attach(frame.Pixels(), frame.Opacity(), 8, 4, c.bottomUp));
    // The border width is 0, so the border colour reaches no pixel. The first two cases return
    // false because both colours have weight 0 and there is no opacity plane. A weight above 0 in
    // the fill is enough for true.
    EXPECT_EQ(AllEdges(r, c.border, c.fill, {2, 1, 6, 2}, 0, nullptr), c.result);
    EXPECT_EQ(frame.At(3, c.row), c.pixel);
    if (c.opacityPlane) {
      EXPECT_EQ(frame.OpacityAt(3, c.row), c.opacityAfter);
    }
    EXPECT_TRUE(frame.GuardsIntact());
  }
}

TEST(RendererTest, BottomUpRowZeroIsTheLastMemoryRow) {
  GuardedFrame frame(10, 100, false);
  Renderer r;
  ASSERT_TRUE(r.Attach(frame.Pixels(), nullptr, 10, 100, 1));
  // Offsets count pixels from the start of the frame: picture row 0 starts at (100 - 1 - 0) x 10 =
  // 990.
  EXPECT_EQ(r.RowOffset(0), 99u * 10);
  EXPECT_EQ(r.RowOffset(99), 0u);
  EXPECT_TRUE(AllEdges(r, 0, 0xFF000000, {0, 0, 10, 1}, 0, nullptr));
  EXPECT_EQ(frame.At(0, 99), 0);
  // One full row of 10 pixels changed and nothing else.
  EXPECT_EQ(frame.CountChanged(kWhite), 10u);
}

TEST(RendererTest, ClipEdges) {
  const ScreenRect clip{10, 10, 20, 20};
  struct Case {
    const char* what;
    ScreenRect rect;
    // False is for rectangles wholly outside the clip. An empty range that passes the clip test
    // returns true with no pixel changed, so a caller cannot take true to mean that something was
    // drawn.
    bool result;
    // The rectangle [19, 25) x [12, 14) keeps column 19 of two rows, so 2 pixels. The one clipped
    // on all sides keeps the whole 10 x 10 clip, so 100.
    size_t changed;
  };
  const Case cases[] = {
      {"x0 = clip.right is refused", {20, 12, 25, 14}, false, 0},
      {"x1 = clip.left is refused", {5, 12, 10, 14}, false, 0},
      {"y0 = clip.bottom is refused", {12, 20, 14, 25}, false, 0},
      {"y1 = clip.top is refused", {12, 5, 14, 10}, false, 0},
      {"one column inside the clip", {19, 12, 25, 14}, true, 2},
      {"an empty range draws nothing but succeeds", {12, 14, 14, 12}, true, 0},
      {"clipped on all sides", {0, 0, 30, 30}, true, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GuardedFrame frame(30, 30, false);
    Renderer r;
    ASSERT_TRUE(r.Attach(frame.Pixels(), nullptr, 30, 30, 0));
    // With a border width of 0 the count comes from the fill alone.
    EXPECT_EQ(AllEdges(r, 0, 0xFF000000, c.rect, 0, &clip), c.result);
    EXPECT_EQ(frame.CountChanged(kWhite), c.changed);
  }
}

TEST(RendererTest, AClipBeyondTheFrameTouchesNothingOutsideIt) {
  // The outline of a rectangle larger than the frame, clipped to itself (as
  // OutlineRectAndPresent does), on both row orders and with an opacity plane.
  for (const uint8_t bottomUp : {0, 1}) {
    for (const bool withOpacity : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "bottomUp " << int{bottomUp} << " opacity " << withOpacity);
      GuardedFrame frame(16, 8, withOpacity);
      Renderer r;
      ASSERT_TRUE(r.Attach(frame.Pixels(), frame.Opacity(), 16, 8, bottomUp));
      // The border is 5 wide and starts at y = -3, so it covers rows -3 to 1 and the fill begins
      // at row 2. The side borders lie wholly outside the frame.
      const ScreenRect big{-40, -3, 50, 30};
      // The clip is as large as the rectangle and cuts nothing off, so it is FillRect's own limit
      // to the frame that keeps the guard rows intact.
      EXPECT_TRUE(AllEdges(r, 0xFF000000, 0xFF00FF00, big, 5, &big));
      EXPECT_TRUE(frame.GuardsIntact());
      // Rows 0 and 1 of the picture are border rows (the border reaches y = 2).
      EXPECT_EQ(frame.At(7, bottomUp ? 7 : 0), 0);
      // Picture row 2 is memory row 7 - 2 = 5 in a bottom-up frame of 8 rows.
      EXPECT_EQ(frame.At(7, bottomUp ? 5 : 2), Rgb888ToRgb565(0xFF00FF00));
    }
  }
}

TEST(RendererTest, BorderWidthsAndEdgeFlags) {
  // A 2-wide border on the top and left edges only of [1, 9) x [1, 7).
  GuardedFrame frame(10, 8, false);
  Renderer r;
  ASSERT_TRUE(r.Attach(frame.Pixels(), nullptr, 10, 8, 0));
  // The first and third flags turn on the top and left borders. On the other two sides the fill
  // runs up to the rectangle's edge.
  EXPECT_TRUE(r.FillRect(0xFF000000, 0xFF0000FF, 1, 1, 9, 7, 2, nullptr, true, false, true, false));
  for (uint32_t y = 0; y < 8; ++y) {
    for (uint32_t x = 0; x < 10; ++x) {
      uint16_t expected = kWhite;
      if (x >= 1 && x < 9 && y >= 1 && y < 7) {
        // The border takes rows 1 and 2 and columns 1 and 2, so the fill starts at 3 in both
        // directions.
        expected = (y < 3 || x < 3) ? 0 : 0x001F;
      }
      EXPECT_EQ(frame.At(x, y), expected) << x << ", " << y;
    }
  }
  // A border wider than the rectangle paints it whole in the border colour,
  // and a huge width does not wrap the inner edges.
  EXPECT_TRUE(r.FillRect(0xFFFF0000, 0xFF0000FF, 0, 0, 10, 8, INT32_MAX, nullptr, true, true, true, true));
  // This counts the pixels that differ from red, so 0 means that the whole frame is red.
  EXPECT_EQ(frame.CountChanged(0xF800), 0u);
}

TEST(RendererTest, AttachRefusesFramesItCannotAddressAndADetachedRendererDrawsNothing) {
  // This one pixel stands behind the oversized frames as well, so Attach has to refuse them by
  // their sizes, before anything is written.
  uint16_t pixel = kWhite;
  struct Case {
    const char* what;
    uint16_t* pixels;
    uint32_t width;
    uint32_t height;
  };
  const Case cases[] = {
      {"no pixels", nullptr, 4, 4},
      {"zero width", &pixel, 0, 4},
      {"zero height", &pixel, 4, 0},
      // 65,536 x 65,537 pixels wrap to 65,536 in 32 bits.
      {"sizes past 32 bits", &pixel, 65536, 65537},
      {"past the largest frame", &pixel, 8193, 8192},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Renderer r;
    EXPECT_FALSE(r.Attach(c.pixels, nullptr, c.width, c.height, 0));
    EXPECT_FALSE(r.IsAttached());
    // A refused attach leaves no half-set state: the size is 0, the work area pointers are null
    // and drawing returns false.
    EXPECT_EQ(r.width, 0u);
    EXPECT_EQ(r.planeA, nullptr);
    EXPECT_EQ(r.rowOffsets, nullptr);
    EXPECT_FALSE(AllEdges(r, 0xFF000000, 0xFF000000, {0, 0, 1, 1}, 0, nullptr));
    EXPECT_EQ(pixel, kWhite);
  }
  // A refused attach leaves the renderer detached even when it was attached.
  GuardedFrame frame(4, 4, false);
  Renderer r;
  ASSERT_TRUE(r.Attach(frame.Pixels(), nullptr, 4, 4, 0));
  // The earlier frame is given up even though the new one is refused. The draw below would
  // otherwise still reach it.
  EXPECT_FALSE(r.Attach(&pixel, nullptr, 65536, 65537, 0));
  EXPECT_FALSE(AllEdges(r, 0xFF000000, 0xFF000000, {0, 0, 4, 4}, 0, nullptr));
  EXPECT_EQ(frame.CountChanged(kWhite), 0u);
}

#if !defined(LMV_SHADOW_MEMORY)
// The 64 MB of headroom leaves room for small allocations while the work area fails. The child
// combines its checks into its exit code, which is what the parent looks at.
TEST(RendererTest, AFailedAllocationLeavesTheRendererDetached) {
  // In a child process: with the address space held near what the process
  // already uses, the work area of an 8192 x 8192 frame (over 250 MB)
  // cannot be allocated.
  EXPECT_EXIT(
      {
        testing::LimitAddressSpace(testing::AddressSpaceInUse() + (64u << 20));
        uint16_t pixel = kWhite;
        Renderer r;
        const bool attached = r.Attach(&pixel, nullptr, 8192, 8192, 0);
        const bool drew = r.FillRect(0, 0xFF000000, 0, 0, 1, 1, 0, nullptr, true, true, true, true);
        std::exit(!attached && !r.IsAttached() && r.planeA == nullptr && !drew && pixel == kWhite ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}
#endif

TEST(RendererTest, AttachAllocatesAndDetachReleasesTheWorkArea) {
  GuardedFrame frame(33, 3, false);
  Renderer r;
  // These are the values of a fresh renderer, and Detach has to bring them back.
  EXPECT_EQ(r.markerA, -1);
  EXPECT_EQ(r.ready, 1u);
  ASSERT_TRUE(r.Attach(frame.Pixels(), nullptr, 33, 3, 0));
  ASSERT_NE(r.planeA, nullptr);
  ASSERT_NE(r.maskA, nullptr);
  ASSERT_NE(r.rowRecords, nullptr);
  // The last element, index 98, is read to show that the plane reaches that far and starts at
  // zero.
  EXPECT_EQ(r.planeB[33 * 3 - 1], 0);
  // The mask size is rounded up to whole 32-bit words: (99 + 31) / 32 = 4 words, the last at index
  // 3.
  EXPECT_EQ(r.maskB[(33 * 3 + 31) / 32 - 1], 0u);
  EXPECT_EQ(r.RowOffset(2), 66u);
  // Both are changed first, so the checks after Detach show a reset and not values that were never
  // touched.
  r.markerA = 5;
  r.state[4] = 9;
  r.Detach();
  EXPECT_FALSE(r.IsAttached());
  EXPECT_EQ(r.planeA, nullptr);
  EXPECT_EQ(r.maskB, nullptr);
  EXPECT_EQ(r.rowRecords, nullptr);
  EXPECT_EQ(r.markerA, -1);
  EXPECT_EQ(r.state[4], 0u);
  EXPECT_EQ(r.ready, 1u);
}

// The blend of one channel as written out for it alone.
uint32_t ChannelBlend(uint32_t w, uint32_t s, uint32_t d, uint32_t mask) {
  if (w == 0) {
    return d & mask;
  }
  if (w >= 16) {
    return s & mask;
  }
  // The two products are rounded down separately. At weight 8, blue 31 on blue 31 gives 15 + 15 =
  // 30, not 31, and BlendRgb565 has to match that. The last mask drops fraction bits that fell
  // below the channel.
  return (((16 - w) * (d & mask) >> 4) + (w * (s & mask) >> 4)) & mask;
}

TEST(RendererTest, BlendMatchesTheFormulaForEveryWeightAndChannelValue) {
  struct Channel {
    uint32_t mask;
    uint32_t shift;
    uint32_t values;
  };
  const Channel channels[] = {{0xF800, 11, 32}, {0x07E0, 5, 64}, {0x001F, 0, 32}};
  // The other channels carry fixed values that must come through untouched.
  for (uint32_t w = 0; w <= 17; ++w) {
    for (const Channel& ch : channels) {
      for (uint32_t sv = 0; sv < ch.values; ++sv) {
        for (uint32_t dv = 0; dv < ch.values; ++dv) {
          // The source fills its other channels from 0x5555 and the destination from 0xAAAA, so
          // their bits are opposite.
          const uint16_t s = static_cast<uint16_t>((sv << ch.shift) | (0x5555 & ~ch.mask));
          const uint16_t d = static_cast<uint16_t>((dv << ch.shift) | (0xAAAA & ~ch.mask));
          uint32_t expected = 0;
          for (const Channel& any : channels) {
            // The expected pixel is built from all three channels, the fixed ones too, so a carry
            // out of one channel into its neighbour would show.
            expected |= ChannelBlend(w, s, d, any.mask);
          }
          ASSERT_EQ(BlendRgb565(static_cast<uint8_t>(w), s, d), expected) << w << " " << s << " " << d;
        }
      }
    }
  }
}

TEST(RendererTest, PixelRunsBlendAsBlendRgb565Does) {
  std::mt19937 random(140);
  // 77 is no multiple of 8 or 16, so a loop working in such steps has a remainder to finish.
  std::vector<uint16_t> run(77);
  std::vector<uint16_t> expected(run.size());
  for (uint32_t w = 0; w <= 16; ++w) {
    for (int round = 0; round < 20; ++round) {
      const uint16_t c = static_cast<uint16_t>(random());
      for (size_t i = 0; i < run.size(); ++i) {
        run[i] = static_cast<uint16_t>(random());
        // The expectation is taken before FillSpan565 overwrites the run in place.
        expected[i] = BlendRgb565(static_cast<uint8_t>(w), c, run[i]);
      }
      FillSpan565(run.data(), nullptr, run.size(), c, static_cast<uint8_t>(w));
      ASSERT_EQ(run, expected) << "weight " << w;
    }
  }
}

TEST(RendererTest, ImageRowsBlendAsBlendRgb565DoesWithTheirAlpha) {
  // Every alpha byte, the weights a frame is drawn with and some beyond 16
  // (held at the source), rows of every length up to a few vectors.
  std::mt19937 random(141);
  // At 0 the row must stay as it was.
  for (const uint32_t weight : {0u, 1u, 7u, 15u, 16u, 17u, 255u}) {
    // Starting at 0 covers the empty row, where the vectors may hand over null pointers.
    for (size_t count = 0; count <= 70; ++count) {
      std::vector<uint16_t> source(count);
      std::vector<uint8_t> alpha(count);
      std::vector<uint16_t> row(count);
      std::vector<uint16_t> expected(count);
      for (size_t i = 0; i < count; ++i) {
        source[i] = static_cast<uint16_t>(random());
        // The first four alphas are fixed so that both sides of the step from weight 0 to 1, and
        // the two ends of the range, occur in every row of at least four pixels.
        alpha[i] = static_cast<uint8_t>(i < 4 ? std::vector<int>{0, 15, 16, 255}[i] : random());
        row[i] = static_cast<uint16_t>(random());
        // The pixel's own weight is scaled by the row's in whole numbers. Alpha 255 at row weight
        // 7 gives 16 x 7 / 16 = 7, while alpha 16 gives 1 x 7 / 16 = 0 and leaves the pixel alone.
        const auto w = static_cast<uint8_t>(AlphaToWeight(uint32_t{alpha[i]} << 24) * weight / 16);
        expected[i] = BlendRgb565(w, source[i], row[i]);
      }
      BlendAlphaRow565(row.data(), source.data(), alpha.data(), count, static_cast<uint8_t>(weight));
      ASSERT_EQ(row, expected) << "weight " << weight << ", " << count << " pixels";
    }
  }
  std::vector<uint16_t> all(256);
  std::vector<uint8_t> bytes(256);
  std::vector<uint16_t> expected(256);
  for (size_t a = 0; a < 256; ++a) {
    bytes[a] = static_cast<uint8_t>(a);
    all[a] = static_cast<uint16_t>(random());
    // At row weight 16 the scaling drops out, so the alpha's own weight is expected directly.
    expected[a] = BlendRgb565(AlphaToWeight(uint32_t(a) << 24), 0xF81F, all[a]);
  }
  // The temporary source vector lives until the end of the full expression, so its pointer stays
  // valid during the call.
  BlendAlphaRow565(all.data(), std::vector<uint16_t>(256, 0xF81F).data(), bytes.data(), 256, 16);
  EXPECT_EQ(all, expected);
}

TEST(RendererTest, AlphaBytesToWeights) {
  // The colour bits do not matter: with all of them set, alpha 15 still gives weight 0.
  EXPECT_EQ(AlphaToWeight(0x0FFFFFFF), 0);
  EXPECT_EQ(AlphaToWeight(0x10000000), 1);
  EXPECT_EQ(AlphaToWeight(0xF0000000), 15);
  // Full weight starts at alpha 241, not 255, so nearly opaque colours replace the pixel instead
  // of blending.
  EXPECT_EQ(AlphaToWeight(0xF1000000), 16);
  EXPECT_EQ(AlphaToWeight(0xFF000000), 16);
}

} // namespace
} // namespace ostrellib::graphic
