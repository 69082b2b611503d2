/*
 * Loads sounds, images and plain values from one container through ResourceFile, once with the
 * file mapped into memory and once read as a stream. The fixture writes the same blocks for every
 * test, and the boolean parameter picks the mode, so a difference between the modes shows up as
 * one failing variant. Reads must stay inside the selected block, and a read that does not fit
 * gives 0 and consumes nothing. The last test checks the stream's four-byte reader without a
 * container.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "ostrellib/files/ResourceFile.h"
#include "tests/maps/ArchiveFixtures.h"
#include "ostrellib/graphic/Asound.h"
#include "ostrellib/graphic/Image.h"

using namespace archive_fixtures;

namespace {

// A 2 x 2 picture of the engine's format, two frames with alpha: frame 0 is
// 0xF800 and opaque (weight 16), frame 1 is 0x1234 and clear; durations 100, 0.
Bytes ImageBytes() {
  return Bytes{'A', 'P', 'I', 0, 2, 0, 2, 0, 2, 2, 2, 0,  // header: 2 x 2, 2 frames, 2 alpha and 2 colour entries
               0x34, 0x12, 0x00, 0xF8,                    // colours
               0xA0, 0x20,                                // each frame one 2 x 2 square: index 1, then 0
               0, 16,                                     // alpha weights
               0xA0, 0x20,                                // alpha frames
               100, 0, 0, 0, 0, 0, 0, 0};                 // durations
}

class ResourceFileTest : public ::testing::TestWithParam<bool> {
protected:
  void SetUp() override {
    ContainerBuilder builder;
    builder.AddNamed("beep.wav", Bytes{9, 0, 0, 0, 1, 2, 3, 4, 5});
    builder.AddNamed("empty.wav", Bytes{});
    // Four bytes are just the header word with no sound behind it, so loading this clip must fail.
    builder.AddNamed("short.wav", Bytes{1, 2, 3, 4});
    builder.AddNamed("logo", ImageBytes());
    Bytes cut = ImageBytes();
    cut.pop_back();
    builder.AddNamed("cut", cut);
    builder.AddNumbered(1, 2, 3, Bytes{0x11, 0x22, 0x33, 0x44, 0x55, 0x66});
    // Flags 3 then 8 more bytes, the value last; flags 2: the value 4 bytes further.
    builder.AddNumbered(4, 5, 6, Bytes{3, 0, 0, 0, 0, 0, 0, 0, 0xAB});
    builder.AddNumbered(4, 5, 7, Bytes{2, 0, 0, 0, 0xCD});
    builder.AddNumbered(4, 5, 8, Bytes{1, 0, 0, 0, 0xEF, 0, 0, 0, 0});
    WriteFile(path_, builder.Build());
  }
  void TearDown() override { std::remove(path_.c_str()); }
  std::string path_ = TempPath("resources.ost");
};

// Both modes hand the engine's loaders the same bytes: the clip's header
// word is kept apart and the image decodes whole.
TEST_P(ResourceFileTest, LoadsSoundsAndImagesTheSameMappedAndStreamed) {
  ResourceFile resources(GetParam());
  ASSERT_TRUE(resources.Open(path_.c_str()));
  Asound sound;
  // The first four bytes form the header word 9, low byte first, and the other five are the sound
  // data.
  ASSERT_TRUE(resources.LoadSound(&sound, "beep.wav"));
  EXPECT_TRUE(sound.IsWav());
  EXPECT_EQ(sound.HeaderWord(), 9u);
  ASSERT_EQ(sound.Held(), 5u);
  uint8_t data[5] = {};
  int length = 5;
  ASSERT_TRUE(sound.Read(data, &length, false));
  EXPECT_EQ(Bytes(data, data + 5), (Bytes{1, 2, 3, 4, 5}));
  ASSERT_NE(sound.Name(), nullptr);
  EXPECT_STREQ(sound.Name()->c_str(), "beep.wav");
  Asound other;
  EXPECT_FALSE(resources.LoadSound(&other, "missing.wav"));
  EXPECT_FALSE(resources.LoadSound(&other, "empty.wav"));
  EXPECT_FALSE(resources.LoadSound(&other, "short.wav"));
  // A mapping may exist only when mapped mode was asked for.
  EXPECT_FALSE(resources.Mapping().IsMapped() && !GetParam());

  Image image;
  ASSERT_TRUE(resources.LoadImage(&image, "logo"));
  ASSERT_EQ(image.width, 2u);
  ASSERT_EQ(image.height, 2u);
  ASSERT_EQ(image.frameCount, 2u);
  ASSERT_NE(image.alpha, nullptr);
  // A frame has 2 x 2 = 4 pixels, so frame 1 starts at index 4 in both the pixels and the alpha
  // weights.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(image.pixels[i], 0xF800);
    EXPECT_EQ(image.pixels[4 + i], 0x1234);
    EXPECT_EQ(image.alpha[i], 16);
    EXPECT_EQ(image.alpha[4 + i], 0);
  }
  EXPECT_EQ(image.durations[0], 100u);
  EXPECT_EQ(image.durations[1], 0u);
  EXPECT_FALSE(resources.LoadImage(&image, "cut"));  // one byte short: the block's end bounds the decoder
  EXPECT_FALSE(resources.LoadImage(&image, "empty.wav"));
  EXPECT_FALSE(resources.LoadImage(&image, "missing"));
}

TEST_P(ResourceFileTest, TypedReadersStopAtTheEndOfTheBlock) {
  ResourceFile resources(GetParam());
  ASSERT_TRUE(resources.Open(path_.c_str()));
  ASSERT_TRUE(resources.OpenBlock(1, 2, 3));
  // Values are stored low byte first: 0x11, 0x22 reads as 0x2211.
  EXPECT_EQ(resources.ReadWord(), 0x2211);
  EXPECT_EQ(resources.ReadByte(), 0x33);
  EXPECT_EQ(resources.ReadDword(), 0u);  // 3 bytes left: 0, nothing consumed
  EXPECT_EQ(resources.ReadByte(), 0x44);
  EXPECT_EQ(resources.ReadByte(), 0x55);
  EXPECT_EQ(resources.ReadWord(), 0);  // 1 byte left
  EXPECT_EQ(resources.ReadByte(), 0x66);
  // At the end the reader returns 0, which a caller cannot tell from a stored zero byte.
  EXPECT_EQ(resources.ReadByte(), 0);
  EXPECT_FALSE(resources.OpenBlock(9, 9, 9));
}

TEST_P(ResourceFileTest, PeekOptionalByteFollowsTheFlags) {
  ResourceFile resources(GetParam());
  ASSERT_TRUE(resources.Open(path_.c_str()));
  const struct {
    uint32_t id3;
    uint8_t mapped;
  } cases[] = {{6, 0xAB}, {7, 0xCD}, {8, 0}};
  for (const auto& c : cases) {
    ASSERT_TRUE(resources.OpenBlock(4, 5, c.id3));
    // Streamed mode gives 0 for all three blocks. When mapped, flags 3 finds the value at offset 8
    // and flags 2 at offset 4, while flags 1 gives 0 although 0xEF is stored.
    EXPECT_EQ(resources.PeekOptionalByte(), GetParam() ? c.mapped : 0) << c.id3;
    // The first byte of each block is its flags value, so reading it now proves that the peek
    // consumed nothing.
    EXPECT_EQ(resources.ReadByte(), c.id3 == 6 ? 3 : c.id3 == 7 ? 2 : 1);  // the pointer did not move
  }
}

TEST_P(ResourceFileTest, SelectingASecondBlockDiscardsTheFirst) {
  ResourceFile resources(GetParam());
  ASSERT_TRUE(resources.Open(path_.c_str()));
  ASSERT_TRUE(resources.OpenBlock(1, 2, 3));
  // Leaves the first block partly read, so leftovers would show up in the reads below.
  resources.ReadByte();
  ASSERT_TRUE(resources.OpenBlock(4, 5, 7));
  EXPECT_EQ(resources.ReadByte(), 2);
  // The four bytes left are 0, 0, 0 and 0xCD; low byte first, the last one becomes the top byte.
  EXPECT_EQ(resources.ReadDword(), 0xCD000000u);
  EXPECT_EQ(resources.ReadByte(), 0);
}

// Bool() runs each parameterised test with false and true, and the function gives the variants
// readable names.
INSTANTIATE_TEST_SUITE_P(MappedAndStream, ResourceFileTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Mapped" : "Stream"; });

TEST(ResourceFile, ReadStreamDwordNeedsFourBytes) {
  Astream stream;
  uint32_t value = 0;
  stream.Write("\x01\x02\x03", 3);
  // A failed read must leave the three bytes in the stream, as the fourth one completes the value
  // below. The call with a null result must not consume them either.
  EXPECT_FALSE(ResourceFile::ReadStreamDword(&stream, &value));
  stream.Write("\x04", 1);
  EXPECT_FALSE(ResourceFile::ReadStreamDword(&stream, nullptr));
  EXPECT_TRUE(ResourceFile::ReadStreamDword(&stream, &value));
  EXPECT_EQ(value, 0x04030201u);
}

} // namespace
