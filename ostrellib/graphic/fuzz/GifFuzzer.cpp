// libFuzzer entry for the GIF decoder (a whole file in memory).
#include <cstddef>
#include <cstdint>

#include "ostrellib/graphic/fuzz/ImageFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ostrellib::graphic::FuzzGifInput(data, size);
  return 0;
}
