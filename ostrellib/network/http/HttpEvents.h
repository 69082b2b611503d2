// The two events of the download manager: the end of a request and the
// progress of its transfer. Listeners match them by task id.
#pragma once

#include <cstdint>

#include "ostrellib/core/Event.h"

namespace ostrellib::network::http {

class HttpEvent : public core::Event {
public:
  HttpEvent(uint64_t taskId, int32_t status) : taskId(taskId), status(status) {}

  uint64_t taskId;
  // The response code, or one of the statuses of HttpStatus.h.
  int32_t status;
};

class HttpProgressEvent : public core::Event {
public:
  HttpProgressEvent(uint64_t taskId, uint32_t bytesReceived) : taskId(taskId), bytesReceived(bytesReceived) {}

  uint64_t taskId;
  int32_t reserved = 0;
  // Bytes received so far (the low 32 bits of the count).
  uint32_t bytesReceived;
  // No total size is known.
  int32_t totalSize = -1;
};

} // namespace ostrellib::network::http
