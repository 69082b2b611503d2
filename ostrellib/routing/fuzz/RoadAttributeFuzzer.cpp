// libFuzzer entry: road attributes and two "BORD" sections from the input
// around a fixed pair of roads (see RoutingFuzzInput.h).
#include <cstddef>
#include <cstdint>

#include "ostrellib/routing/fuzz/RoutingFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  routing_fuzz::FuzzRoadAttributes(data, size);
  return 0;
}
