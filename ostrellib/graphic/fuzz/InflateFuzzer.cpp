// libFuzzer entry for the inflate stream alone (zlib and gzip, fed at once or in pieces).
#include <cstddef>
#include <cstdint>

#include "ostrellib/graphic/fuzz/ImageFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ostrellib::graphic::FuzzInflateInput(data, size);
  return 0;
}
