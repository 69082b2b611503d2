/*
 * Exercises the Image record from allocation through frame selection, animation and compaction to
 * release, together with the grey palettes and the RGB565 conversion. The pixels of all frames lie
 * one after another in a single buffer, so framePixels must equal pixels plus the frame number
 * times width times height, and frameAlpha follows the same rule once an alpha plane exists.
 * Allocate has to succeed before AllocateAlpha or Animate can. Each test builds its own records,
 * so no state passes between tests.
 */
#include <gtest/gtest.h>

#include "ostrellib/graphic/Image.h"

namespace {

TEST(ImageRecord, AllocateRefusesEmptyAndOversizedPictures) {
  const struct {
    // The limit applies to the product width x height x frames, not to one side: 1 x 1 x 2^26
    // passes while 8193 x 8192 x 1 does not. The largest rows have products that wrap to small
    // values, which a check made after multiplying would accept.
    uint32_t width, height, frames;
    bool allocates;
  } cases[] = {
      {1, 1, 1, true},
      {3, 2, 4, true},
      {0, 5, 1, false},
      {5, 0, 1, false},
      {5, 5, 0, false},
      {8192, 8192, 1, true},  // exactly 2^26 pixels
      {8192, 8192, 2, false},
      {8193, 8192, 1, false},
      {1, 1, 1u << 26, true},
      {65536, 65536, 1, false},                    // 2^32: 0 in 32 bits
      {0x80000000u, 2, 0x80000000u, false},        // 2^63: 0 in 32 bits
      {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, false},
      {1u << 26, 1u << 26, 1u << 12, false},  // 2^64: 0 in 64 bits
      {8192, 8192, 0x80000001u, false},       // 2^26 + 2^57: above the limit in 64 bits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << " x " << c.frames);
    Image image;
    // Must stop the test on a mismatch, as the checks below index the buffers.
    ASSERT_EQ(image.Allocate(c.width, c.height, c.frames), c.allocates);
    if (!c.allocates) {
      EXPECT_EQ(image.pixels, nullptr);
      EXPECT_EQ(image.width, 0u);
      continue;
    }
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.frameCount, c.frames);
    EXPECT_EQ(image.framePixels, image.pixels.get());
    EXPECT_EQ(image.frameAlpha, nullptr);
    // Index of the last pixel of the last frame: 3 x 2 x 4 gives 23.
    const uint64_t last = uint64_t{c.width} * c.height * c.frames - 1;
    EXPECT_EQ(image.pixels[0] | image.pixels[last], 0);  // zeroed
    EXPECT_EQ(image.durations[c.frames - 1], 0u);
  }
}

TEST(ImageRecord, FramesAlphaAndCompact) {
  Image image;
  ASSERT_FALSE(image.AllocateAlpha());  // no frames yet
  ASSERT_TRUE(image.Allocate(3, 2, 4));
  // 24 pixels of 2 bytes and 4 durations of 4 bytes; without an alpha plane nothing else counts.
  EXPECT_EQ(image.Compact(), sizeof(Image) + 2 * 24 + 4 * 4);
  image.SetFrame(2);
  EXPECT_EQ(image.framePixels, image.pixels.get() + 12);
  ASSERT_TRUE(image.AllocateAlpha());
  EXPECT_EQ(image.frameAlpha, image.alpha.get() + 12);  // the current frame's plane
  image.SetFrame(4);                                   // beyond the frames: ignored
  EXPECT_EQ(image.currentFrame, 2u);
  image.SetFrame(3);
  EXPECT_EQ(image.framePixels, image.pixels.get() + 18);
  EXPECT_EQ(image.frameAlpha, image.alpha.get() + 18);
  ASSERT_TRUE(image.MakeGreyPalette(4));
  // The alpha plane adds 24 single bytes. The palette's 4 entries are missing from the sum because
  // Compact has let them go.
  EXPECT_EQ(image.Compact(), sizeof(Image) + 2 * 24 + 24 + 4 * 4);
  EXPECT_EQ(image.palette, nullptr);  // released by Compact
  EXPECT_EQ(image.paletteCount, 0u);

  // Nonzero values, so that the sum after Free(false) shows whether these fields were cleared too.
  image.cacheKey[0] = 7;
  image.refCount = 2;
  image.Free(true);  // decoding buffers only
  EXPECT_NE(image.pixels, nullptr);
  EXPECT_EQ(image.refCount, 2u);
  image.Free(false);
  EXPECT_EQ(image.pixels, nullptr);
  EXPECT_EQ(image.alpha, nullptr);
  EXPECT_EQ(image.durations, nullptr);
  EXPECT_EQ(image.framePixels, nullptr);
  EXPECT_EQ(image.width + image.height + image.frameCount + image.currentFrame + image.cacheKey[0] + image.refCount, 0u);
  EXPECT_EQ(image.Compact(), sizeof(Image));
}

TEST(ImageRecord, GreyPalettes) {
  // The greys rise by 255 / (count - 1) in whole numbers: 3 entries step by 127 and so end at 254,
  // not 255. A count of 1 has no step and gives black; a count of 0 succeeds with no palette.
  const struct {
    uint32_t count;
    std::vector<uint8_t> greys;
  } cases[] = {
      {0, {}},
      {1, {0}},
      {2, {0, 255}},
      {3, {0, 127, 254}},
      {4, {0, 85, 170, 255}},
      {16, {0, 17, 34, 51, 68, 85, 102, 119, 136, 153, 170, 187, 204, 221, 238, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    Image image;
    ASSERT_TRUE(image.MakeGreyPalette(c.count));
    ASSERT_EQ(image.paletteCount, c.count);
    EXPECT_EQ(image.palette == nullptr, c.count == 0);
    for (uint32_t i = 0; i < c.count; ++i) {
      const uint32_t g = c.greys[i];
      EXPECT_EQ(image.palette[i], Rgb888ToRgb565(g << 16 | g << 8 | g)) << i;
    }
  }
  Image image;
  ASSERT_TRUE(image.MakeGreyPalette(256));
  EXPECT_EQ(image.palette[0x80], Rgb888ToRgb565(0x808080));
  EXPECT_EQ(image.palette[255], 0xFFFF);
}

TEST(ImageRecord, Rgb888ToRgb565KeepsTheTopBitsAndIgnoresAlpha) {
  EXPECT_EQ(Rgb888ToRgb565(0x00FFFFFF), 0xFFFF);
  EXPECT_EQ(Rgb888ToRgb565(0xFF000000), 0x0000);
  EXPECT_EQ(Rgb888ToRgb565(0x00F80000), 0xF800);
  EXPECT_EQ(Rgb888ToRgb565(0x0000FC00), 0x07E0);
  EXPECT_EQ(Rgb888ToRgb565(0x000000F8), 0x001F);
  EXPECT_EQ(Rgb888ToRgb565(0x00070307), 0x0000);
}

TEST(ImageRecord, AnimateWithoutFramesIsFalse) {
  Image image;
  EXPECT_FALSE(image.Animate(10));
  EXPECT_FALSE(image.Animate(20));
  EXPECT_EQ(image.frameChanged, 0);
}

// The frame a naive step-by-step clock shows; a reference for Animate.
uint32_t ReferenceFrame(const std::vector<uint32_t>& durations, uint64_t sinceStart) {
  uint32_t frame = 0;
  for (;;) {
    // A duration of 0 holds its frame for good, and a time equal to the duration already belongs
    // to the next frame. With {5, 5, 0, 5} and 12 units, 5 and 5 are taken off and frame 2 stays.
    if (durations[frame] == 0 || sinceStart < durations[frame]) {
      return frame;
    }
    sinceStart -= durations[frame];
    frame = (frame + 1) % static_cast<uint32_t>(durations.size());
  }
}

TEST(ImageRecord, AnimateStepsThroughFramesByElapsedTime) {
  const std::vector<std::vector<uint32_t>> cases = {{10, 20, 30}, {5, 5, 0, 5}, {1}, {7, 0}, {0, 9}, {3, 1, 4, 1, 5}};
  for (const auto& durations : cases) {
    Image image;
    ASSERT_TRUE(image.Allocate(1, 1, static_cast<uint32_t>(durations.size())));
    for (size_t f = 0; f < durations.size(); ++f) {
      image.durations[f] = durations[f];
    }
    const uint32_t start = 1000;
    ASSERT_TRUE(image.Animate(start));
    EXPECT_EQ(image.currentFrame, 0u);
    uint32_t shown = 0;
    // Uneven steps of 1 to 7 units make some calls stay within a frame and others pass over
    // several, so time left over from one call must carry into the next.
    for (uint32_t t = start + 1; t < start + 300; t += 1 + t % 7) {
      const uint32_t expected = ReferenceFrame(durations, t - start);
      // True means that a different frame is shown, not that time has passed: with the single
      // duration {1} every step completes whole cycles and still returns false.
      EXPECT_EQ(image.Animate(t), expected != shown) << t;
      EXPECT_EQ(image.currentFrame, expected) << t;
      EXPECT_EQ(image.framePixels, image.pixels.get() + expected);
      shown = expected;
    }
  }
}

TEST(ImageRecord, AnimateSkipsWholeCyclesOfALongPause) {
  Image image;
  ASSERT_TRUE(image.Allocate(1, 1, 2));
  image.durations[0] = 1;
  image.durations[1] = 2;
  ASSERT_TRUE(image.Animate(1));
  // 4,294,967,294 units later: 1,431,655,764 whole cycles of 3 and 2 more,
  // which end inside frame 1.
  EXPECT_TRUE(image.Animate(0xFFFFFFFFu));
  EXPECT_EQ(image.currentFrame, 1u);
  // Of the 2 units left over, frame 0 takes 1 and frame 1 has used 1 of its 2.
  EXPECT_EQ(image.remaining, 1u);
  EXPECT_TRUE(image.Animate(0));  // the clock wrapped: 1 unit later
  EXPECT_EQ(image.currentFrame, 0u);
}

} // namespace
