// libFuzzer entry for the category database reader.
#include <cstddef>
#include <cstdint>

#include "ostrellib/favorites/fuzz/FavCatFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ostrellib::favorites::FuzzCategoryInput(data, size);
  return 0;
}
