// The transport's limits, from section [Http] of the settings file:
//   ConnectTimeout = 30   ; seconds to wait for the connection
//   LowSpeedLimit  = 1    ; bytes per second below which a transfer is too slow
//   LowSpeedTime   = 60   ; seconds a transfer may stay too slow before it fails
#pragma once

#include <cstdint>

namespace lumavika::transport {

struct HttpTransportSettings {
  int32_t connectTimeoutMs = 30000;
  int32_t lowSpeedLimit = 1;
  int32_t lowSpeedTimeS = 60;

  // Reads the values (writing the defaults of missing keys back in memory).
  static HttpTransportSettings FromConfigIni();
};

} // namespace lumavika::transport
