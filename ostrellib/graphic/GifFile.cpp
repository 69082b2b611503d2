/*
 * Decodes a GIF in two stages into one multi-frame Image. Parse walks the blocks in file order: a
 * graphic control extension leaves its timing, disposal and transparency in control_, and
 * ReadImage takes that record, decodes the colour indices and stores a Frame with its own pixels
 * and alpha. Compose then paints the stored frames in turn over a running canvas to get
 * full-screen frames. The reading steps report trouble by returning false, which the two load
 * methods turn into Fail, so a refused file leaves neither frames nor a result.
 */
#include "ostrellib/graphic/GifFile.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "ostrellib/core/Astream.h"
#include "ostrellib/graphic/ImageByteSource.h"

namespace {

constexpr uint8_t kExtensionIntroducer = 0x21;
constexpr uint8_t kImageSeparator = 0x2C;
constexpr uint8_t kTrailer = 0x3B;
constexpr uint8_t kPlainTextLabel = 0x01;
constexpr uint8_t kGraphicControlLabel = 0xF9;
constexpr uint8_t kCommentLabel = 0xFE;
constexpr uint8_t kApplicationLabel = 0xFF;
constexpr uint8_t kColourTableFlag = 0x80;
constexpr uint8_t kInterlaceFlag = 0x40;
// A frame whose graphic control extension asks for user input shows this long.
constexpr uint32_t kUserInputDelay = 100;

// Reads `count` colour table entries (red, green, blue) as RGB565.
bool ReadColourTable(ImageByteSource& in, uint16_t* table, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    uint8_t rgb[3];
    if (!in.Read(rgb, 3)) {
      return false;
    }
    // Pure red, 0xFF0000, becomes 0xF800.
    table[i] = Rgb888ToRgb565((uint32_t{rgb[0]} << 16) | (uint32_t{rgb[1]} << 8) | rgb[2]);
  }
  return true;
}

// Passes over data sub-blocks up to the terminating empty one.
bool SkipSubBlocks(ImageByteSource& in) {
  for (;;) {
    uint8_t size = 0;
    if (!in.ReadU8(&size)) {
      return false;
    }
    if (size == 0) {
      return true;
    }
    if (!in.Skip(size)) {
      return false;
    }
  }
}

// Joins the data sub-blocks up to the terminating empty one.
bool ReadSubBlocks(ImageByteSource& in, std::vector<uint8_t>* data) {
  data->clear();
  for (;;) {
    uint8_t size = 0;
    if (!in.ReadU8(&size)) {
      return false;
    }
    if (size == 0) {
      return true;
    }
    // The buffer grows by at most 255 bytes before the read that must fill them, so a cut-off file
    // cannot claim much memory.
    const size_t at = data->size();
    data->resize(at + size);
    if (!in.Read(data->data() + at, size)) {
      return false;
    }
  }
}

} // namespace

// The callers here add 1 to a three-bit field, so they get 2 entries (field 0) to 256 (field 7),
// which fits the 256-entry tables.
int32_t ColourTableSize(uint8_t bits) {
  return bits >= 1 && bits <= 8 ? int32_t{1} << bits : -1;
}

GifFile::GifFile() = default;

GifFile::~GifFile() = default;

bool GifFile::Fail() {
  frames_.clear();
  result_.reset();
  SetLastError(kErrorNotDecoded);
  return false;
}

bool GifFile::Load(const char* path) {
  try {
    return LoadFile(path);
  } catch (const std::bad_alloc&) {
    // The exception may have left LoadFile with the file still open.
    Close();
    return Fail();  // memory ran out: refused like a file that does not parse
  }
}

bool GifFile::LoadFile(const char* path) {
  Close();
  if (path != nullptr) {
    SetName(path);
  }
  frames_.clear();
  result_.reset();
  // Returns without Fail, which would overwrite the error of the failed open with 13.
  if (!OpenRead()) {
    return false;
  }
  Astream stream;
  if (!stream.AttachFile(this, true, 0)) {
    SetLastError(stream.Error());
    Close();
    return false;
  }
  ImageByteSource in(&stream);
  // Compose runs only after the whole file has parsed, so a file that breaks after some good
  // images yields nothing. Closing comes before Fail, which makes 13 the last code stored.
  const bool decoded = Parse(in) && Compose();
  Close();
  return decoded || Fail();
}

bool GifFile::LoadFromMemory(const uint8_t* data, size_t size) {
  frames_.clear();
  result_.reset();
  // The byte source takes a 32-bit length, so a larger size is cut to UINT32_MAX instead of
  // wrapping to a small one.
  ImageByteSource in(data, static_cast<uint32_t>(std::min<size_t>(size, UINT32_MAX)));
  try {
    return (Parse(in) && Compose()) || Fail();
  } catch (const std::bad_alloc&) {
    return Fail();
  }
}

bool GifFile::Parse(ImageByteSource& in) {
  // An earlier load's state must go: ReadImage adds to framePixels_ and keeps no more frames once
  // holdsForever_ is set.
  transparencyUsed_ = holdsForever_ = false;
  framePixels_ = 0;
  control_ = Control{};
  uint8_t header[13];
  if (!in.Read(header, sizeof header) ||
      (std::memcmp(header, "GIF87a", 6) != 0 && std::memcmp(header, "GIF89a", 6) != 0)) {
    return false;
  }
  // Sizes are stored low byte first: the bytes 0x40 0x01 give 320.
  screenWidth_ = header[6] | (header[7] << 8);
  screenHeight_ = header[8] | (header[9] << 8);
  const uint8_t packed = header[10];
  // The global colour table is required, even if every image brings a local one.
  if (screenWidth_ == 0 || screenHeight_ == 0 || (packed & kColourTableFlag) == 0) {
    return false;
  }
  globalCount_ = ColourTableSize(static_cast<uint8_t>((packed & 7) + 1));
  // Byte 11 is the background colour index. It must lie inside the table but is not used further:
  // Compose clears areas to colour 0 and alpha 0.
  if (header[11] >= globalCount_ || !ReadColourTable(in, globalTable_, globalCount_)) {
    return false;
  }
  for (;;) {
    uint8_t introducer = 0;
    if (!in.ReadU8(&introducer)) {
      return false;
    }
    if (introducer == kExtensionIntroducer) {
      if (!ReadExtension(in)) {
        return false;
      }
    } else if (introducer == kImageSeparator) {
      if (!ReadImage(in)) {
        return false;
      }
    } else {
      // A file without an image has nothing to show.
      return introducer == kTrailer && !frames_.empty();
    }
  }
}

bool GifFile::ReadExtension(ImageByteSource& in) {
  uint8_t label = 0;
  if (!in.ReadU8(&label)) {
    return false;
  }
  uint8_t block[13];
  switch (label) {
    case kPlainTextLabel:
      return in.Read(block, 13) && SkipSubBlocks(in);
    case kGraphicControlLabel: {
      // The six bytes are the block size (4), the packed flags, the delay in two bytes, the
      // transparent index and the empty sub-block that ends the extension.
      if (!in.Read(block, 6) || block[0] != 4 || block[5] != 0) {
        return false;
      }
      const uint8_t packed = block[1];
      const uint32_t method = (packed >> 2) & 7;
      // A second control extension before the same image replaces the first completely.
      control_ = Control{};
      control_.present = true;
      // Methods other than 2 and 3 count as "keep". Packed 0x0D, for example, has method 3, so
      // disposal 2, and its lowest bit asks for transparency.
      control_.disposal = method == 2 ? 1 : method == 3 ? 2 : 0;
      if ((packed & 0x02) != 0) {
        control_.delay = kUserInputDelay;
      }
      const uint32_t delay = block[2] | (block[3] << 8);
      // The file counts hundredths of a second, so 5 becomes 50 ms. A delay of its own wins over
      // the user input time; without either the delay stays 0 and the frame holds for ever.
      if (delay != 0) {
        control_.delay = delay * 10;
      }
      control_.transparent = (packed & 0x01) != 0;
      control_.transparentIndex = block[4];
      // Stays set for the rest of the file, because Compose decides on the alpha plane once for
      // all frames.
      transparencyUsed_ = transparencyUsed_ || control_.transparent;
      return true;
    }
    case kCommentLabel:
      return SkipSubBlocks(in);
    case kApplicationLabel:
      return in.Read(block, 12) && SkipSubBlocks(in);
    // An unknown label fails the whole file; it is not passed over.
    default:
      return false;
  }
}

bool GifFile::ReadImage(ImageByteSource& in) {
  uint8_t descriptor[9];
  if (!in.Read(descriptor, sizeof descriptor)) {
    return false;
  }
  const Control control = control_;
  control_ = Control{};  // the extension applies to this image only
  Frame frame;
  frame.left = descriptor[0] | (descriptor[1] << 8);
  frame.top = descriptor[2] | (descriptor[3] << 8);
  const uint32_t width = descriptor[4] | (descriptor[5] << 8);
  const uint32_t height = descriptor[6] | (descriptor[7] << 8);
  const uint8_t packed = descriptor[8];
  // Refused before anything is read or decoded: a frame the image could not
  // hold would otherwise be decoded in full first (the LZW output is bounded
  // by the pixel count only).
  const uint64_t pixelCount = uint64_t{width} * height;
  // Dropped frames are checked alone and do not count towards the sum. One image of 8192 x 8192
  // pixels just reaches the limit.
  if (pixelCount == 0 || pixelCount > Image::kMaxPixels ||
      (!holdsForever_ && framePixels_ + pixelCount > Image::kMaxPixels)) {
    return false;
  }
  const uint16_t* table = globalTable_;
  int32_t tableSize = globalCount_;
  if ((packed & kColourTableFlag) != 0) {
    tableSize = ColourTableSize(static_cast<uint8_t>((packed & 7) + 1));
    if (!ReadColourTable(in, localTable_, tableSize)) {
      return false;
    }
    table = localTable_;
  }
  const bool transparent = control.present && control.transparent;
  // With a four-entry table the highest transparent index accepted is 3.
  if (transparent && control.transparentIndex >= static_cast<uint32_t>(tableSize)) {
    return false;
  }
  uint8_t minimumCodeSize = 0;
  std::vector<uint8_t> data;
  // Read for dropped frames too, since the next block starts only after the data's empty
  // sub-block.
  if (!in.ReadU8(&minimumCodeSize) || !ReadSubBlocks(in, &data)) {
    return false;
  }
  // Decode also succeeds on data that ends early, so the count is compared as well: an image with
  // missing pixels fails the file.
  if (!lzw_.Decode(data.data(), data.size(), minimumCodeSize, pixelCount) ||
      lzw_.Indices().size() != pixelCount) {
    return false;
  }
  // Every index must name a colour, in kept and dropped frames alike.
  const std::vector<uint8_t>& indices = lzw_.Indices();
  // The code size does not depend on the table: a minimum code size of 8 can yield index 200 with
  // a four-entry table, and the lookup below would then take an entry this table never set.
  for (const uint8_t index : indices) {
    if (index >= tableSize) {
      return false;
    }
  }
  if (holdsForever_) {
    return true;  // after a frame that holds for ever: never shown
  }
  framePixels_ += pixelCount;
  frame.image = std::make_unique<Image>();
  // Both planes start zeroed, which is what lets the loop below simply skip transparent pixels.
  if (!frame.image->Allocate(width, height, 1) || !frame.image->AllocateAlpha()) {
    return false;
  }
  // An image without a control extension gets delay 0, so a file with no such extension shows its
  // first image only.
  frame.delay = control.present ? control.delay : 0;
  frame.disposal = control.present ? control.disposal : 0;
  // Rows in file order: for interlaced images four passes.
  static constexpr uint32_t kPassStart[4] = {0, 4, 2, 1};
  static constexpr uint32_t kPassStep[4] = {8, 8, 4, 2};
  const bool interlaced = (packed & kInterlaceFlag) != 0;
  uint16_t* pixels = frame.image->pixels.get();
  uint8_t* alpha = frame.image->alpha.get();
  const uint8_t* index = indices.data();
  // An interlaced image of 10 rows stores rows 0 and 8, then 4, then 2 and 6, then 1, 3, 5, 7 and
  // 9. The index pointer runs on through all passes and visits each row once, so it ends exactly
  // at the pixel count checked above.
  for (uint32_t pass = 0; pass < (interlaced ? 4u : 1u); ++pass) {
    const uint32_t start = interlaced ? kPassStart[pass] : 0;
    const uint32_t step = interlaced ? kPassStep[pass] : 1;
    for (uint32_t y = start; y < height; y += step) {
      const uint64_t rowStart = uint64_t{y} * width;
      for (uint32_t x = 0; x < width; ++x, ++index) {
        if (transparent && *index == control.transparentIndex) {
          continue;  // colour 0, alpha 0
        }
        pixels[rowStart + x] = table[*index];
        alpha[rowStart + x] = 16;
      }
    }
  }
  // The frame that holds for ever is itself kept; only those after it are dropped.
  holdsForever_ = frame.delay == 0;
  frames_.push_back(std::move(frame));
  return true;
}

bool GifFile::Compose() {
  const uint64_t screenSize = uint64_t{screenWidth_} * screenHeight_;
  const auto kept = static_cast<uint32_t>(frames_.size());
  auto result = std::make_unique<Image>();
  Image canvas;
  // The pixel limit now applies to full-screen frames: a 1024 x 1024 screen allows 64 of them,
  // however small the images in the file are.
  if (!result->Allocate(screenWidth_, screenHeight_, kept) || !result->AllocateAlpha() ||
      !canvas.Allocate(screenWidth_, screenHeight_, 1) || !canvas.AllocateAlpha()) {
    return false;
  }
  for (uint32_t i = 0; i < kept; ++i) {
    const Frame& frame = frames_[i];
    uint16_t* pixels = result->pixels.get() + screenSize * i;
    uint8_t* alpha = result->alpha.get() + screenSize * i;
    // The canvas is the screen as the previous frame's disposal left it; it starts out fully
    // transparent.
    std::copy_n(canvas.pixels.get(), screenSize, pixels);
    std::copy_n(canvas.alpha.get(), screenSize, alpha);
    // The part of the frame inside the screen.
    const Image& image = *frame.image;
    const uint32_t right = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{frame.left} + image.width, screenWidth_));
    const uint32_t bottom = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{frame.top} + image.height, screenHeight_));
    // A frame at left 90 and 20 wide on a screen of 100 paints 10 columns; one that starts outside
    // the screen paints nothing.
    for (uint32_t y = frame.top; y < bottom; ++y) {
      for (uint32_t x = frame.left; x < right; ++x) {
        const uint64_t from = uint64_t{y - frame.top} * image.width + (x - frame.left);
        // Transparent pixels leave what the canvas supplied.
        if (image.alpha[from] != 0) {
          pixels[uint64_t{y} * screenWidth_ + x] = image.pixels[from];
          alpha[uint64_t{y} * screenWidth_ + x] = image.alpha[from];
        }
      }
    }
    result->durations[i] = frame.delay;
    // Disposal 2 takes neither branch: the canvas was not touched while painting, so it still
    // holds the screen from before this frame.
    if (frame.disposal == 0) {
      std::copy_n(pixels, screenSize, canvas.pixels.get());
      std::copy_n(alpha, screenSize, canvas.alpha.get());
    } else if (frame.disposal == 1 && frame.left < right) {
      // Clearing the frame's rectangle in the canvas is enough, as nothing was painted outside it.
      // The test for left < right keeps a frame beyond the right edge from giving fill a reversed
      // range.
      for (uint32_t y = frame.top; y < bottom; ++y) {
        std::fill(canvas.pixels.get() + uint64_t{y} * screenWidth_ + frame.left,
                  canvas.pixels.get() + uint64_t{y} * screenWidth_ + right, 0);
        std::fill(canvas.alpha.get() + uint64_t{y} * screenWidth_ + frame.left,
                  canvas.alpha.get() + uint64_t{y} * screenWidth_ + right, 0);
      }
    }
  }
  if (!transparencyUsed_) {
    // The current-frame pointer points into this plane and must go with it.
    result->alpha.reset();
    result->frameAlpha = nullptr;
  }
  frames_.clear();
  result_ = std::move(result);
  return true;
}
