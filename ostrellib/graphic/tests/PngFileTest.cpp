// The PNG decoder against libpng's own decoding of the files libpng writes
// (every colour type and bit depth below 16, each filter, several levels and
// sizes, the image data split anywhere), the decoder's own cases, and the
// files it refuses.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <random>

#include "ostrellib/graphic/ImageFile.h"
#include "ostrellib/graphic/PngFile.h"
#include "tests/images/PngWriter.h"
#include "tests/support/TempFolder.h"

using namespace png_fixtures;

namespace {

struct TypeAndDepth {
  int colourType;
  int bitDepth;
};

// Every pair that PNG allows below 16 bits.
const TypeAndDepth kValidTypes[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {2, 8}, {3, 1},
                                    {3, 2}, {3, 4}, {3, 8}, {4, 8}, {6, 8}};
const int kFilters[] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH,
                        PNG_ALL_FILTERS};

std::vector<uint32_t> RandomPalette(int bitDepth, std::mt19937& random) {
  std::vector<uint32_t> palette((1u << bitDepth) - (bitDepth > 1 ? 1 : 0));  // not always full
  for (uint32_t& c : palette) {
    c = random() & 0xFFFFFF;
  }
  return palette;
}

PngSpec Spec(const TypeAndDepth& t, uint32_t width, uint32_t height, int filters, int level, std::mt19937& random) {
  PngSpec spec;
  spec.width = width;
  spec.height = height;
  spec.colourType = t.colourType;
  spec.bitDepth = t.bitDepth;
  spec.filters = filters;
  spec.level = level;
  if (t.colourType == 3) {
    spec.palette = RandomPalette(t.bitDepth, random);
  }
  return spec;
}

bool Decode(const Bytes& file, PngFile* png) {
  return png->LoadFromMemory(file.data(), file.size());
}

// Our image equals libpng's output converted to RGB565 and alpha weights,
// pixel for pixel; no alpha plane where libpng has no alpha.
void ExpectLikeLibpng(const Bytes& file) {
  Decoded reference;
  ASSERT_TRUE(DecodeWithLibpng(file, &reference));
  PngFile png;
  ASSERT_TRUE(Decode(file, &png)) << png.LastError();
  const Image& image = *png.GetImage();
  ASSERT_EQ(image.width, reference.width);
  ASSERT_EQ(image.height, reference.height);
  ASSERT_EQ(image.alpha != nullptr, reference.alpha);
  EXPECT_EQ(image.palette, nullptr);  // released after decoding
  const size_t channels = reference.alpha ? 4 : 3;
  size_t mismatches = 0;
  for (size_t i = 0; i < size_t{image.width} * image.height; ++i) {
    const uint8_t* p = reference.pixels.data() + i * channels;
    const uint16_t colour = Rgb888ToRgb565((uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2]);
    const bool same = image.pixels[i] == colour && (!reference.alpha || image.alpha[i] == ((p[3] * 17) >> 8));
    if (!same && ++mismatches < 5) {
      ADD_FAILURE() << "pixel " << i << ": " << image.pixels[i] << " against " << colour;
    }
  }
  EXPECT_EQ(mismatches, 0u);
}

TEST(PngFile, EveryColourTypeDepthFilterAndLevelDecodesAsLibpngDoes) {
  std::mt19937 random(7);
  const struct {
    uint32_t width;
    uint32_t height;
  } sizes[] = {{1, 1}, {3, 2}, {7, 5}, {33, 9}};
  int level = 0;
  for (const TypeAndDepth& t : kValidTypes) {
    for (const int filters : kFilters) {
      for (const auto& size : sizes) {
        level = (level + 1) % 10;  // every level comes round
        SCOPED_TRACE(testing::Message() << "type " << t.colourType << " depth " << t.bitDepth << " filters "
                                        << filters << " " << size.width << "x" << size.height << " level " << level);
        const PngSpec spec = Spec(t, size.width, size.height, filters, level, random);
        ExpectLikeLibpng(WritePng(spec, RandomSamples(spec, random)));
      }
    }
  }
}

TEST(PngFile, FullScreenImagesWithEachFilter) {
  std::mt19937 random(8);
  const TypeAndDepth types[] = {{6, 8}, {2, 8}, {3, 8}, {0, 8}};
  for (const TypeAndDepth& t : types) {
    for (const int filters : {PNG_FILTER_PAETH, PNG_ALL_FILTERS}) {
      SCOPED_TRACE(testing::Message() << "type " << t.colourType << " filters " << filters);
      const PngSpec spec = Spec(t, 800, 480, filters, 6, random);
      ExpectLikeLibpng(WritePng(spec, SmoothSamples(spec)));
    }
  }
  // Strategies that make stored, fixed-code and run-length blocks.
  for (const int strategy : {Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED}) {
    PngSpec spec = Spec({6, 8}, 97, 31, PNG_ALL_FILTERS, 9, random);
    spec.strategy = strategy;
    ExpectLikeLibpng(WritePng(spec, RandomSamples(spec, random)));
  }
}

TEST(PngFile, ImageDataSplitIntoChunksAnywhere) {
  std::mt19937 random(9);
  const PngSpec spec = Spec({6, 8}, 5, 3, PNG_ALL_FILTERS, 6, random);
  const Bytes file = WritePng(spec, RandomSamples(spec, random));
  const size_t dataSize = ImageData(file).size();
  ExpectLikeLibpng(RechunkImageData(file, {dataSize}));
  // Two chunks split at every byte: inside the zlib header, inside a pixel,
  // the trailer on its own; and an empty chunk at each end.
  for (size_t at = 0; at <= dataSize; ++at) {
    SCOPED_TRACE(at);
    ExpectLikeLibpng(RechunkImageData(file, {at, dataSize}));
  }
  ExpectLikeLibpng(RechunkImageData(file, std::vector<size_t>(dataSize, 1)));  // a byte a chunk
  ExpectLikeLibpng(RechunkImageData(file, {dataSize - 4, 4}));                  // the zlib trailer alone
  ExpectLikeLibpng(RechunkImageData(file, {0, dataSize, 0}));
}

// The zlib stream of `raw` at a compression level.
Bytes Zlib(const Bytes& raw, int level = 6) {
  uLongf size = compressBound(raw.size());
  Bytes compressed(size);
  compress2(compressed.data(), &size, raw.data(), raw.size(), level);
  compressed.resize(size);
  return compressed;
}

// A file of the given chunks with an image header and zlib-compressed raw
// data (filter bytes included).
Bytes HandMade(uint32_t width, uint32_t height, uint8_t colourType, uint8_t depth, const Bytes& raw,
               const std::vector<uint32_t>& palette = {}) {
  Bytes header = {static_cast<uint8_t>(width >> 24), static_cast<uint8_t>(width >> 16), static_cast<uint8_t>(width >> 8),
                  static_cast<uint8_t>(width),       static_cast<uint8_t>(height >> 24), static_cast<uint8_t>(height >> 16),
                  static_cast<uint8_t>(height >> 8), static_cast<uint8_t>(height),       depth,
                  colourType,                        0,
                  0,                                 0};
  std::vector<Chunk> chunks = {{"IHDR", header}};
  if (!palette.empty()) {
    Bytes entries;
    for (const uint32_t c : palette) {
      entries.insert(entries.end(), {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)});
    }
    chunks.push_back({"PLTE", entries});
  }
  chunks.push_back({"IDAT", Zlib(raw)});
  chunks.push_back({"IEND", {}});
  return JoinChunks(chunks);
}

TEST(PngFile, TheDecodersOwnCases) {
  {
    // A one-entry palette colours the whole image; its data is never read.
    std::vector<Chunk> chunks = SplitChunks(HandMade(3, 2, 3, 8, {0, 0, 0, 0, 0, 0, 0, 0}, {0x123456}));
    chunks[2].data = {0xDE, 0xAD};  // no zlib stream at all
    PngFile png;
    ASSERT_TRUE(Decode(JoinChunks(chunks), &png));
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(png.GetImage()->pixels[i], Rgb888ToRgb565(0x123456));
    }
  }
  {
    // Grey level g is (g, g, g).
    PngFile png;
    ASSERT_TRUE(Decode(HandMade(3, 1, 0, 8, {0, 0x00, 0x80, 0xFF}), &png));
    EXPECT_EQ(png.GetImage()->pixels[0], 0);
    EXPECT_EQ(png.GetImage()->pixels[1], Rgb888ToRgb565(0x808080));
    EXPECT_EQ(png.GetImage()->pixels[2], 0xFFFF);
    EXPECT_EQ(png.GetImage()->alpha, nullptr);
  }
  {
    // Alpha 0x80 weighs 8, 0xFF 16, 0x0F 0.
    PngFile png;
    ASSERT_TRUE(Decode(HandMade(3, 1, 6, 8, {0, 1, 2, 3, 0x80, 1, 2, 3, 0xFF, 1, 2, 3, 0x0F}), &png));
    EXPECT_EQ(png.GetImage()->alpha[0], 8);
    EXPECT_EQ(png.GetImage()->alpha[1], 16);
    EXPECT_EQ(png.GetImage()->alpha[2], 0);
  }
  {
    // A 4-bit paletted row of width 3 is 2 bytes; the last 4 bits are dropped.
    PngFile png;
    ASSERT_TRUE(Decode(HandMade(3, 2, 3, 4, {0, 0x12, 0x0F, 0, 0x21, 0x0F}, {0xFF0000, 0x00FF00, 0x0000FF}), &png));
    const uint16_t expected[] = {0x07E0, 0x001F, 0xF800, 0x001F, 0x07E0, 0xF800};
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(png.GetImage()->pixels[i], expected[i]) << i;
    }
  }
  {
    // Bytes after the end of the zlib stream, in its last chunk and in a
    // chunk of their own, are ignored.
    std::vector<Chunk> chunks = SplitChunks(HandMade(2, 1, 0, 8, {0, 0x10, 0x20}));
    chunks[1].data.insert(chunks[1].data.end(), {0x78, 0x9C, 0x01});
    chunks.insert(chunks.begin() + 2, Chunk{"IDAT", {1, 2, 3}});
    PngFile png;
    ASSERT_TRUE(Decode(JoinChunks(chunks), &png));
    EXPECT_EQ(png.GetImage()->pixels[1], Rgb888ToRgb565(0x202020));
  }
  {
    // Decompressed data beyond the last row is ignored.
    PngFile png;
    ASSERT_TRUE(Decode(HandMade(2, 1, 0, 8, {0, 0x10, 0x20, 0, 0x30, 0x40, 7, 7, 7}), &png));
    EXPECT_EQ(png.GetImage()->pixels[1], Rgb888ToRgb565(0x202020));
  }
}

TEST(PngFile, CrcDamageInAnyChunkButTheEndFails) {
  std::mt19937 random(10);
  PngSpec spec = Spec({3, 8}, 40, 20, PNG_ALL_FILTERS, 6, random);
  Bytes file = WritePng(spec, RandomSamples(spec, random));
  std::vector<Chunk> chunks = SplitChunks(file);
  chunks.insert(chunks.begin() + 2, Chunk{"tEXt", {'a', 0, 'b'}});  // an ancillary chunk, skipped
  file = RechunkImageData(JoinChunks(chunks), {100, 100, 10000});
  ExpectLikeLibpng(file);
  chunks = SplitChunks(file);
  size_t at = 8;
  for (const Chunk& chunk : chunks) {
    SCOPED_TRACE(chunk.type);
    Bytes damaged = file;
    damaged[at + 8 + chunk.data.size()] ^= 0x10;  // the stored CRC
    PngFile png;
    EXPECT_EQ(Decode(damaged, &png), chunk.type == "IEND");
    if (chunk.type != "IEND") {
      EXPECT_EQ(png.LastError(), PngFile::kErrorNotDecoded);
      EXPECT_EQ(png.GetImage(), nullptr);
    }
    at += 12 + chunk.data.size();
  }
}

struct RefusedFile {
  const char* name;
  Bytes file;
  int error;
};

// Decoding from memory fails with the error code and leaves no image.
void ExpectRefused(const RefusedFile& c) {
  PngFile png;
  EXPECT_FALSE(Decode(c.file, &png));
  EXPECT_EQ(png.LastError(), c.error);
  EXPECT_EQ(png.GetImage(), nullptr);
}

TEST(PngFile, RefusedFiles) {
  std::mt19937 random(11);
  const Bytes raw = {0, 1, 2, 3, 4, 5, 6, 0, 7, 8, 9, 10, 11, 12};
  const Bytes good = HandMade(2, 2, 2, 8, raw);
  const Bytes grey = HandMade(2, 2, 0, 8, {0, 1, 2, 0, 3, 4});
  auto withHeader = [&](size_t at, uint8_t value, const Bytes& base) {
    std::vector<Chunk> chunks = SplitChunks(base);
    chunks[0].data[at] = value;
    return JoinChunks(chunks);
  };
  auto reordered = [&](std::vector<int> order) {
    const std::vector<Chunk> chunks = SplitChunks(good);
    std::vector<Chunk> out;
    for (const int i : order) {
      out.push_back(chunks[static_cast<size_t>(i)]);
    }
    return JoinChunks(out);
  };
  auto headerLength = [&](size_t length) {
    std::vector<Chunk> chunks = SplitChunks(good);
    chunks[0].data.resize(length);
    return JoinChunks(chunks);
  };
  PngSpec deep = Spec({2, 16}, 3, 3, 0, 6, random);
  PngSpec interlaced = Spec({2, 8}, 9, 9, 0, 6, random);
  interlaced.interlaced = true;
  std::vector<Chunk> chunks = SplitChunks(good);
  chunks[1].data[2] = 0xFF;  // a last block of the reserved type 3
  const Bytes damagedData = JoinChunks(chunks);
  Bytes badSignature = good;
  badSignature[1] = 'p';

  const RefusedFile cases[] = {
      {"16 bits", WritePng(deep, RandomSamples(deep, random)), 8},
      {"interlaced", WritePng(interlaced, RandomSamples(interlaced, random)), 8},
      {"signature", badSignature, 8},
      {"empty", {}, 8},
      {"header of 12 bytes", headerLength(12), 8},
      {"header of 14 bytes", headerLength(14), 8},
      {"grey of 0 bits", withHeader(8, 0, grey), 8},
      {"grey of 3 bits", withHeader(8, 3, grey), 8},
      {"grey of 5 bits", withHeader(8, 5, grey), 8},
      {"grey of 6 bits", withHeader(8, 6, grey), 8},
      {"grey of 7 bits", withHeader(8, 7, grey), 8},
      {"RGB of 4 bits", withHeader(8, 4, good), 8},
      {"RGB of 1 bit", withHeader(8, 1, good), 8},
      {"colour type 1", withHeader(9, 1, good), 8},
      {"colour type 5", withHeader(9, 5, good), 8},
      {"colour type 7", withHeader(9, 7, good), 8},
      {"interlace method 2", withHeader(12, 2, good), 8},
      {"width 0", withHeader(3, 0, good), 8},
      {"height 0", withHeader(7, 0, good), 8},
      {"width of 2^26 + 2: too many pixels", withHeader(0, 4, good), 8},
      {"width of 2^31 + 2", withHeader(0, 0x80, good), 8},
      {"image data before the header", reordered({1, 0, 2}), 8},
      {"a second header", reordered({0, 0, 1, 2}), 8},
      {"the end before the header", reordered({2, 0, 1, 2}), 8},
      {"no end chunk", reordered({0, 1}), 8},
      {"filter type 5", HandMade(2, 1, 2, 8, {5, 1, 2, 3, 4, 5, 6}), 8},
      {"damaged deflate data", damagedData, AgzipI::kErrorData},
      {"cut inside the image data", Bytes(good.begin(), good.begin() + 8 + 25 + 12), 8},
  };
  for (const RefusedFile& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectRefused(c);
  }
  {
    // The palette comes after the header.
    chunks = SplitChunks(HandMade(1, 1, 3, 8, {0, 0}, {1, 2}));
    std::swap(chunks[0], chunks[1]);
    PngFile png;
    EXPECT_FALSE(Decode(JoinChunks(chunks), &png));
  }
  PngFile png;
  EXPECT_TRUE(Decode(good, &png));
  EXPECT_TRUE(Decode(grey, &png));
}

// The end chunk completes nothing: an image whose data stops before its last
// row or before the end of its zlib stream is refused, from memory and from
// a file, and the picture file keeps the image it held.
TEST(PngFile, ImageDataThatStopsShortIsRefused) {
  const Bytes raw = {0, 1, 2, 3, 4, 5, 6, 0, 7, 8, 9, 10, 11, 12};
  const Bytes good = HandMade(2, 2, 2, 8, raw);
  auto withImageData = [&](const Bytes& base, const Bytes& data) {
    std::vector<Chunk> chunks = SplitChunks(base);
    chunks[1].data = data;
    return JoinChunks(chunks);
  };
  const Bytes stream = ImageData(good);
  // 8192 x 8192 RGB with alpha: a header and an end, nothing between.
  std::vector<Chunk> chunks = SplitChunks(HandMade(8192, 8192, 6, 8, {}));
  const Bytes noData = JoinChunks({chunks[0], chunks[2]});
  ASSERT_EQ(noData.size(), 45u);
  // 2^26 grey pixels and a whole zlib stream of 100 bytes: a stored block of
  // the filter byte and 88 pixels.
  const Bytes wholeStream = Zlib(Bytes(89, 0x40), 0);
  ASSERT_EQ(wholeStream.size(), 100u);
  const Bytes hundredBytes = withImageData(HandMade(8192, 8192, 0, 8, {}), wholeStream);

  const RefusedFile cases[] = {
      {"no image data chunk", noData, PngFile::kErrorNotDecoded},
      {"data for half the rows", HandMade(2, 2, 2, 8, Bytes(raw.begin(), raw.begin() + 7)), PngFile::kErrorNotDecoded},
      {"every row but no zlib trailer", withImageData(good, Bytes(stream.begin(), stream.end() - 4)),
       PngFile::kErrorNotDecoded},
      {"zlib stream cut in half", withImageData(good, Bytes(stream.begin(), stream.begin() + stream.size() / 2)),
       PngFile::kErrorNotDecoded},
      {"100 bytes of data for 2^26 pixels", hundredBytes, PngFile::kErrorNotDecoded},
  };
  lmv::testing::TempFolder temp;
  temp.Write("good.png", std::string(good.begin(), good.end()));
  ImageFile held;
  ASSERT_TRUE(held.Load(temp.File("good.png").c_str()));
  const Image* previous = held.GetImage();
  for (const RefusedFile& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectRefused(c);
    const std::string path = temp.Write("short.png", std::string(c.file.begin(), c.file.end()));
    PngFile fromFile;
    EXPECT_FALSE(fromFile.Load(path.c_str()));
    EXPECT_EQ(fromFile.LastError(), c.error);
    EXPECT_FALSE(held.Load(path.c_str()));
    EXPECT_EQ(held.GetImage(), previous);
  }
  EXPECT_EQ(held.GetImage()->width, 2u);
  {
    // A one-entry palette still colours a large image without any data.
    chunks = SplitChunks(HandMade(1024, 1024, 3, 8, {}, {0x123456}));
    PngFile png;
    ASSERT_TRUE(Decode(JoinChunks({chunks[0], chunks[1], chunks[3]}), &png));
    EXPECT_EQ(png.GetImage()->pixels[1024 * 1024 - 1], Rgb888ToRgb565(0x123456));
  }
}

TEST(PngFile, LoadsFilesAndReportsTheirErrors) {
  lmv::testing::TempFolder temp;
  std::mt19937 random(12);
  const PngSpec spec = Spec({6, 8}, 21, 13, PNG_ALL_FILTERS, 6, random);
  const Bytes file = WritePng(spec, RandomSamples(spec, random));
  temp.Write("pic.png", std::string(file.begin(), file.end()));
  temp.Write("cut.png", std::string(file.begin(), file.begin() + 60));
  PngFile png;
  ASSERT_TRUE(png.Load(temp.File("pic.png").c_str()));
  EXPECT_FALSE(png.IsOpen());
  EXPECT_EQ(png.GetImage()->width, 21u);
  PngFile cut;
  EXPECT_FALSE(cut.Load(temp.File("cut.png").c_str()));
  EXPECT_EQ(cut.LastError(), PngFile::kErrorNotDecoded);
  EXPECT_FALSE(cut.IsOpen());
  PngFile missing;
  missing.SetLogErrors(false);
  EXPECT_FALSE(missing.Load(temp.File("missing.png").c_str()));
  EXPECT_EQ(missing.LastError(), Afile::kErrorIo);
}

} // namespace
