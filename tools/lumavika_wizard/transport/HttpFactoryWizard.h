// The download manager's factory of libcurl requests.
#pragma once

#include <cstdint>
#include <memory>

#include "ostrellib/network/http/HttpFactory.h"
#include "tools/lumavika_wizard/transport/HttpTransportSettings.h"

class HttpFactoryWizard : public ostrellib::network::http::HttpFactory {
public:
  // Initialises libcurl (once per process) and reads the transport's settings.
  HttpFactoryWizard();
  // With explicit limits (tests, tools).
  explicit HttpFactoryWizard(const lumavika::transport::HttpTransportSettings& settings);

  std::unique_ptr<ostrellib::network::http::HttpRequest> CreateRequest(uint64_t taskId) override;

private:
  lumavika::transport::HttpTransportSettings settings_;
};
