// libFuzzer entry for the container and archive readers.
#include <cstddef>
#include <cstdint>

#include "ostrellib/files/fuzz/ArchiveFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ostrellib::files::FuzzArchiveInput(data, size);
  return 0;
}
