// libFuzzer entry of the widget-record reader (see WidgetRecordFuzzInput.h).
#include <cstddef>
#include <cstdint>

#include "ostrellib/ui/fuzz/WidgetRecordFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ostrellib::ui::fuzz::FuzzWidgetRecords(data, size);
  return 0;
}
