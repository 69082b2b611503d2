/*
 * Runs libcurl's global set-up inside a function-local static's initialiser, so concurrent first
 * callers wait for a single run, and a failure is logged once and never retried.
 */
#include "tools/lumavika_wizard/transport/CurlGlobal.h"

#include <curl/curl.h>

#include "ostrellib/debug/Log.h"

LMV_DEFINE_LOG_MODULE(g_logCurlGlobal, "HttpRequestWizard");

namespace lumavika::transport {

bool InitCurlGlobal() {
  static const bool initialised = [] {
    const CURLcode result = curl_global_init(CURL_GLOBAL_ALL);
    if (result != CURLE_OK) {
      LMV_LOG(g_logCurlGlobal, ostrellib::debug::kError, "libcurl initialisation failed with code %d.",
              static_cast<int>(result));
      return false;
    }
    return true;
  }();
  return initialised;
}

} // namespace lumavika::transport
