#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "ostrellib/files/ResourceFile.h"
#include "tests/maps/ArchiveFixtures.h"
#include "ostrellib/graphic/Asound.h"
#include "ostrellib/graphic/interfaces/ImageLoader.h"

using namespace archive_fixtures;

namespace {

// A stand-in for the engine's image decoder: records what it was given.
class StandInImage : public ImageLoader {
public:
  bool LoadEngineImageFromMemory(const void* data) override {
    std::memcpy(header, data, 4);
    return std::memcmp(header, "IMG1", 4) == 0;
  }
  bool LoadEngineImageFromStream(Astream* stream) override {
    int length = 12;
    uint8_t bytes[12];
    if (!stream->Read(bytes, &length, false) || length < 12) {
      return false;
    }
    std::memcpy(header, bytes, 4);
    return std::memcmp(header, "IMG1", 4) == 0;
  }
  char header[4] = {};
};

// A stand-in for the engine's sound preparation.
class StandInSound : public Asound {
public:
  int prepared = 0;

protected:
  bool Prepare(bool) override {
    ++prepared;
    return true;
  }
};

Bytes ImageBytes() {
  Bytes bytes = {'I', 'M', 'G', '1'};
  bytes.resize(16, 0);
  return bytes;
}

class ResourceFileTest : public ::testing::TestWithParam<bool> {
protected:
  void SetUp() override {
    ContainerBuilder builder;
    builder.AddNamed("beep.wav", Bytes{9, 0, 0, 0, 1, 2, 3, 4, 5});
    builder.AddNamed("empty.wav", Bytes{});
    builder.AddNamed("logo", ImageBytes());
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

TEST_P(ResourceFileTest, LoadsSoundsAndImagesThroughStandInLoaders) {
  ResourceFile resources(GetParam());
  ASSERT_TRUE(resources.Open(path_.c_str()));
  StandInSound sound;
  ASSERT_TRUE(resources.LoadSound(&sound, "beep.wav"));
  EXPECT_EQ(sound.prepared, 1);
  EXPECT_TRUE(sound.IsWav());
  EXPECT_EQ(sound.Held(), GetParam() ? 5u : 9u);  // mapped: the header word is taken out
  EXPECT_FALSE(resources.LoadSound(&sound, "missing.wav"));
  EXPECT_FALSE(resources.LoadSound(&sound, "empty.wav"));
  EXPECT_FALSE(resources.Mapping().IsMapped() && !GetParam());
  StandInImage image;
  EXPECT_TRUE(resources.LoadImage(&image, "logo"));
  EXPECT_EQ(std::memcmp(image.header, "IMG1", 4), 0);
}

TEST_P(ResourceFileTest, TypedReadersStopAtTheEndOfTheBlock) {
  ResourceFile resources(GetParam());
  ASSERT_TRUE(resources.Open(path_.c_str()));
  ASSERT_TRUE(resources.OpenBlock(1, 2, 3));
  EXPECT_EQ(resources.ReadWord(), 0x2211);
  EXPECT_EQ(resources.ReadByte(), 0x33);
  EXPECT_EQ(resources.ReadDword(), 0u);  // 3 bytes left: 0, nothing consumed
  EXPECT_EQ(resources.ReadByte(), 0x44);
  EXPECT_EQ(resources.ReadByte(), 0x55);
  EXPECT_EQ(resources.ReadWord(), 0);  // 1 byte left
  EXPECT_EQ(resources.ReadByte(), 0x66);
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
    EXPECT_EQ(resources.PeekOptionalByte(), GetParam() ? c.mapped : 0) << c.id3;
    EXPECT_EQ(resources.ReadByte(), c.id3 == 6 ? 3 : c.id3 == 7 ? 2 : 1);  // the pointer did not move
  }
}

TEST_P(ResourceFileTest, SelectingASecondBlockDiscardsTheFirst) {
  ResourceFile resources(GetParam());
  ASSERT_TRUE(resources.Open(path_.c_str()));
  ASSERT_TRUE(resources.OpenBlock(1, 2, 3));
  resources.ReadByte();
  ASSERT_TRUE(resources.OpenBlock(4, 5, 7));
  EXPECT_EQ(resources.ReadByte(), 2);
  EXPECT_EQ(resources.ReadDword(), 0xCD000000u);
  EXPECT_EQ(resources.ReadByte(), 0);
}

INSTANTIATE_TEST_SUITE_P(MappedAndStream, ResourceFileTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Mapped" : "Stream"; });

TEST(ResourceFile, ReadStreamDwordNeedsFourBytes) {
  Astream stream;
  uint32_t value = 0;
  stream.Write("\x01\x02\x03", 3);
  EXPECT_FALSE(ResourceFile::ReadStreamDword(&stream, &value));
  stream.Write("\x04", 1);
  EXPECT_FALSE(ResourceFile::ReadStreamDword(&stream, nullptr));
  EXPECT_TRUE(ResourceFile::ReadStreamDword(&stream, &value));
  EXPECT_EQ(value, 0x04030201u);
}

} // namespace
