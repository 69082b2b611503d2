// The transport's limits, from section [Http] of the settings file:
//   ConnectTimeout = 30   ; seconds to wait for the connection
//   LowSpeedLimit  = 1024 ; bytes per second below which a transfer is too slow
//   LowSpeedTime   = 60   ; seconds a transfer may stay too slow before it fails
//   MaxRedirects   = 10   ; redirections followed before a transfer fails
#pragma once

#include <cstdint>

namespace lumavika::transport {

struct HttpTransportSettings {
  int32_t connectTimeoutMs = 30000;
  // A server that drips its answer must not hold the one-at-a-time queue:
  // 1 KiB/s is far below any usable link.
  int32_t lowSpeedLimit = 1024;
  int32_t lowSpeedTimeS = 60;
  // A server that redirects in a circle must not either.
  int32_t maxRedirects = 10;

  // Reads the values (writing the defaults of missing keys back in memory).
  static HttpTransportSettings FromConfigIni();
};

} // namespace lumavika::transport
