#include "ostrellib/graphic/fuzz/ImageFuzzInput.h"

#include <algorithm>
#include <climits>

#include "ostrellib/core/Astream.h"
#include "ostrellib/graphic/AgzipI.h"
#include "ostrellib/graphic/GifFile.h"
#include "ostrellib/graphic/Image.h"
#include "ostrellib/graphic/PngFile.h"

namespace ostrellib::graphic {

namespace {

// Reads every pixel of every plane and steps the animation, so that a plane
// or duration that is shorter than the record says shows up.
void WorkImage(Image& image) {
  const uint64_t planeSize = uint64_t{image.width} * image.height * image.frameCount;
  uint32_t sum = 0;
  for (uint64_t i = 0; i < planeSize; ++i) {
    sum += image.pixels[i] + (image.alpha != nullptr ? image.alpha[i] : 0);
  }
  for (uint32_t t = 1; t < 5; ++t) {
    image.Animate(t * 0x10000u + sum % 7);
  }
  image.SetFrame(image.frameCount - 1);
  image.Compact();
}

template <typename LoadMemory, typename LoadStream>
int FuzzBoth(const uint8_t* data, size_t size, LoadMemory loadMemory, LoadStream loadStream) {
  const auto length = static_cast<uint32_t>(std::min<size_t>(size, UINT32_MAX));
  int decoded = 0;
  Image image;
  if (loadMemory(image, data, length)) {
    WorkImage(image);
    ++decoded;
  }
  Astream stream;
  if (length > 0 && length <= INT_MAX) {
    stream.Write(data, static_cast<int>(length));
  }
  if (loadStream(image, &stream)) {
    WorkImage(image);
    ++decoded;
  }
  return decoded;
}

// Pictures whose header claims more pixels than this are passed over: the
// address sanitizer's allocator fills zeroed planes byte by byte, and such
// inputs would take most of the fuzzing time and reach no code that smaller
// pictures do not (the unit tests cover the largest pictures).
constexpr uint64_t kMostFuzzedPixels = uint64_t{1} << 16;

// The most output one inflate input may produce before the run stops.
constexpr uint64_t kMostInflatedBytes = uint64_t{16} << 20;

} // namespace

int FuzzApiInput(const uint8_t* data, size_t size) {
  if (size >= 9) {
    const uint64_t width = data[4] | (data[5] << 8u);
    const uint64_t height = data[6] | (data[7] << 8u);
    const uint64_t claimed = width * height * data[8];
    if (claimed > kMostFuzzedPixels) {
      return 0;
    }
  }
  return FuzzBoth(
      data, size, [](Image& image, const uint8_t* d, uint32_t n) { return image.LoadApiFromMemory(d, n); },
      [](Image& image, Astream* stream) { return image.LoadApiFromStream(stream); });
}

int FuzzBmpInput(const uint8_t* data, size_t size) {
  return FuzzBoth(
      data, size, [](Image& image, const uint8_t* d, uint32_t n) { return image.LoadBmpFromMemory(d, n); },
      [](Image& image, Astream* stream) { return image.LoadBmpFromStream(stream); });
}

int FuzzPngInput(const uint8_t* data, size_t size) {
  // The image header's sizes sit at bytes 16 to 23 of a well-formed file.
  if (size >= 24) {
    const uint64_t width = (uint32_t{data[16]} << 24) | (uint32_t{data[17]} << 16) | (data[18] << 8u) | data[19];
    const uint64_t height = (uint32_t{data[20]} << 24) | (uint32_t{data[21]} << 16) | (data[22] << 8u) | data[23];
    if (width * height > kMostFuzzedPixels) {
      return 0;
    }
  }
  PngFile png;
  if (!png.LoadFromMemory(data, size)) {
    return 0;
  }
  WorkImage(*png.GetImage());
  return 1;
}

int FuzzGifInput(const uint8_t* data, size_t size) {
  if (size >= 10) {
    const uint64_t width = data[6] | (data[7] << 8u);
    const uint64_t height = data[8] | (data[9] << 8u);
    if (width * height > kMostFuzzedPixels) {
      return 0;
    }
  }
  GifFile gif;
  if (!gif.LoadFromMemory(data, size)) {
    return 0;
  }
  WorkImage(*gif.GetImage());
  return 1;
}

int FuzzInflateInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > INT_MAX) {
    return 0;
  }
  const uint8_t mode = data[0];
  const uint8_t* stream = data + 1;
  const auto length = static_cast<uint32_t>(size - 1);
  AgzipI z;
  z.SetHeaderMode((mode & 1) != 0 ? AgzipI::kGzip : AgzipI::kZlib);
  const uint32_t piece = (mode & 2) != 0 ? (mode >> 2) + 1u : length;
  uint64_t total = 0;
  bool ended = false;
  for (uint32_t at = 0; at < length && !ended; at += piece) {
    const uint32_t n = std::min(piece, length - at);
    z.Write(stream + at, static_cast<int>(n));
    uint32_t limit = n;
    uint32_t* limitOrNone = (mode & 2) != 0 ? &limit : nullptr;
    while (!ended && limit > 0 && total < kMostInflatedBytes) {
      uint32_t produced = 0;
      if (!z.Inflate(&produced, &ended, limitOrNone)) {
        return 0;
      }
      total += produced;
      z.Output().Skip(static_cast<int>(z.Output().Held()));
      if (limitOrNone == nullptr && (ended || z.Held() == 0)) {
        break;
      }
    }
  }
  return ended && z.Ended() ? 1 : 0;
}

} // namespace ostrellib::graphic
