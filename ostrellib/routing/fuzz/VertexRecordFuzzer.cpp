// libFuzzer entry: routing data from the input, searched (see RoutingFuzzInput.h).
#include <cstddef>
#include <cstdint>

#include "ostrellib/routing/fuzz/RoutingFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  routing_fuzz::FuzzVertexRecords(data, size);
  return 0;
}
