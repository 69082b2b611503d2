// A scriptable HTTP server on 127.0.0.1 and a free port, inside the test
// process (over cpp-httplib). The test says what each path answers: a
// status, a body, a redirect, a pause before the answer or between the
// body's pieces, a body cut short; answers can be queued for the next
// requests only. Every other path is a 404 with an empty body. Only GET is
// served; the query never picks the answer but is kept in the request log.
//
//   lmv::testing::LoopbackServer server;
//   server.Serve("/packages/", {.body = description, .contentType = "text/xml"});
//   server.Queue("/files/a.bin", {.status = 503});       // the next request only
//   server.Serve("/files/b.bin", {.body = bytes, .sendOnly = bytes.size() / 2});
//   request->SetUrl(server.Url("/packages/").c_str());
//   ...
//   EXPECT_EQ(server.Targets(), (std::vector<std::string>{"/packages/?lang=en"}));
//
// Threads: the server listens on a thread of its own and answers on the
// workers of cpp-httplib's pool, so answers may overlap. Every method may be
// called from any thread. The script and the log share one lock, which is
// never held while an answer waits or is sent; a responder runs without it.
// The destructor stops the server: held answers go, paced and held-open
// bodies end, and it returns once every worker is done.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace lmv::testing {

// What the server sends for one request. Fields in the order a designated
// initializer names them.
struct HttpAnswer {
  static constexpr uint64_t kWhole = std::numeric_limits<uint64_t>::max();

  int status = 200;
  std::string body{};
  std::string contentType = "application/octet-stream";
  // The Location header of a redirect (a 3xx status); none when empty.
  std::string location{};
  // When not 0, the body is this many bytes of "abc...z" over and over, made
  // as it is sent (for bodies too big to hold); `body` is then ignored.
  uint64_t patternSize = 0;
  // Before anything is sent: a pause, then, when held, a wait for Release().
  std::chrono::milliseconds delay{0};
  bool held = false;
  // The body in pieces of at most pieceSize bytes (0: as the connection
  // takes it), with a pause of pieceDelay between two pieces.
  size_t pieceSize = 0;
  std::chrono::milliseconds pieceDelay{0};
  // A body cut short: the whole length is announced, only the first
  // sendOnly bytes are sent, and then the connection is dropped - or, with
  // holdOpen, kept open without another byte until the client goes away or
  // the server stops.
  uint64_t sendOnly = kWhole;
  bool holdOpen = false;
};

// One request as the server saw it, in the order they arrived.
struct ServedRequest {
  std::string target;  // path and query, as sent
  std::string path;
  int status = 0;      // of the answer it got
  bool cut = false;    // its body was cut short
};

class LoopbackServer {
public:
  // Makes an answer from the request's target (path and query); called on a
  // worker thread, without the server's lock.
  using Responder = std::function<HttpAnswer(const std::string& target)>;

  // Listens on 127.0.0.1 and a free port before it returns; IsRunning() is
  // false when no port could be bound.
  LoopbackServer();
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  bool IsRunning() const;
  int Port() const;
  // "http://127.0.0.1:<port>" followed by `pathAndQuery`.
  std::string Url(const std::string& pathAndQuery) const;
  // A port on 127.0.0.1 that nothing listens on (one just bound and let go).
  static int UnusedPort();

  // The answer of `path` (matched whole; the query plays no part) from now
  // on, replacing an earlier one.
  void Serve(const std::string& path, HttpAnswer answer);
  // (A name of its own: a braced answer must never be read as a responder.)
  void ServeFrom(const std::string& path, Responder responder);
  // An answer for one request of `path` only; queued answers go first, in
  // the order queued, before the path's served answer.
  void Queue(const std::string& path, HttpAnswer answer);
  // Lets every held answer go, now and from then on.
  void Release();

  std::vector<ServedRequest> Requests() const;
  // The target of every request, in the order they arrived.
  std::vector<std::string> Targets() const;
  int RequestCount(const std::string& path) const;
  // Waits until `count` requests have arrived (they are logged on arrival,
  // before any pause or hold); false when they did not within `limit`.
  bool WaitForRequests(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(5)) const;

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

} // namespace lmv::testing
