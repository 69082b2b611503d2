/*
 * Builds the transport's limits by laying the accepted [Http] values over the struct's defaults,
 * which stand unchanged when there is no settings object.
 */
#include "tools/lumavika_wizard/transport/HttpTransportSettings.h"

#include "ostrellib/core/ConfigFile.h"

namespace lumavika::transport {

HttpTransportSettings HttpTransportSettings::FromConfigIni() {
  HttpTransportSettings settings;
  Aini* ini = GetConfigIni();
  if (!ini) {
    return settings;
  }
  const int connectS = ini->GetInt("Http", "ConnectTimeout", 30);
  const int limit = ini->GetInt("Http", "LowSpeedLimit", settings.lowSpeedLimit);
  const int time = ini->GetInt("Http", "LowSpeedTime", 60);
  const int redirects = ini->GetInt("Http", "MaxRedirects", settings.maxRedirects);
  // Nonsense values fall back to the defaults rather than disabling the limits.
  if (connectS > 0 && connectS <= 3600) {
    // Seconds become milliseconds: 5 gives 5000, while 0 or 7200 keeps 30000. The 3600 cap also
    // keeps the product within int32_t.
    settings.connectTimeoutMs = connectS * 1000;
  }
  if (limit > 0) {
    settings.lowSpeedLimit = limit;
  }
  if (time > 0) {
    settings.lowSpeedTimeS = time;
  }
  // A negative count keeps the default, because libcurl reads -1 as unlimited.
  if (redirects >= 0) {
    settings.maxRedirects = redirects;  // 0: no redirection is followed
  }
  return settings;
}

} // namespace lumavika::transport
