/*
 * Checks that Image decodes API pictures exactly and rejects damaged ones, from memory and through
 * an Astream. Random pictures are encoded by the fixtures, loaded both ways and handed to
 * ExpectPicture, which compares the result with the source. Malformed data is assembled bit by bit
 * in SmallImage and Square instead, so that one chosen field can be wrong while the rest stays
 * valid. The last test drives Animate through a list of times whose order matters, because the
 * image remembers its current frame.
 */
#include <gtest/gtest.h>

#include <random>

#include "ostrellib/core/Astream.h"
#include "ostrellib/graphic/Image.h"
#include "tests/images/ApiEncoder.h"

using namespace api_fixtures;

namespace {

bool LoadFromStream(Image& image, const Bytes& bytes) {
  Astream stream;
  // An empty vector may return a null data pointer, so nothing is written for it and the loader
  // meets a stream that holds no bytes.
  if (!bytes.empty()) {
    stream.Write(bytes.data(), static_cast<int>(bytes.size()));
  }
  return image.LoadApiFromStream(&stream);
}

// The decoded image holds exactly the picture.
void ExpectPicture(const Image& image, const ApiPicture& picture) {
  const auto frames = static_cast<uint32_t>(picture.colourIndex.size());
  // These checks are fatal because the loops below index the image by the picture's own size; with
  // a smaller image they would read past its arrays.
  ASSERT_EQ(image.width, picture.width);
  ASSERT_EQ(image.height, picture.height);
  ASSERT_EQ(image.frameCount, frames);
  EXPECT_EQ(image.currentFrame, 0u);
  EXPECT_EQ(image.framePixels, image.pixels.get());
  EXPECT_EQ(image.palette, nullptr);  // released after decoding
  // Pixels in one frame. Frames lie one after another, so in a 3 x 2 picture pixel 2 of frame 1 is
  // at 1 * 6 + 2 = 8.
  const size_t n = size_t{picture.width} * picture.height;
  for (uint32_t f = 0; f < frames; ++f) {
    EXPECT_EQ(image.durations[f], picture.durations[f]);
    for (size_t i = 0; i < n; ++i) {
      ASSERT_EQ(image.pixels[f * n + i], picture.colours[picture.colourIndex[f][i]]) << "frame " << f << " pixel " << i;
    }
  }
  if (picture.alphas.empty()) {
    EXPECT_EQ(image.alpha, nullptr);
    return;
  }
  ASSERT_NE(image.alpha, nullptr);
  EXPECT_EQ(image.frameAlpha, image.alpha.get());
  for (uint32_t f = 0; f < frames; ++f) {
    for (size_t i = 0; i < n; ++i) {
      ASSERT_EQ(image.alpha[f * n + i], picture.alphas[picture.alphaIndex[f][i]]) << "frame " << f << " alpha " << i;
    }
  }
}

TEST(ApiImage, RandomPicturesOfEveryShapeRoundTripFromMemoryAndStream) {
  std::mt19937 random(20261217);
  // Summed over all the pictures, so that the final loop can tell whether the encoder used each
  // shape kind; a missing one would otherwise pass unnoticed.
  ShapeCounts counts{};
  std::vector<ApiPicture> pictures;
  for (int i = 0; i < 40; ++i) {
    pictures.push_back(RandomApiPicture(random, 70, 40, 4));
  }
  // Wide and tall ones, for long runs and the largest rectangles.
  pictures.push_back(RandomApiPicture(random, 1200, 3, 2));
  pictures.push_back(RandomApiPicture(random, 3, 1200, 1));
  pictures.push_back(RandomApiPicture(random, 600, 600, 1));
  for (const ApiPicture& picture : pictures) {
    const Bytes bytes = EncodeApi(picture, random, &counts);
    Image fromMemory;
    ASSERT_TRUE(fromMemory.LoadApiFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size())));
    ExpectPicture(fromMemory, picture);
    Image fromStream;
    ASSERT_TRUE(LoadFromStream(fromStream, bytes));
    ExpectPicture(fromStream, picture);
  }
  for (size_t kind = 0; kind < counts.size(); ++kind) {
    EXPECT_GT(counts[kind], 0) << "shape " << kind << " was never written";
  }
}

// A frame of one pixel: a one-entry palette still has an index bit; then
// class 0, kind 00 and size field 0000 (a run of one pixel).
Bytes OnePixelImage(uint32_t indexValue) {
  Bytes bytes = ApiHeader(1, 1, 1, 0, 1);
  PutU16(&bytes, 0xBEEF);
  BitWriter bits(&bytes);
  bits.Put(indexValue, 1);
  bits.Put(0, 1 + 2 + 4);
  // 1 index bit and 7 shape bits fill one byte exactly, so the duration can follow without an
  // Align.
  PutU32(&bytes, 7);
  return bytes;
}

TEST(ApiImage, OnePixelFrameWithOneEntryPalette) {
  const Bytes bytes = OnePixelImage(0);
  EXPECT_EQ(bytes.size(), 12u + 2 + 1 + 4);
  Image image;
  ASSERT_TRUE(image.LoadApiFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size())));
  EXPECT_EQ(image.pixels[0], 0xBEEF);
  EXPECT_EQ(image.durations[0], 7u);
}

// 2 x 2, one frame: `shape` is written after the palette(s), `alphaEntries`
// alpha bytes (0, 1, 2, ...) follow the colour frame.
Bytes SmallImage(uint32_t colourEntries, uint32_t alphaEntries, const std::function<void(BitWriter&)>& colour,
                 const std::function<void(BitWriter&)>& alphaFrame = nullptr) {
  Bytes bytes = ApiHeader(2, 2, 1, alphaEntries, colourEntries);
  for (uint32_t i = 0; i < colourEntries; ++i) {
    PutU16(&bytes, 0x1000 + i);
  }
  BitWriter bits(&bytes);
  colour(bits);
  // The alpha bytes go straight into the vector, past the bit writer, so the colour bits must
  // first end on a byte boundary.
  bits.Align();
  for (uint32_t i = 0; i < alphaEntries; ++i) {
    bytes.push_back(static_cast<uint8_t>(i));
  }
  if (alphaFrame) {
    alphaFrame(bits);
    bits.Align();
  }
  PutU32(&bytes, 0);
  return bytes;
}

// One shape over all four pixels: a 2 x 2 small square with the given index.
std::function<void(BitWriter&)> Square(uint32_t index, int indexBits) {
  // Captured by value, because the returned function runs after the parameters of Square are gone.
  return [=](BitWriter& bits) {
    bits.Put(index, indexBits);
    // Class bit 0, kind 2, then a size field of 0, which stands for side 2; a field of 1 gives the
    // 3 x 3 square used below.
    bits.Put(0, 1), bits.Put(2, 2), bits.Put(0, 4);
  };
}

TEST(ApiImage, MalformedImagesFailInMemoryAndFromAStream) {
  Bytes wrongMagic = SmallImage(2, 0, Square(1, 1));
  wrongMagic[3] = 1;
  // The two controls load, which shows that the other cases fail through their own defect and not
  // through the way SmallImage builds them. Width, height and frame count are 2, 2 and 1, so
  // clearing the low byte at 4, 6 or 8 makes the whole number zero.
  const struct {
    const char* name;
    Bytes bytes;
    bool loads;
  } cases[] = {
      {"well-formed control", SmallImage(3, 0, Square(2, 2)), true},
      {"well-formed with alpha", SmallImage(2, 3, Square(1, 1), Square(2, 2)), true},
      {"magic differs", wrongMagic, false},
      {"run of 5 leaves a 2 x 2 frame", SmallImage(1, 0,
                                                   [](BitWriter& bits) {
                                                     bits.Put(0, 1);
                                                     // The run field holds the length less one, so 4 asks
                                                     // for 5 pixels where the frame has 4.
                                                     bits.Put(0, 1), bits.Put(0, 2), bits.Put(4, 4);
                                                   }),
       false},
      {"3 x 3 square leaves the frame", SmallImage(1, 0,
                                                   [](BitWriter& bits) {
                                                     bits.Put(0, 1);
                                                     bits.Put(0, 1), bits.Put(2, 2), bits.Put(1, 4);
                                                   }),
       false},
      {"index 3 of a 3-entry palette", SmallImage(3, 0, Square(3, 2)), false},
      {"index 1 of a 1-entry palette", SmallImage(1, 0, Square(1, 1)), false},
      {"no colour palette", SmallImage(0, 0, Square(0, 1)), false},
      {"alpha index 3 of 3 alpha entries", SmallImage(2, 3, Square(1, 1), Square(3, 2)), false},
      {"zero width", [] { Bytes b = SmallImage(1, 0, Square(0, 1)); b[4] = 0; return b; }(), false},
      {"zero height", [] { Bytes b = SmallImage(1, 0, Square(0, 1)); b[6] = 0; return b; }(), false},
      {"zero frames", [] { Bytes b = SmallImage(1, 0, Square(0, 1)); b[8] = 0; return b; }(), false},
      {"no durations", [] { Bytes b = SmallImage(1, 0, Square(0, 1)); b.resize(b.size() - 4); return b; }(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Image image;
    EXPECT_EQ(image.LoadApiFromMemory(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())), c.loads);
    Image streamed;
    EXPECT_EQ(LoadFromStream(streamed, c.bytes), c.loads);
  }
  Image image;
  EXPECT_FALSE(image.LoadApiFromMemory(wrongMagic.data(), static_cast<uint32_t>(wrongMagic.size())));
  EXPECT_EQ(image.pixels, nullptr);  // nothing was allocated
  EXPECT_EQ(image.width, 0u);
  EXPECT_FALSE(image.LoadApiFromMemory(nullptr, 100));
  EXPECT_FALSE(image.LoadApiFromStream(nullptr));
}

TEST(ApiImage, EveryTruncationFailsAndAFailedLoadCanBeRepeated) {
  std::mt19937 random(7);
  ShapeCounts counts{};
  ApiPicture picture = RandomApiPicture(random, 9, 7, 3);
  // Drawn again until there is alpha, so that the cuts also fall within the alpha palette and the
  // alpha frame.
  while (picture.alphas.empty()) {
    picture = RandomApiPicture(random, 9, 7, 3);
  }
  const Bytes bytes = EncodeApi(picture, random, &counts);
  // One image serves for all the failures and for the full load at the end, so anything harmful
  // left behind by a failed attempt would show there.
  Image image;
  for (size_t length = 0; length < bytes.size(); ++length) {
    SCOPED_TRACE(length);
    // The memory form reads a copy of exactly this length, so that the
    // address sanitizer sees any read beyond it.
    const Bytes prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_FALSE(image.LoadApiFromMemory(prefix.data(), static_cast<uint32_t>(length)));
    EXPECT_FALSE(LoadFromStream(image, prefix));
  }
  ASSERT_TRUE(image.LoadApiFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size())));
  ExpectPicture(image, picture);
}

TEST(ApiImage, DurationsOf100And0ShowTheFirstFrameFor100ThenTheSecondForEver) {
  ApiPicture picture;
  picture.width = picture.height = 1;
  // Colour value f + 1 belongs to frame f, so the first pixel alone tells which frame is shown.
  picture.colours = {0x0001, 0x0002};
  picture.colourIndex = {{0}, {1}};
  picture.durations = {100, 0};
  std::mt19937 random(3);
  ShapeCounts counts{};
  const Bytes bytes = EncodeApi(picture, random, &counts);
  Image image;
  ASSERT_TRUE(image.LoadApiFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size())));
  // The first call, at 1000, starts the clock and reports a change although frame 0 stays. At 1099
  // only 99 have passed; at 1100 the full 100 are reached and frame 1 appears. Its duration of 0
  // holds it, even when the time jumps back to 5.
  const struct {
    uint32_t now;
    bool changed;
    uint32_t frame;
  } steps[] = {{1000, true, 0}, {1050, false, 0}, {1099, false, 0}, {1100, true, 1},
               {1200, false, 1}, {900000, false, 1}, {5, false, 1}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.now);
    EXPECT_EQ(image.Animate(step.now), step.changed);
    EXPECT_EQ(image.currentFrame, step.frame);
    EXPECT_EQ(image.framePixels[0], step.frame + 1);
  }
}

} // namespace
