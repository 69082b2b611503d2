// A request of the libcurl transport: its transfer runs on a library thread
// of its own (RequestThr), writes the body into the target file as it
// arrives, reports progress at most every 250 ms and its end exactly once.
// After the end report the request deletes itself, with its thread object.
#pragma once

#include <cstdint>
#include <memory>

#include "ostrellib/network/http/HttpRequest.h"
#include "tools/lumavika_wizard/transport/HttpTransportSettings.h"

class HttpRequestWizard : public ostrellib::network::http::HttpRequest {
public:
  class RequestThr;

  HttpRequestWizard(uint64_t taskId, const lumavika::transport::HttpTransportSettings& settings);
  // Sets the cancel flag and destroys the thread object.
  ~HttpRequestWizard() override;

  // Starts the request's thread; false when it could not be started.
  bool Start() override;
  // Sets the cancel flag: the transfer stops within a fraction of a second
  // and ends with status 450. True when the end had already been decided.
  bool Cancel() override;

private:
  std::unique_ptr<RequestThr> thread_;
};
