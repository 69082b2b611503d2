// The end statuses of an HTTP request besides the server's response codes.
#pragma once

#include <cstdint>

namespace ostrellib::network::http {

// The server's "not found" answer, also given when a page of status 200
// says "404 Not Found" at its start.
constexpr int32_t kHttpStatusNotFound = 404;
// The request was cancelled, removed from the queue before it started, or
// dropped with its manager.
constexpr int32_t kHttpStatusCancelled = 450;
// The target file could not be written or the transport could not be set
// up. 451 + n: the transfer failed with the transport's result code n.
constexpr int32_t kHttpStatusFailed = 451;

} // namespace ostrellib::network::http
