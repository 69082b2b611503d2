// libFuzzer entry for the image loaders' Windows bitmaps, in memory and from a stream.
#include <cstddef>
#include <cstdint>

#include "ostrellib/graphic/fuzz/ImageFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ostrellib::graphic::FuzzBmpInput(data, size);
  return 0;
}
