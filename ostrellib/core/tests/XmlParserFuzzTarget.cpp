// libFuzzer target: the XML parser base fed split and truncated documents.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ostrellib/core/tests/XmlFuzzHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string violation = ostrellib::core::testing::RunXmlFuzzInput(data, size);
  if (!violation.empty()) {
    std::fprintf(stderr, "XML parser base: %s\n", violation.c_str());
    std::abort();
  }
  return 0;
}
