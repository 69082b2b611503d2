// libFuzzer entry for the PNG decoder (a whole file in memory).
#include <cstddef>
#include <cstdint>

#include "ostrellib/graphic/fuzz/ImageFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ostrellib::graphic::FuzzPngInput(data, size);
  return 0;
}
