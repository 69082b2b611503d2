// libFuzzer target: update descriptions through the parser and the merge.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "updaterlib/tests/DescriptionFuzzHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string violation = updaterlib::testing::RunDescriptionFuzzInput(data, size);
  if (!violation.empty()) {
    std::fprintf(stderr, "Update description: %s\n", violation.c_str());
    std::abort();
  }
  return 0;
}
