// A scripted HTTP server on 127.0.0.1 and a free port, inside the test
// process. Its answers, by path:
//   /body       200 "hello, loopback"
//   /missing    404 with a plain-text body
//   /fake404    200 with an HTML page saying "404 Not Found"
//   /plain404   200 with text that mentions "404 Not Found" but is no markup
//   /empty      200 with an empty body
//   /drop       announces 100000 bytes, sends 1000 and drops the connection
//   /stall      announces 100000 bytes, sends 100 and then nothing
//   /slow       8 chunks of 1000 bytes, 100 ms apart
//   /echo       200 with the request's path and query as its body
//   /tofile     302 to a file:// address
//   /loop       302 to itself
//   /hops/<n>   302 to /hops/<n-1>; /hops/0 is 200 "arrived"
//   /drip       a chunked body of one byte every 500 ms (for 30 s at most)
//   /generated/<n>  200 with n bytes made on the fly
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class LoopbackServer {
public:
  LoopbackServer();
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  bool IsRunning() const;
  int Port() const;
  std::string Url(const std::string& path) const;
  // Stalled answers that have ended (their client went away or the server stopped).
  int StallsEnded() const;
  // A port on 127.0.0.1 that nothing listens on.
  static int UnusedPort();

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
