// libFuzzer entry for the map readers (see MapFuzzInput.h).
#include <cstddef>
#include <cstdint>

#include "ostrellib/address/fuzz/MapFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  map_fuzz::FuzzGrafInput(data, size);
  return 0;
}
