// The two events of the download manager: the end of a request and the
// progress of its transfer. Listeners match them by task id.
#pragma once

#include <cstdint>
#include <optional>

#include "ostrellib/core/Event.h"
#include "ostrellib/network/http/BodyDigest.h"

namespace ostrellib::network::http {

class HttpEvent : public core::Event {
public:
  HttpEvent(uint64_t taskId, int32_t status, std::optional<BodyDigest> digest = std::nullopt)
      : taskId(taskId), status(status), digest(digest) {}

  uint64_t taskId;
  // The response code, or one of the statuses of HttpStatus.h.
  int32_t status;
  // The MD5 of the whole body as the transport wrote it to the target file,
  // when the transport computes one and the transfer ended complete;
  // otherwise empty.
  std::optional<BodyDigest> digest;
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
