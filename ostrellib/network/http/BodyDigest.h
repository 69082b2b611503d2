// The MD5 digest of a response body, computed by a transport from the bytes
// as it wrote them to the request's target file, so that a requester can
// check a download without reading the file again.
#pragma once

#include <cstdint>

namespace ostrellib::network::http {

struct BodyDigest {
  // The 16 digest bytes (RFC 1321 order).
  uint8_t md5[16] = {};
  // The number of bytes that went into the digest (and into the file).
  uint64_t bytes = 0;
};

} // namespace ostrellib::network::http
