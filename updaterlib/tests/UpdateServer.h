// A scripted update server on 127.0.0.1 and a free port, inside the test
// process. Its answers, by path:
//   /packages/   200 with the description given to SetDescription
//   /missing     404
//   /error       200 with a description that holds an error element
//   /notxml      200 with a body that is no XML
//   /gated/      200 with the description, sent once Release() is called
// It keeps the request target (path and query) of every request.
#pragma once

#include <memory>
#include <string>
#include <vector>

class UpdateServer {
public:
  UpdateServer();
  ~UpdateServer();
  UpdateServer(const UpdateServer&) = delete;
  UpdateServer& operator=(const UpdateServer&) = delete;

  std::string Url(const std::string& path) const;
  void SetDescription(const std::string& body);
  // Lets the waiting /gated/ answers go.
  void Release();
  // Waits (up to 5 s) until `count` requests have arrived.
  bool WaitForRequests(size_t count);
  std::vector<std::string> Targets() const;

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
