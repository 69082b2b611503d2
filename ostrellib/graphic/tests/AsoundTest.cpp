/*
 * Checks that an Asound splits its input into a leading header word and the data after it, keeps a
 * name, and treats attached buffers by ownership. The parameterised tests run once with memory
 * blocks and once with streams, chosen by the bool that Load receives. HeldBytes reads the data
 * back out, which works because a clip is itself an Astream.
 */
#include <gtest/gtest.h>

#include "ostrellib/graphic/Asound.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes HeldBytes(Astream& stream) {
  Bytes bytes(stream.Held());
  int length = static_cast<int>(bytes.size());
  EXPECT_TRUE(stream.Read(bytes.data(), &length, true));
  return bytes;
}

// Loads `bytes` as a memory block or from a stream holding them.
bool Load(Asound& clip, const Bytes& bytes, const char* name, bool fromStream) {
  if (!fromStream) {
    return clip.LoadFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), name);
  }
  Astream source;
  source.Write(bytes.data(), static_cast<int>(bytes.size()));
  const bool loaded = clip.LoadFromStream(&source, name);
  // A successful load drains the source; a failed one must leave all its bytes there, so the
  // caller can still read them.
  EXPECT_EQ(source.Held(), loaded ? 0u : bytes.size());
  return loaded;
}

class AsoundTest : public ::testing::TestWithParam<bool> {};

TEST_P(AsoundTest, TheHeaderWordIsKeptApartFromTheData) {
  // Four bytes are refused because the header word needs at least one data byte after it. The word
  // is little-endian: 78 56 34 12 reads as 0x12345678.
  const struct {
    Bytes bytes;
    bool loads;
  } cases[] = {
      {{}, false},
      {{1, 2, 3, 4}, false},
      {{0x78, 0x56, 0x34, 0x12, 9}, true},
      {{0x78, 0x56, 0x34, 0x12, 9, 8, 7, 6, 5, 4, 3, 2, 1}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes.size());
    Asound clip;
    ASSERT_EQ(Load(clip, c.bytes, "beep.raw", GetParam()), c.loads);
    ASSERT_NE(clip.Name(), nullptr);  // stored whatever the result
    EXPECT_STREQ(clip.Name()->c_str(), "beep.raw");
    if (c.loads) {
      EXPECT_EQ(clip.HeaderWord(), 0x12345678u);
      EXPECT_EQ(HeldBytes(clip), Bytes(c.bytes.begin() + 4, c.bytes.end()));
    } else {
      EXPECT_EQ(clip.Held(), 0u);
    }
  }
  Asound clip;
  // With no source at all the load fails and IsWav stays false, although the name given ends in
  // .wav.
  EXPECT_FALSE(GetParam() ? clip.LoadFromStream(nullptr, "x.wav") : clip.LoadFromMemory(nullptr, 9, "x.wav"));
  EXPECT_FALSE(clip.IsWav());
}

TEST_P(AsoundTest, WavNamesAreFoundAfterTheFirstCharacterInAnyCase) {
  // The match may lie anywhere but at position 0: "x.Wav.old" counts, ".wav" does not.
  const struct {
    const char* name;
    bool wav;
  } cases[] = {{"beep.wav", true}, {"BEEP.WAV", true}, {"x.Wav.old", true}, {"a.wav", true},
               {".wav", false},    {"beep.raw", false}, {"", false},        {"wav", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Asound clip;
    ASSERT_TRUE(Load(clip, Bytes{1, 0, 0, 0, 2}, c.name, GetParam()));
    EXPECT_EQ(clip.IsWav(), c.wav);
    EXPECT_EQ(Asound::IsWavName(c.name), c.wav);
  }
  EXPECT_FALSE(Asound::IsWavName(nullptr));
  Asound unnamed;
  ASSERT_TRUE(Load(unnamed, Bytes{1, 0, 0, 0, 2}, nullptr, GetParam()));
  EXPECT_EQ(unnamed.Name(), nullptr);
}

TEST_P(AsoundTest, LoadingReleasesAnOwnedAttachedBufferAndKeepsABorrowedOne) {
  Asound clip;
  clip.Attach(std::make_unique<uint8_t[]>(16), 16);
  EXPECT_TRUE(clip.AttachedOwned());
  ASSERT_FALSE(Load(clip, Bytes{1, 2}, "short", GetParam()));  // a failed load keeps it
  EXPECT_EQ(clip.AttachedLength(), 16u);
  ASSERT_TRUE(Load(clip, Bytes{1, 0, 0, 0, 2}, "beep.wav", GetParam()));
  EXPECT_EQ(clip.Attached(), nullptr);
  EXPECT_EQ(clip.AttachedLength(), 0u);
  EXPECT_STREQ(clip.Name()->c_str(), "beep.wav");

  // This array belongs to the test, so a load must leave the attachment in place, unlike the owned
  // buffer above.
  const uint8_t borrowed[3] = {7, 8, 9};
  clip.Attach(borrowed, 3);
  ASSERT_TRUE(Load(clip, Bytes{1, 0, 0, 0, 3}, "again.wav", GetParam()));
  EXPECT_EQ(clip.Attached(), borrowed);
  EXPECT_EQ(clip.AttachedLength(), 3u);
  EXPECT_EQ(HeldBytes(clip), (Bytes{2, 3}));  // each load appends its data
  clip.Release();
  EXPECT_EQ(clip.Name(), nullptr);
  clip.SetName(nullptr);
  EXPECT_EQ(clip.Name(), nullptr);
  clip.SetName("named");
  EXPECT_STREQ(clip.Name()->c_str(), "named");
}

INSTANTIATE_TEST_SUITE_P(MemoryAndStream, AsoundTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Stream" : "Memory"; });

} // namespace
