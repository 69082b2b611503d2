// A file descriptor waited on beside a thread's message queue: the poll(2)
// events asked for, and those that occurred in the last wait. The layout of
// the library's event-loop descriptor (handle, two 16-bit event fields).
#pragma once

#include <cstdint>

namespace platform {

struct WaitDescriptor {
  int handle = -1;
  uint16_t events = 0;
  uint16_t occurred = 0;
};

} // namespace platform
