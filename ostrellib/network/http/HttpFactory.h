// Makes requests of one concrete transport for the download manager.
#pragma once

#include <cstdint>
#include <memory>

#include "ostrellib/network/http/HttpRequest.h"

namespace ostrellib::network::http {

class HttpFactory {
public:
  HttpFactory() = default;
  virtual ~HttpFactory() = default;
  HttpFactory(const HttpFactory&) = delete;
  HttpFactory& operator=(const HttpFactory&) = delete;

  // A new request of the transport with the given task id.
  virtual std::unique_ptr<HttpRequest> CreateRequest(uint64_t taskId) = 0;
};

} // namespace ostrellib::network::http
