/*
 * Creates libcurl requests that all get the settings fixed at the factory's construction. Both
 * constructors pass through the one taking settings, so libcurl's set-up is attempted before any
 * CreateRequest.
 */
#include "tools/lumavika_wizard/transport/HttpFactoryWizard.h"

#include "tools/lumavika_wizard/transport/CurlGlobal.h"
#include "tools/lumavika_wizard/transport/HttpRequestWizard.h"

HttpFactoryWizard::HttpFactoryWizard() : HttpFactoryWizard(lumavika::transport::HttpTransportSettings::FromConfigIni()) {}

HttpFactoryWizard::HttpFactoryWizard(const lumavika::transport::HttpTransportSettings& settings)
    : settings_(settings) {
  lumavika::transport::InitCurlGlobal();
}

std::unique_ptr<ostrellib::network::http::HttpRequest> HttpFactoryWizard::CreateRequest(uint64_t taskId) {
  return std::make_unique<HttpRequestWizard>(taskId, settings_);
}
