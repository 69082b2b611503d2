#include "ostrellib/graphic/fuzz/ImageFuzzInput.h"

#include <algorithm>
#include <climits>

#include "ostrellib/core/Astream.h"
#include "ostrellib/graphic/Image.h"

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

} // namespace

int FuzzApiInput(const uint8_t* data, size_t size) {
  // A header may claim up to 2^26 pixels, whose zeroed planes the address
  // sanitizer's allocator fills byte by byte: such inputs would take most of
  // the fuzzing time and reach no code that smaller pictures do not. The
  // unit tests cover the largest pictures.
  if (size >= 9) {
    const uint64_t width = data[4] | (data[5] << 8u);
    const uint64_t height = data[6] | (data[7] << 8u);
    const uint64_t claimed = width * height * data[8];
    if (claimed > (uint64_t{1} << 16)) {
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

} // namespace ostrellib::graphic
