// The GIF decoder against the test writer's own files: frames and their
// composition, durations, interlacing, transparency, the LZW decoder's
// clear codes and full table, and the files it refuses.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>

#include "ostrellib/graphic/GifFile.h"
#include "ostrellib/graphic/ImageFile.h"
#include "ostrellib/graphic/tests/MemoryLimits.h"
#include "tests/images/GifWriter.h"
#include "tests/support/TempFolder.h"

using namespace gif_fixtures;

namespace {

// The red step of 37 is odd, so up to 256 entries all differ in red; the seed moves blue alone.
// Colours(4, 2)[1] is 0x250B05: red 37, green 11, blue 3 + 2.
std::vector<uint32_t> Colours(size_t n, uint32_t seed) {
  std::vector<uint32_t> colours(n);
  for (size_t i = 0; i < n; ++i) {
    colours[i] = (0x10000 * (i * 37 % 256) + 0x100 * (i * 11 % 256) + (i * 3 + seed) % 256) & 0xFFFFFF;
  }
  return colours;
}

// One frame filled with a single index; the fields not set here keep the GifImage defaults, so
// there is no transparency or local table unless a test adds it. The size is widened before the
// multiplication because 65535 x 65535 does not fit an int. A width of 0 gives no indices at all,
// which RefusedFiles uses.
GifImage Solid(uint16_t left, uint16_t top, uint16_t width, uint16_t height, uint8_t index) {
  GifImage image;
  image.left = left;
  image.top = top;
  image.width = width;
  image.height = height;
  image.indices.assign(size_t{width} * height, index);
  return image;
}

// Goes through the in-memory entry point, so the refusals tested with it come from the decoder and
// not from opening or reading a file.
bool Decode(const Bytes& file, GifFile* gif) {
  return gif->LoadFromMemory(file.data(), file.size());
}

// Codes of one width packed least significant bit first.
Bytes PackCodes(const std::vector<uint32_t>& codes, uint32_t width) {
  Bytes out;
  uint32_t buffer = 0;
  uint32_t bits = 0;
  for (const uint32_t code : codes) {
    // At most 7 bits are left over from the codes before, so the 32-bit buffer has ample room for
    // another code. With 3-bit codes, 4, 1, 2 give 4 + 8 + 128 = 0x8C, written as soon as the
    // ninth bit is in.
    buffer |= code << bits;
    bits += width;
    while (bits >= 8) {
      out.push_back(static_cast<uint8_t>(buffer));
      buffer >>= 8;
      bits -= 8;
    }
  }
  // The leftover bits are padded with zeros. For 4, 1, 2, 6, 5 the last byte is 0x5C: by then
  // codes 6 and 7 are taken and a GIF decoder reads four bits, and the padding makes the end code
  // 0101, still 5.
  if (bits > 0) {
    out.push_back(static_cast<uint8_t>(buffer));
  }
  return out;
}

// Delays are in hundredths of a second and durations in milliseconds, so 10 becomes 100. Nothing
// can follow a frame that holds for ever, so four frames are written and three come out.
TEST(GifFile, DelaysBecomeDurationsAndAFrameOfDelayZeroHoldsForEver) {
  GifSpec spec;
  spec.width = 2;
  spec.height = 1;
  const uint16_t delays[] = {10, 10, 0, 10};
  for (int i = 0; i < 4; ++i) {
    GifImage image = Solid(0, 0, 2, 1, static_cast<uint8_t>(i % 2));
    image.control = true;
    image.delay = delays[i];
    spec.images.push_back(image);
  }
  GifFile gif;
  ASSERT_TRUE(Decode(WriteGif(spec), &gif));
  const Image& image = *gif.GetImage();
  ASSERT_EQ(image.frameCount, 3u);
  EXPECT_EQ(image.durations[0], 100u);
  EXPECT_EQ(image.durations[1], 100u);
  EXPECT_EQ(image.durations[2], 0u);
  // Frames lie one after another in the pixel array. With two pixels a frame, index 2 is the first
  // pixel of frame 1.
  EXPECT_EQ(image.pixels[2], 0xFFFF);  // frame 1 is colour 1
  EXPECT_EQ(image.alpha, nullptr);     // no transparency: no alpha plane

  // The user-input flag with delay 0 shows the frame for 100 ms; a GIF87a
  // file's control extension counts as well.
  spec.version = "GIF87a";
  // Drops the last two frames. Frame 0 now has delay 0 with the user-input flag and must not end
  // the list, or frame 1 would be missing from the count below.
  spec.images.resize(2);
  spec.images[0].delay = 0;
  spec.images[0].userInput = true;
  spec.images[1].delay = 0;
  spec.images[1].transparent = true;
  spec.images[1].transparentIndex = 1;
  GifFile gif87;
  ASSERT_TRUE(Decode(WriteGif(spec), &gif87));
  ASSERT_EQ(gif87.GetImage()->frameCount, 2u);
  EXPECT_EQ(gif87.GetImage()->durations[0], 100u);
  ASSERT_NE(gif87.GetImage()->alpha, nullptr);
  // Frame 1 is transparent over frame 0, which shows through.
  EXPECT_EQ(gif87.GetImage()->alpha[2], 16);
  // Frame 0 was drawn in index 0, whose colour is black. A decoder that ignored the transparent
  // index would leave the white of colour 1 here.
  EXPECT_EQ(gif87.GetImage()->pixels[2], 0);
}

// Nine rows are the fewest that give the first pass, of every eighth row, a second row to fill.
TEST(GifFile, AnInterlacedImageFillsItsRowsPassByPass) {
  GifSpec spec;
  spec.width = 1;
  spec.height = 9;
  spec.globalTable = Colours(16, 1);
  GifImage image = Solid(0, 0, 1, 9, 0);
  image.interlaced = true;
  // File order 0..8: indices written straight, not reordered.
  image.rawData = LzwEncode({0, 1, 2, 3, 4, 5, 6, 7, 8}, 4);
  spec.images.push_back(image);
  GifFile gif;
  ASSERT_TRUE(Decode(WriteGif(spec), &gif));
  // The passes are rows 0 and 8, then 4, then 2 and 6, then 1, 3, 5 and 7. Index i was written as
  // the i-th row of the file, so it must appear at rowOrder[i]; index 1, for example, lands in row
  // 8.
  const uint32_t rowOrder[] = {0, 8, 4, 2, 6, 1, 3, 5, 7};
  for (uint32_t i = 0; i < 9; ++i) {
    EXPECT_EQ(gif.GetImage()->pixels[rowOrder[i]], Rgb888ToRgb565(spec.globalTable[i])) << "row " << rowOrder[i];
  }
}

TEST(GifFile, FramesAreComposedWithTheirDisposal) {
  GifSpec spec;
  spec.width = 4;
  spec.height = 2;
  spec.globalTable = Colours(4, 2);
  const uint16_t a = Rgb888ToRgb565(spec.globalTable[1]);
  const uint16_t b = Rgb888ToRgb565(spec.globalTable[2]);
  const uint16_t c = Rgb888ToRgb565(spec.globalTable[3]);
  // 0: the whole screen in colour 1, kept. 1: colour 2 at (0, 0), restored
  // to the previous afterwards. 2: colour 3 at (1, 0), cleared to the
  // background afterwards. 3: colour 2 at (3, 1), reaching past the screen.
  GifImage keep = Solid(0, 0, 4, 2, 1);
  // A disposal takes effect just before the next frame is drawn. This pixel therefore shows colour
  // 2 in frame 1 and is back to colour 1 in frame 2.
  GifImage previous = Solid(0, 0, 1, 1, 2);
  previous.disposalMethod = 3;
  // Covers columns 1 and 2 of both rows. Those four pixels show colour 3 in frame 2 and are
  // transparent in frame 3, which does not draw over them.
  GifImage background = Solid(1, 0, 2, 2, 3);
  background.disposalMethod = 2;
  // Of these nine pixels only the one at (3, 1) lies on the 4 x 2 screen.
  GifImage outside = Solid(3, 1, 3, 3, 2);
  outside.transparent = true;  // index 0 is transparent: nothing of it is
  // The loop works through pointers so that the settings reach the named frames before each is
  // copied into the file's list, in display order.
  for (GifImage* image : {&keep, &previous, &background, &outside}) {
    image->control = true;
    image->delay = 5;
    spec.images.push_back(*image);
  }
  GifFile gif;
  ASSERT_TRUE(Decode(WriteGif(spec), &gif));
  const Image& image = *gif.GetImage();
  ASSERT_EQ(image.frameCount, 4u);
  ASSERT_NE(image.alpha, nullptr);
  // A frame takes 4 x 2 = 8 pixels, so at(3, 3, 1) reads element 24 + 4 + 3 = 31, the last one.
  // The alpha plane is laid out the same way.
  auto at = [&](uint32_t frame, uint32_t x, uint32_t y) { return image.pixels[frame * 8 + y * 4 + x]; };
  auto alphaAt = [&](uint32_t frame, uint32_t x, uint32_t y) { return image.alpha[frame * 8 + y * 4 + x]; };
  EXPECT_EQ(at(0, 3, 1), a);
  EXPECT_EQ(at(1, 0, 0), b);
  EXPECT_EQ(at(1, 1, 0), a);
  EXPECT_EQ(at(2, 0, 0), a);  // restored
  EXPECT_EQ(at(2, 1, 0), c);
  EXPECT_EQ(at(2, 2, 1), c);
  EXPECT_EQ(at(3, 0, 0), a);
  EXPECT_EQ(alphaAt(3, 1, 0), 0);  // cleared to the transparent background
  EXPECT_EQ(at(3, 1, 0), 0);
  EXPECT_EQ(alphaAt(3, 2, 1), 0);
  EXPECT_EQ(at(3, 3, 1), b);  // inside the screen; the rest is cut off
  EXPECT_EQ(alphaAt(3, 3, 1), 16);
  EXPECT_EQ(image.durations[3], 50u);
}

// Round trip through the writer: pixels are compared in display order, so for an interlaced case
// the decoder has to undo the writer's row order. The engine's seed is fixed and the indices are
// the same on each run.
TEST(GifFile, FramesFromTheWriterDecodeToTheIndicesWritten) {
  std::mt19937 random(5);
  const struct {
    const char* name;
    uint16_t width;
    uint16_t height;
    uint32_t colours;  // indices below this
    bool local;
    bool interlaced;
    // The options are given by position: the first is the number of codes between clears, the
    // second keeps a full table in use. The 120 x 100 cases write 12000 random indices, enough to
    // fill the 4096 codes a GIF table can hold.
    LzwOptions lzw;
  } cases[] = {
      {"two colours", 13, 7, 2, false, false, {}},
      {"local table, interlaced", 17, 11, 16, true, true, {}},
      {"a clear code every 10 codes", 40, 30, 64, false, false, {10, false, false}},
      {"full tables cleared", 120, 100, 256, true, false, {}},
      {"a full table kept without a clear", 120, 100, 256, false, true, {0, true, false}},
      {"runs", 300, 200, 3, false, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GifSpec spec;
    spec.width = c.width;
    spec.height = c.height;
    spec.globalTable = Colours(256, 3);
    // These blocks carry no frame, so the decoder has to step over them and still find the image.
    spec.comment = spec.application = spec.plainText = true;
    GifImage image = Solid(0, 0, c.width, c.height, 0);
    for (uint8_t& index : image.indices) {
      // Three colours stand for the run case: 99 in 100 indices are 1 and the rest are random,
      // which builds long strings in the code table. The other cases draw evenly from their
      // colours.
      index = static_cast<uint8_t>(c.colours == 3 ? (random() % 100 == 0 ? random() % 3 : 1) : random() % c.colours);
    }
    if (c.local) {
      // The other seed tells the tables apart: index 0 is 0x000009 here and 0x000003 in the global
      // table, which differ in blue even in RGB565.
      image.localTable = Colours(256, 9);
    }
    image.interlaced = c.interlaced;
    image.lzw = c.lzw;
    spec.images.push_back(image);
    GifFile gif;
    ASSERT_TRUE(Decode(WriteGif(spec), &gif)) << gif.LastError();
    const std::vector<uint32_t>& table = c.local ? image.localTable : spec.globalTable;
    // Mismatches are counted and checked once, since a check per pixel could print up to 60000
    // failures for one case.
    size_t mismatches = 0;
    for (size_t i = 0; i < image.indices.size(); ++i) {
      mismatches += gif.GetImage()->pixels[i] != Rgb888ToRgb565(table[image.indices[i]]);
    }
    EXPECT_EQ(mismatches, 0u);
  }
}

// In "plain", 1 and 2 give an index each and define 6 as the pair 1, 2, so 6 adds two more: four
// in all. In "the one-ahead code", 6 is used while it is being defined and means 1, 1, which makes
// three. A clear drops code 6, so it cannot come first afterwards. Data that ends without an end
// code is accepted here; whether it fills the frame is a question for the caller.
TEST(GifFile, TheLzwDecodersRefusals) {
  // Minimum code size 2: clear 4, end 5, the first free code 6; 3-bit codes.
  const struct {
    const char* name;
    std::vector<uint32_t> codes;
    uint32_t decoded;  // indices out, or 0 for a refusal
  } cases[] = {
      {"plain", {4, 1, 2, 6, 5}, 4},
      {"the one-ahead code", {4, 1, 6, 5}, 3},
      {"a first code equal to the next free one", {4, 6, 5}, 0},
      {"a first code above it", {4, 7, 5}, 0},
      {"a later code above the next free one", {4, 1, 7, 5}, 0},
      {"clear, then a first code in the old table", {4, 1, 2, 4, 6, 5}, 0},
      {"data ends between codes", {4, 1}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes data = PackCodes(c.codes, 3);
    GifLzw lzw;
    EXPECT_EQ(lzw.Decode(data.data(), data.size(), 2, 100), c.decoded != 0);
    if (c.decoded != 0) {
      EXPECT_EQ(lzw.Indices().size(), c.decoded);
    }
  }
  // More indices than pixels: the decoder stops at once.
  const Bytes many = LzwEncode(std::vector<uint8_t>(100000, 1), 2);
  GifLzw lzw;
  // The limit is inclusive: 100000 indices pass a limit of 100000 and fail one of 99999. The same
  // object is used for both calls, so a refusal must leave nothing behind that spoils the next
  // decoding.
  EXPECT_FALSE(lzw.Decode(many.data(), many.size(), 2, 99999));
  EXPECT_TRUE(lzw.Decode(many.data(), many.size(), 2, 100000));
  for (const uint32_t size : {0u, 9u}) {
    EXPECT_FALSE(lzw.Decode(many.data(), many.size(), size, 100000));
  }
  // The argument is a number of bits: 1 gives 2 colours and 8 gives 256, while 0 and 9 are out of
  // range and give -1.
  EXPECT_EQ(ColourTableSize(0), -1);
  EXPECT_EQ(ColourTableSize(1), 2);
  EXPECT_EQ(ColourTableSize(8), 256);
  EXPECT_EQ(ColourTableSize(9), -1);
}

TEST(GifFile, RefusedFiles) {
  GifSpec good;
  good.width = 2;
  good.height = 2;
  good.images.push_back(Solid(0, 0, 2, 2, 1));
  // Each case starts from a fresh copy of the good file and changes what its name says, so a
  // refusal can be traced to that change.
  auto changed = [&](const std::function<void(GifSpec&)>& change) {
    GifSpec spec = good;
    change(spec);
    return WriteGif(spec);
  };
  auto patched = [&](size_t at, uint8_t value) {
    Bytes file = WriteGif(good);
    file[at] = value;
    return file;
  };
  const Bytes whole = WriteGif(good);
  GifSpec withControl = good;
  withControl.images[0].control = true;
  Bytes badControl = WriteGif(withControl);
  // The header and screen descriptor take 13 bytes and the two-colour table 6. The extension
  // starts at 19 with its introducer and label, which puts the block size at 21; a graphic control
  // block has size 4.
  badControl[13 + 6 + 2] = 5;  // the extension's block size
  Bytes truncated = LzwEncode(std::vector<uint8_t>(4, 1), 2, {0, false, true});
  // One byte holds two whole 3-bit codes, which decode to three indices at most, too few for the
  // four pixels.
  truncated.resize(1);

  const struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"signature", changed([](GifSpec& s) { s.version = "GIF88a"; })},
      {"empty", {}},
      {"header only", Bytes(whole.begin(), whole.begin() + 13)},
      {"screen width 0", changed([](GifSpec& s) { s.width = 0; })},
      {"no global table, local tables only",
       changed([](GifSpec& s) {
         // The frame could be coloured from its own table, so it is the lack of a global one that
         // refuses the file.
         s.globalTable.clear();
         s.images[0].localTable = {0, 0xFFFFFF};
       })},
      {"background index beyond the table", changed([](GifSpec& s) { s.background = 2; })},
      {"no image", changed([](GifSpec& s) { s.images.clear(); })},
      {"no trailer", changed([](GifSpec& s) { s.trailer = false; })},
      {"another byte than the trailer", patched(whole.size() - 1, 0x3A)},
      {"truncated LZW data", changed([&](GifSpec& s) { s.images[0].rawData = truncated; })},
      {"more LZW data than pixels",
       changed([](GifSpec& s) { s.images[0].rawData = LzwEncode(std::vector<uint8_t>(5, 1), 2); })},
      {"an index beyond the table",
       changed([](GifSpec& s) { s.images[0].rawData = LzwEncode({0, 1, 2, 3}, 2); })},
      {"a transparent index beyond the table",
       changed([](GifSpec& s) {
         // The table has two colours, so 2 is the first index beyond it.
         s.images[0].control = true;
         s.images[0].transparent = true;
         s.images[0].transparentIndex = 2;
       })},
      {"minimum code size 9", changed([](GifSpec& s) { s.images[0].minimumCodeSize = 9; })},
      {"image of width 0", changed([](GifSpec& s) { s.images[0] = Solid(0, 0, 0, 2, 1); })},
      {"a screen of more than 2^26 pixels", changed([](GifSpec& s) { s.width = s.height = 65535; })},
      {"five frames of a 2^24-pixel screen",
       changed([](GifSpec& s) {
         // One frame is 2^24 pixels, so four reach 2^26 exactly and the fifth goes past it.
         s.width = s.height = 4096;
         s.images[0].control = true;
         // With a delay no frame holds for ever, so all five count towards the size.
         s.images[0].delay = 1;
         s.images.assign(5, s.images[0]);
       })},
      {"graphic control of size 5", badControl},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GifFile gif;
    EXPECT_FALSE(Decode(c.file, &gif));
    EXPECT_EQ(gif.LastError(), GifFile::kErrorNotDecoded);
    EXPECT_EQ(gif.GetImage(), nullptr);
  }
  // Unknown and zero extension labels.
  for (const uint8_t label : {0x00, 0x02, 0xFA}) {
    Bytes file = WriteGif(good);
    // Puts an extension without data right behind the colour table, at byte 19. Its structure is
    // complete, so the label alone is the reason to refuse it.
    file.insert(file.begin() + 13 + 6, {0x21, label, 0});
    GifFile gif;
    EXPECT_FALSE(Decode(file, &gif)) << int{label};
  }
  // The unchanged file decodes, which shows that the cases above were refused for their changes.
  GifFile gif;
  EXPECT_TRUE(Decode(WriteGif(good), &gif));
}

// A frame of 65535 x 22888 pixels whose LZW data is one long run: 555 KB of
// codes that decode to 1.5 billion indices.
GifImage HugeRunFrame() {
  // The indices stay empty because rawData supplies the codes. Decoded, they would take 1.5 GB at
  // one byte each.
  GifImage image;
  image.width = 65535;
  image.height = 22888;
  image.rawData = LzwRun(1, uint64_t{image.width} * image.height, 2);
  return image;
}

// A frame of 4096 x 4096 pixels (within an image's limit) as one long run, on
// a 1 x 1 screen.
GifSpec RunFrameOnASmallScreen() {
  GifSpec spec;
  GifImage image;
  image.width = image.height = 4096;
  image.rawData = LzwRun(1, uint64_t{image.width} * image.height, 2);
  spec.images.push_back(image);
  return spec;
}

// The frame's size has to be judged from its descriptor: the tests bound the memory a refusal may
// use, which decoding first would exceed.
TEST(GifFile, AFrameBeyondTheImageLimitIsRefusedBeforeItIsDecoded) {
  const GifImage huge = HugeRunFrame();
  GifSpec onItsScreen;
  onItsScreen.width = huge.width;
  onItsScreen.height = huge.height;
  onItsScreen.images = {huge};
  GifSpec onASmallScreen = onItsScreen;
  onASmallScreen.width = onASmallScreen.height = 1;
  GifSpec dropped = onASmallScreen;
  // The huge frame would never be shown, but it still refuses the file instead of being skipped.
  dropped.images = {Solid(0, 0, 1, 1, 1), huge};  // the first frame holds for ever
  // Within the limit alone, past it with the kept frame before it.
  GifSpec pastTheKeptFrames = RunFrameOnASmallScreen();
  // 8192 x 8192 is 2^26, the limit itself, so the single pixel of the kept frame is enough to pass
  // it. The run is encoded again to match the new size.
  pastTheKeptFrames.images[0].width = pastTheKeptFrames.images[0].height = 8192;
  pastTheKeptFrames.images[0].rawData = LzwRun(1, uint64_t{8192} * 8192, 2);
  GifImage first = Solid(0, 0, 1, 1, 1);
  first.control = true;
  first.delay = 1;
  pastTheKeptFrames.images.insert(pastTheKeptFrames.images.begin(), first);

  const struct {
    const char* name;
    GifSpec spec;
  } cases[] = {
      {"a 65535 x 22888 frame on a screen of its size", onItsScreen},
      {"the same frame on a 1 x 1 screen", onASmallScreen},
      {"the same frame after a frame that holds for ever", dropped},
      {"an 8192 x 8192 frame after a kept 1 x 1 frame", pastTheKeptFrames},
  };
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The file is written before the peak is reset, so the writer's own memory does not count
    // against the decoder.
    const Bytes file = WriteGif(c.spec);
    GifFile gif;
    const ostrellib::graphic::testing::PeakMemoryGrowth peak;
    ASSERT_TRUE(peak.Reset());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Decode(file, &gif));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(gif.LastError(), GifFile::kErrorNotDecoded);
    // 64 MB is 2^26 bytes. Even the smallest of the oversized frames, 8192 x 8192, would use that
    // up with one byte for each index.
    EXPECT_LT(peak.Bytes(), uint64_t{64} << 20);
    // Observed, not asserted: the time of the refusal and the file's size.
    const std::string at = "case" + std::to_string(i++);
    RecordProperty(at + "_microseconds",
                   std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(took).count()));
    RecordProperty(at + "_peak_growth_bytes", std::to_string(peak.Bytes()));
    RecordProperty(at + "_file_bytes", std::to_string(file.size()));
  }
  // The 8192 x 8192 frame alone decodes.
  pastTheKeptFrames.images.erase(pastTheKeptFrames.images.begin());
  GifFile alone;
  EXPECT_TRUE(Decode(WriteGif(pastTheKeptFrames), &alone));
}

#if !defined(LMV_SHADOW_MEMORY)
TEST(GifFile, MemoryThatRunsOutRefusesTheFile) {
  // In a child process under an address-space limit: the 65535 x 22888
  // frame under 1.5 GB, and a frame within the image limit whose decoding
  // cannot get the memory it needs. Both are refused, by the GIF decoder and
  // by the picture-file loader alike; nothing is thrown.
  lmv::testing::TempFolder temp;
  GifSpec huge;
  huge.images = {HugeRunFrame()};
  const Bytes hugeFile = WriteGif(huge);
  const Bytes withinFile = WriteGif(RunFrameOnASmallScreen());
  temp.Write("huge.gif", std::string(hugeFile.begin(), hugeFile.end()));
  temp.Write("within.gif", std::string(withinFile.begin(), withinFile.end()));
  // Shows that the file itself is good, so its refusal in the child process comes from the memory
  // limit.
  GifFile loads;  // without the limit
  EXPECT_TRUE(loads.Load(temp.File("within.gif").c_str()));

  const struct {
    const char* name;
    std::string path;
    uint64_t limit;  // 0: what the process uses and 16 MB
  } cases[] = {
      {"a 65535 x 22888 frame under 1.5 GB", temp.File("huge.gif"), uint64_t{3} << 29},
      {"a 4096 x 4096 frame with 16 MB to spare", temp.File("within.gif"), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // EXPECT_EXIT runs this in the child process, so the lowered limit ends with the child and
    // does not reach the other tests.
    auto refused = [&c] {
      using namespace ostrellib::graphic::testing;
      // The limit is on the whole address space, so what is already in use is added. The 16 MB to
      // spare are 2^24 bytes, no more than the frame's indices alone need at one byte each.
      LimitAddressSpace(c.limit != 0 ? c.limit : AddressSpaceInUse() + (16u << 20));
      GifFile gif;
      const bool loaded = gif.Load(c.path.c_str());
      ImageFile picture;
      return !loaded && gif.LastError() == GifFile::kErrorNotDecoded && !picture.Load(c.path.c_str());
    };
    EXPECT_EXIT(std::exit(refused() ? 0 : 1), ::testing::ExitedWithCode(0), "");
  }
}
#endif

TEST(GifFile, LoadsFilesAndReportsTheirErrors) {
  lmv::testing::TempFolder temp;
  GifSpec spec;
  spec.width = 3;
  spec.height = 2;
  spec.images.push_back(Solid(0, 0, 3, 2, 1));
  const Bytes file = WriteGif(spec);
  temp.Write("pic.gif", std::string(file.begin(), file.end()));
  // Cuts off the trailer and the end of the image data, so the file opens but cannot be decoded.
  // The error must differ from that of a missing file.
  temp.Write("cut.gif", std::string(file.begin(), file.end() - 3));
  GifFile gif;
  ASSERT_TRUE(gif.Load(temp.File("pic.gif").c_str()));
  EXPECT_FALSE(gif.IsOpen());
  EXPECT_EQ(gif.GetImage()->pixels[5], 0xFFFF);
  GifFile cut;
  EXPECT_FALSE(cut.Load(temp.File("cut.gif").c_str()));
  EXPECT_EQ(cut.LastError(), GifFile::kErrorNotDecoded);
  GifFile missing;
  missing.SetLogErrors(false);
  EXPECT_FALSE(missing.Load(temp.File("missing.gif").c_str()));
  EXPECT_EQ(missing.LastError(), Afile::kErrorIo);
}

} // namespace
