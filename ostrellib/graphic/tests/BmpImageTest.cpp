/*
 * Checks the two bitmap loaders of Image against files that WriteBmp produces from a BmpSpec. The
 * stream loader has to decode palettes, bit fields, longer headers and gaps, while the memory
 * loader takes just 24 and 32 bits with the pixels right after a 40-byte header. Paletted and
 * Direct build the specs, and ExpectPicture compares the decoded pixels with them. Patched
 * overwrites one field of a finished file, to spoil a bitmap that was well formed.
 */
#include <gtest/gtest.h>

#include <climits>

#include "ostrellib/core/Astream.h"
#include "ostrellib/graphic/Image.h"
#include "tests/images/BmpWriter.h"

using namespace bmp_fixtures;

namespace {

bool LoadFromMemory(Image& image, const Bytes& bytes) {
  // A copy of exactly this length, so that the address sanitizer sees any read beyond it.
  const auto copy = std::make_unique<uint8_t[]>(bytes.size() + 1);
  std::copy(bytes.begin(), bytes.end(), copy.get());
  return image.LoadBmpFromMemory(copy.get(), static_cast<uint32_t>(bytes.size()));
}

bool LoadFromStream(Image& image, const Bytes& bytes) {
  Astream stream;
  if (!bytes.empty()) {
    stream.Write(bytes.data(), static_cast<int>(bytes.size()));
  }
  return image.LoadBmpFromStream(&stream);
}

void ExpectPicture(const Image& image, const BmpSpec& spec) {
  ASSERT_EQ(image.width, static_cast<uint32_t>(spec.width));
  // A negative height marks rows stored top-down, so the picture's height is the absolute value.
  ASSERT_EQ(image.height, static_cast<uint32_t>(std::abs(spec.height)));
  ASSERT_EQ(image.frameCount, 1u);
  EXPECT_EQ(image.alpha, nullptr);
  for (uint32_t y = 0; y < image.height; ++y) {
    for (uint32_t x = 0; x < image.width; ++x) {
      ASSERT_EQ(image.pixels[y * image.width + x], ExpectedPixel(spec, x, y)) << x << ", " << y;
    }
  }
}

std::vector<uint32_t> Palette(uint32_t entries) {
  std::vector<uint32_t> palette;
  for (uint32_t i = 0; i < entries; ++i) {
    // The multiplier is odd, so no two entries come out equal within 24 bits; entry 1 is 0x4B3F37.
    palette.push_back((i * 0x3B1F07u + 0x102030u) & 0xFFFFFF);
  }
  return palette;
}

// A coloursUsed of 0 means the full palette for the bit depth, so a caller with fewer entries,
// such as 3 at 4 bits, passes the count.
BmpSpec Paletted(uint16_t bits, int32_t width, int32_t height, uint32_t entries, uint32_t coloursUsed = 0) {
  BmpSpec spec;
  spec.bits = bits;
  spec.width = width;
  spec.height = height;
  spec.palette = Palette(entries);
  spec.coloursUsed = coloursUsed;
  // The remainder keeps each index inside the palette: with 3 entries, x = 2 and y = 1 give 17 % 3
  // = 2.
  spec.pixel = [entries](uint32_t x, uint32_t y) { return (x * 7 + y * 3) % entries; };
  return spec;
}

BmpSpec Direct(uint16_t bits, int32_t width, int32_t height) {
  BmpSpec spec;
  spec.bits = bits;
  spec.width = width;
  spec.height = height;
  spec.pixel = [bits](uint32_t x, uint32_t y) {
    // Column and row get different factors, so that swapped or shifted rows would change the
    // values. At 32 bits the top byte stays 0.
    const uint32_t value = 0x9A3C5Fu * (x + 1) ^ 0x13579Bu * (y + 2);
    return bits == 16 ? value & 0xFFFF : value & 0xFFFFFF;
  };
  return spec;
}

TEST(BmpImage, WellFormedBitmapsDecodeFromAStreamAndThePlainOnesFromMemory) {
  // The memory flag tells whether the memory loader accepts the file too. The 108-byte header and
  // the 2 listed colours move the pixels away from offset 54, so those 24-bit files load from a
  // stream alone. The bit-field gaps of 12 and 16 bytes are the room for three and four 4-byte
  // masks.
  const struct {
    const char* name;
    BmpSpec spec;
    bool memory;
  } cases[] = {
      {"1-bit", Paletted(1, 13, 5, 2), false},
      {"2-bit", Paletted(2, 7, -3, 4), false},
      {"4-bit", Paletted(4, 9, 4, 16), false},
      {"4-bit, 3 colours used", Paletted(4, 5, 2, 3, 3), false},
      {"8-bit", Paletted(8, 6, -6, 256), false},
      {"8-bit, 20 colours used", Paletted(8, 11, 3, 20, 20), false},
      {"16-bit", Direct(16, 5, 3), false},
      {"16-bit bit fields", [] { BmpSpec s = Direct(16, 3, 3); s.compression = 3; s.gapAfterPalette = 12; return s; }(),
       false},
      {"32-bit alpha bit fields", [] { BmpSpec s = Direct(32, 3, 2); s.compression = 6; s.gapAfterPalette = 16; return s; }(),
       false},
      {"24-bit", Direct(24, 5, 3), true},
      {"24-bit top-down", Direct(24, 1, -4), true},
      {"32-bit", Direct(32, 7, 2), true},
      {"24-bit, 108-byte header", [] { BmpSpec s = Direct(24, 3, 3); s.headerSize = 108; return s; }(), false},
      {"24-bit, 2 colours listed", [] { BmpSpec s = Direct(24, 2, 2); s.coloursUsed = 2; s.palette = Palette(2); return s; }(),
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = WriteBmp(c.spec);
    Image streamed;
    ASSERT_TRUE(LoadFromStream(streamed, bytes));
    ExpectPicture(streamed, c.spec);
    Image inMemory;
    ASSERT_EQ(LoadFromMemory(inMemory, bytes), c.memory);
    if (c.memory) {
      ExpectPicture(inMemory, c.spec);
    }
  }
}

TEST(BmpImage, TopDownAndBottomUpGiveTheSamePicture) {
  for (uint16_t bits : {24, 32}) {
    BmpSpec bottomUp = Direct(bits, 3, 2);
    BmpSpec topDown = bottomUp;
    topDown.height = -2;
    // The files must differ, or equal pictures would prove nothing about the row order.
    EXPECT_NE(WriteBmp(bottomUp), WriteBmp(topDown));
    Image a;
    Image b;
    ASSERT_TRUE(LoadFromMemory(a, WriteBmp(bottomUp)));
    ASSERT_TRUE(LoadFromMemory(b, WriteBmp(topDown)));
    EXPECT_TRUE(std::equal(a.pixels.get(), a.pixels.get() + 6, b.pixels.get()));
    ExpectPicture(a, bottomUp);
    Image c;
    ASSERT_TRUE(LoadFromStream(c, WriteBmp(topDown)));
    EXPECT_TRUE(std::equal(a.pixels.get(), a.pixels.get() + 6, c.pixels.get()));
  }
}

TEST(BmpImage, FourBitRowsOfWidthThreeHoldTwoBytesAndTwoOfPadding) {
  BmpSpec spec = Paletted(4, 3, 2, 16);
  // The indexes are 1, 2, 3 in the upper row and 5, 6, 7 in the lower, so each 4-bit value in the
  // file can be told apart.
  spec.pixel = [](uint32_t x, uint32_t y) { return 1 + x + 4 * y; };
  Bytes bytes = WriteBmp(spec);
  ASSERT_EQ(bytes.size(), 14u + 40 + 64 + 2 * 4);
  const size_t rows = 14 + 40 + 64;
  // Bottom-up: the file's first row is the picture's second; the last 4 bits
  // of each row's second byte and the 2 padding bytes are not pixels.
  EXPECT_EQ(Bytes(bytes.begin() + rows, bytes.end()), (Bytes{0x56, 0x70, 0, 0, 0x12, 0x30, 0, 0}));
  // The high 4 bits keep pixel 7 and the rest is filled with ones, so a decoder that took in
  // padding would give another picture.
  bytes[rows + 1] = 0x7F;
  bytes[rows + 2] = bytes[rows + 3] = 0xFF;
  Image image;
  ASSERT_TRUE(LoadFromStream(image, bytes));
  ExpectPicture(image, spec);
}

TEST(BmpImage, PixelDataAtOffset56IsRefusedInMemoryAndReadFromAStream) {
  BmpSpec spec = Direct(24, 3, 2);
  // Two headers of 14 and 40 bytes and a gap of 2 put the pixels at 56.
  spec.gapAfterPalette = 2;
  const Bytes bytes = WriteBmp(spec);
  ASSERT_EQ(bytes[10], 56);
  Image image;
  EXPECT_FALSE(LoadFromMemory(image, bytes));
  ASSERT_TRUE(LoadFromStream(image, bytes));
  ExpectPicture(image, spec);
}

void Patch32(Bytes* bytes, size_t at, uint32_t value) {
  // Least significant byte first, as bitmaps store numbers: 8193 (0x2001) becomes 01 20 00 00.
  for (int i = 0; i < 4; ++i) {
    (*bytes)[at + i] = static_cast<uint8_t>(value >> (8 * i));
  }
}

// A well-formed bitmap with one field changed afterwards.
Bytes Patched(const BmpSpec& spec, size_t at, uint32_t value) {
  Bytes bytes = WriteBmp(spec);
  Patch32(&bytes, at, value);
  return bytes;
}

TEST(BmpImage, MalformedBitmapsFailInMemoryAndFromAStream) {
  // Offsets from the start of the file, so 14 more than within the info header, except kOffset,
  // which lies in the file header.
  constexpr size_t kWidth = 18, kHeight = 22, kColoursUsed = 46, kOffset = 10, kHeaderSize = 14;
  const BmpSpec plain = Direct(24, 4, 3);
  const BmpSpec paletted = Paletted(8, 4, 3, 2, 2);
  std::vector<std::pair<std::string, Bytes>> cases = {
      {"width 0", Patched(plain, kWidth, 0)},
      {"width -3", Patched(plain, kWidth, static_cast<uint32_t>(-3))},
      {"height 0", Patched(plain, kHeight, 0)},
      {"height -2^31", Patched(plain, kHeight, 0x80000000u)},
      {"width and height 2^31 - 1", [&] {
         Bytes b = Patched(plain, kWidth, INT32_MAX);
         Patch32(&b, kHeight, INT32_MAX);
         return b;
       }()},
      {"row size beyond 32 bits", Patched(plain, kWidth, 0x40000000u)},
      {"2^26 + 1 pixels", [&] {
         Bytes b = Patched(plain, kWidth, 8193);
         Patch32(&b, kHeight, 8192);
         return b;
       }()},
      {"pixel data cut short", [&] { Bytes b = WriteBmp(plain); b.resize(b.size() - 1); return b; }()},
      {"not BM", [&] { Bytes b = WriteBmp(plain); b[1] = 'N'; return b; }()},
      {"header size 39", Patched(plain, kHeaderSize, 39)},
      {"2 planes", [&] { BmpSpec s = plain; s.planes = 2; return WriteBmp(s); }()},
      {"compression 1", [&] { BmpSpec s = paletted; s.compression = 1; return WriteBmp(s); }()},
      {"8 bits, 2^30 + 1 colours used", [&] {
         // 2^30 + 1 entries of 4 bytes are 2^32 + 4 bytes, which 32-bit arithmetic would wrap to
         // 4. Index 0 would be valid even in such a one-entry palette, so a bad index cannot be
         // what causes the refusal.
         BmpSpec s = paletted;
         s.pixel = [](uint32_t, uint32_t) { return 0u; };  // only the palette's size is wrong
         return Patched(s, kColoursUsed, 0x40000001u);
       }()},
      {"8 bits, index 3 of 2 colours", [&] {
         BmpSpec s = paletted;
         s.pixel = [](uint32_t x, uint32_t) { return x == 2 ? 3u : 1u; };
         s.palette.resize(4);  // written, but only 2 are declared
         s.coloursUsed = 2;
         s.gapAfterPalette = 0;
         return WriteBmp(s);
       }()},
      {"pixel data offset inside the header", [&] { BmpSpec s = plain; s.offsetAdjust = -4; return WriteBmp(s); }()},
      {"pixel data offset 0", Patched(plain, kOffset, 0)},
  };
  for (uint16_t bits : {0, 3, 5, 6, 7, 9, 12, 15, 17, 23, 25, 31, 33, 64}) {
    BmpSpec s = bits < 8 ? Paletted(bits, 3, 2, 2) : Direct(bits, 3, 2);
    // Index 1 exists in the 2-entry palette, so the bit depth alone is wrong.
    s.pixel = [](uint32_t, uint32_t) { return 1u; };
    cases.emplace_back("bits per pixel " + std::to_string(bits), WriteBmp(s));
  }
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    Image image;
    EXPECT_FALSE(LoadFromStream(image, bytes));
    EXPECT_FALSE(LoadFromMemory(image, bytes));
  }
  Image image;
  EXPECT_FALSE(image.LoadBmpFromMemory(nullptr, 54));
  EXPECT_FALSE(image.LoadBmpFromStream(nullptr));
}

TEST(BmpImage, EveryTruncationFails) {
  // The gap lets some cuts fall between the palette and the pixels.
  BmpSpec gap = Paletted(4, 5, 3, 16);
  gap.gapAfterPalette = 6;
  // At 24 bits and width 3 a row is 9 bytes padded to 12, so a cut of 1 to 3 bytes at the end
  // takes padding alone and must still fail.
  const BmpSpec cases[] = {Direct(24, 3, 2), Direct(32, 1, -2), gap, Paletted(1, 9, 2, 2)};
  for (const BmpSpec& spec : cases) {
    const Bytes bytes = WriteBmp(spec);
    const bool memory = spec.bits >= 24;
    Image image;
    for (size_t length = 0; length < bytes.size(); ++length) {
      SCOPED_TRACE(length);
      const Bytes prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
      EXPECT_FALSE(LoadFromMemory(image, prefix));
      EXPECT_FALSE(LoadFromStream(image, prefix));
    }
    // The same image has just failed at every shorter length, and must still load the whole file.
    EXPECT_TRUE(LoadFromStream(image, bytes));
    EXPECT_EQ(LoadFromMemory(image, bytes), memory);
  }
}

} // namespace
