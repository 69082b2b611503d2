// libFuzzer entry for the image loaders' ".api" format, in memory and from a stream.
#include <cstddef>
#include <cstdint>

#include "ostrellib/graphic/fuzz/ImageFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ostrellib::graphic::FuzzApiInput(data, size);
  return 0;
}
