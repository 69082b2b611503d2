// libFuzzer entry for the route calculator (see RouteFuzzInput.h).
#include <cstddef>
#include <cstdint>

#include "ostrellib/routing/tests/RouteFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  route_fuzz::FuzzRouteInput(data, size);
  return 0;
}
