#include "ostrellib/graphic/PngFile.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ostrellib/graphic/BigEndian.h"
#include "ostrellib/graphic/PngUnfilter.h"

namespace {

constexpr uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr uint32_t kHeaderLength = 13;
// PNG's largest chunk length.
constexpr uint32_t kMaxChunkLength = 0x7FFFFFFF;
// The most bytes one byte of deflate data can inflate to: the densest code
// gives a 258-byte copy for a length and a distance code of one bit each.
constexpr uint64_t kMostInflatedPerByte = 258 * 4;

constexpr uint32_t ChunkType(const char (&name)[5]) {
  return (uint32_t{static_cast<uint8_t>(name[0])} << 24) | (uint32_t{static_cast<uint8_t>(name[1])} << 16) |
         (uint32_t{static_cast<uint8_t>(name[2])} << 8) | uint32_t{static_cast<uint8_t>(name[3])};
}

constexpr uint32_t kIhdr = ChunkType("IHDR");
constexpr uint32_t kPlte = ChunkType("PLTE");
constexpr uint32_t kIdat = ChunkType("IDAT");
constexpr uint32_t kIend = ChunkType("IEND");

enum ColourType : uint32_t { kGrey = 0, kRgb = 2, kPaletted = 3, kGreyAlpha = 4, kRgbAlpha = 6 };

// Exactly `count` bytes from a stream, or false.
bool ReadExactly(Astream& stream, void* out, int count) {
  int length = count;
  return stream.Read(out, &length, false) && length == count;
}

// Samples per pixel of a colour type, 0 for a type PNG does not define.
uint32_t Channels(uint32_t colourType) {
  switch (colourType) {
    case kGrey:
    case kPaletted:
      return 1;
    case kGreyAlpha:
      return 2;
    case kRgb:
      return 3;
    case kRgbAlpha:
      return 4;
    default:
      return 0;
  }
}

// The colour type and bit depth pairs that PNG allows and this decoder
// reads (16-bit samples are refused).
bool SupportedDepth(uint32_t colourType, uint32_t depth) {
  switch (colourType) {
    case kGrey:
    case kPaletted:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case kRgb:
    case kGreyAlpha:
    case kRgbAlpha:
      return depth == 8;
    default:
      return false;
  }
}

inline uint8_t AlphaWeight(uint8_t a) {
  return static_cast<uint8_t>((a * 17u) >> 8);
}

} // namespace

PngFile::PngFile() = default;

PngFile::~PngFile() = default;

bool PngFile::Load(const char* path) {
  Close();
  image_.reset();
  if (path != nullptr) {
    SetName(path);
  }
  inflater_ = std::make_unique<AgzipI>();
  if (!OpenRead()) {
    return false;
  }
  inflater_->Reset();
  inflater_->SetHeaderMode(AgzipI::kGzipUnchecked);
  bool decoded = inflater_->AttachFile(this, true, 0) && Decode();
  decoded = Finish(decoded);
  Close();
  return decoded;
}

bool PngFile::LoadFromMemory(const uint8_t* data, size_t size) {
  image_.reset();
  inflater_ = std::make_unique<AgzipI>();
  inflater_->SetHeaderMode(AgzipI::kGzipUnchecked);
  bool written = true;
  for (size_t at = 0; at < size && written; at += INT_MAX) {
    written = inflater_->Write(data + at, static_cast<int>(std::min<size_t>(size - at, INT_MAX)));
  }
  return Finish(written && Decode());
}

bool PngFile::Finish(bool decoded) {
  if (decoded) {
    image_->Free(true);  // the palette served decoding only
    return true;
  }
  image_.reset();
  const int code = inflater_->Error();
  SetLastError(code != 0 ? code : kErrorNotDecoded);
  return false;
}

bool PngFile::Decode() {
  colourType_ = bitDepth_ = bitsPerPixel_ = 0;
  bytesPerPixel_ = 1;
  rowBytes_ = rowFill_ = 0;
  row_ = 0;
  rows_.reset();
  dataStarted_ = dataEnded_ = false;

  uint8_t signature[8];
  if (!ReadExactly(*inflater_, signature, 8) || std::memcmp(signature, kSignature, 8) != 0) {
    return false;
  }
  for (;;) {
    uint32_t length = 0;
    uint32_t type = 0;
    if (!ReadChunkHeader(&length, &type)) {
      return false;
    }
    // The data and the CRC must be there: a chunk is never read in part.
    if (length > kMaxChunkLength || inflater_->Held() < uint64_t{length} + 4) {
      return false;
    }
    switch (type) {
      case kIhdr:
        if (!ReadHeader(length)) {
          return false;
        }
        break;
      case kPlte:
        if (!ReadPalette(length)) {
          return false;
        }
        if (image_->paletteCount == 1) {
          // One colour: the image is that colour, whatever its data says.
          std::fill_n(image_->pixels.get(), uint64_t{image_->width} * image_->height, image_->palette[0]);
          return true;
        }
        break;
      case kIdat:
        if (!ReadImageData(length)) {
          return false;
        }
        break;
      case kIend:
        CheckChunk(length);  // nothing follows that the check could protect
        // The image is whole only when every row arrived and the compressed
        // stream ended with its checksum compared; an end before any header
        // has no image.
        return image_ != nullptr && row_ == image_->height && inflater_->Ended();
      default:
        if (!CheckChunk(length) || !inflater_->Output().Skip(static_cast<int>(length))) {
          return false;
        }
        break;
    }
  }
}

bool PngFile::ReadChunkHeader(uint32_t* length, uint32_t* type) {
  uint8_t bytes[4];
  if (!ReadExactly(*inflater_, bytes, 4)) {
    return false;
  }
  *length = ReadBe32(bytes);
  inflater_->SetCrc(0);
  bool ended = false;
  if (!inflater_->PassThrough(4, &ended) || !ReadExactly(inflater_->Output(), bytes, 4)) {
    return false;
  }
  *type = ReadBe32(bytes);
  return true;
}

bool PngFile::CheckChunk(uint32_t length) {
  bool ended = false;
  uint8_t stored[4];
  return (length == 0 || inflater_->PassThrough(length, &ended)) && inflater_->Output().Held() == length &&
         ReadExactly(*inflater_, stored, 4) && ReadBe32(stored) == inflater_->Crc();
}

bool PngFile::ReadHeader(uint32_t length) {
  // A second header would bring new sizes under the old buffers.
  if (image_ != nullptr || length != kHeaderLength || !CheckChunk(length)) {
    return false;
  }
  uint8_t h[kHeaderLength];
  if (!ReadExactly(inflater_->Output(), h, kHeaderLength)) {
    return false;
  }
  const uint32_t width = ReadBe32(h);
  const uint32_t height = ReadBe32(h + 4);
  bitDepth_ = h[8];
  colourType_ = h[9];
  const uint8_t interlace = h[12];
  if (width > kMaxChunkLength || height > kMaxChunkLength || interlace != 0 ||
      !SupportedDepth(colourType_, bitDepth_)) {
    return false;
  }
  bitsPerPixel_ = bitDepth_ * Channels(colourType_);
  bytesPerPixel_ = std::max(1u, bitsPerPixel_ / 8);
  rowBytes_ = (uint64_t{width} * bitsPerPixel_ + 7) / 8;
  // Too many pixels are refused by the allocation below as well; checked
  // first so that the size of the rows stays small.
  if (uint64_t{width} * height > Image::kMaxPixels || !RestCouldFill(height * (rowBytes_ + 1))) {
    return false;
  }
  auto image = std::make_unique<Image>();
  if (!image->Allocate(width, height, 1)) {
    return false;  // empty, or the planes cannot be allocated
  }
  const bool withAlpha = colourType_ == kGreyAlpha || colourType_ == kRgbAlpha;
  if ((withAlpha && !image->AllocateAlpha()) ||
      ((colourType_ == kGrey || colourType_ == kGreyAlpha) && !image->MakeGreyPalette(1u << bitDepth_))) {
    return false;
  }
  rows_ = MakeImageBuffer<uint8_t>(2 * (rowBytes_ + 1));
  if (rows_ == nullptr) {
    return false;
  }
  image_ = std::move(image);
  BuildIndexColours();
  return true;
}

bool PngFile::RestCouldFill(uint64_t rowsSize) {
  const uint64_t held = inflater_->Held();
  if (held >= rowsSize / kMostInflatedPerByte) {
    return true;
  }
  // Few bytes are left: a palette chunk among them could still colour the
  // whole image without its data.
  std::vector<uint8_t> rest(held);
  int length = static_cast<int>(held);
  if (!inflater_->Read(rest.data(), &length, true)) {
    return false;
  }
  const uint8_t name[4] = {'P', 'L', 'T', 'E'};
  const auto end = rest.begin() + length;
  return std::search(rest.begin(), end, name, name + 4) != end;
}

bool PngFile::ReadPalette(uint32_t length) {
  if (image_ == nullptr || !CheckChunk(length)) {
    return false;
  }
  const uint32_t entries = length / 3;
  if (!image_->AllocatePalette(entries)) {
    return false;
  }
  Astream& data = inflater_->Output();
  for (uint32_t i = 0; i < entries; ++i) {
    uint8_t rgb[3];
    if (!ReadExactly(data, rgb, 3)) {
      return false;
    }
    image_->palette[i] = Rgb888ToRgb565((uint32_t{rgb[0]} << 16) | (uint32_t{rgb[1]} << 8) | rgb[2]);
  }
  BuildIndexColours();
  return data.Skip(static_cast<int>(length % 3));
}

void PngFile::BuildIndexColours() {
  for (uint32_t v = 0; v < 256; ++v) {
    indexColour_[v] = v < image_->paletteCount ? image_->palette[v] : Rgb888ToRgb565(v);
  }
}

bool PngFile::ReadImageData(uint32_t length) {
  if (image_ == nullptr) {
    return false;  // no sizes, no rows: nothing the data could fill
  }
  uint32_t crc = inflater_->Crc();
  if (!inflater_->Crc32(length, &crc)) {
    return false;
  }
  uint32_t limit = length;
  if (!dataEnded_) {
    if (!dataStarted_) {
      inflater_->Restart();
      dataStarted_ = true;
    }
    while (limit > 0) {
      uint32_t produced = 0;
      bool ended = false;
      if (!inflater_->Inflate(&produced, &ended, &limit) || !ProduceRows()) {
        return false;
      }
      if (ended) {
        dataEnded_ = true;
        break;
      }
    }
  }
  // Data after the end of the compressed stream is covered by the CRC and
  // otherwise ignored.
  uint8_t stored[4];
  return inflater_->Skip(static_cast<int>(limit)) && ReadExactly(*inflater_, stored, 4) && ReadBe32(stored) == crc;
}

bool PngFile::ProduceRows() {
  Astream& data = inflater_->Output();
  const uint64_t rowTotal = rowBytes_ + 1;  // the filter byte first
  while (data.Held() > 0) {
    if (row_ >= image_->height) {
      // Data beyond the last row is ignored.
      return data.Skip(static_cast<int>(std::min<uint64_t>(data.Held(), INT_MAX)));
    }
    uint8_t* current = rows_.get() + ((row_ & 1) != 0 ? rowTotal : 0);
    int length = static_cast<int>(std::min<uint64_t>({rowTotal - rowFill_, data.Held(), INT_MAX}));
    if (!data.Read(current + rowFill_, &length, false)) {
      return false;
    }
    rowFill_ += static_cast<uint64_t>(length);
    if (rowFill_ == rowTotal) {
      if (current[0] > png_rows::kPaeth) {
        return false;
      }
      UnfilterRow();
      ConvertRow();
      rowFill_ = 0;
      ++row_;
    }
  }
  return true;
}

void PngFile::UnfilterRow() {
  const uint64_t rowTotal = rowBytes_ + 1;
  uint8_t* row = rows_.get() + ((row_ & 1) != 0 ? rowTotal : 0);
  // The first row's previous row is the other buffer, still all zero.
  const uint8_t* up = rows_.get() + ((row_ & 1) != 0 ? 0 : rowTotal) + 1;
  png_rows::UnfilterRow(row[0], row + 1, up, rowBytes_, bytesPerPixel_);
}

void PngFile::ConvertRow() {
  const uint32_t width = image_->width;
  const uint64_t offset = uint64_t{row_} * width;
  uint16_t* out = image_->pixels.get() + offset;
  uint8_t* alpha = image_->alpha != nullptr ? image_->alpha.get() + offset : nullptr;
  const uint8_t* s = rows_.get() + ((row_ & 1) != 0 ? rowBytes_ + 1 : 0) + 1;
  switch (colourType_) {
    case kRgb:
      for (uint32_t x = 0; x < width; ++x, s += 3) {
        out[x] = Rgb888ToRgb565((uint32_t{s[0]} << 16) | (uint32_t{s[1]} << 8) | s[2]);
      }
      return;
    case kRgbAlpha:
      for (uint32_t x = 0; x < width; ++x, s += 4) {
        out[x] = Rgb888ToRgb565((uint32_t{s[0]} << 16) | (uint32_t{s[1]} << 8) | s[2]);
        alpha[x] = AlphaWeight(s[3]);
      }
      return;
    case kGreyAlpha:
      for (uint32_t x = 0; x < width; ++x, s += 2) {
        out[x] = indexColour_[s[0]];
        alpha[x] = AlphaWeight(s[1]);
      }
      return;
    default:
      break;
  }
  if (bitDepth_ == 8) {
    for (uint32_t x = 0; x < width; ++x) {
      out[x] = indexColour_[s[x]];
    }
    return;
  }
  // 1, 2 or 4 bits: the first pixel in the high bits of each byte; the bits
  // left over at the end of the row are dropped.
  const uint32_t perByte = 8 / bitDepth_;
  const uint32_t mask = (1u << bitDepth_) - 1;
  for (uint32_t x = 0; x < width; ++x) {
    const uint32_t shift = 8 - bitDepth_ * (x % perByte + 1);
    out[x] = indexColour_[(s[x / perByte] >> shift) & mask];
  }
}
