/*
 * Answers GET requests on the loopback interface from a table of routes that the test fills while
 * a background thread listens. A request picks its answer, is recorded, waits out any delay or
 * hold, and is then sent either whole or through a provider that can pace the body or cut it
 * short. One mutex guards the routes, the record and the release flag, and one condition variable
 * wakes both the held handlers and a test that waits for requests.
 */
#include "tests/support/LoopbackServer.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace lmv::testing {

namespace {

constexpr const char* kHost = "127.0.0.1";

using SharedAnswer = std::shared_ptr<const HttpAnswer>;

// 1 MiB of "abc...z" over and over: any stretch of a pattern body is a slice of it.
const std::string& PatternBlock() {
  // Built once, on first use; initialising a local static is thread-safe, so concurrent handlers
  // can share it.
  static const std::string block = [] {
    std::string text(size_t{1} << 20, '\0');
    for (size_t i = 0; i < text.size(); ++i) {
      text[i] = static_cast<char>('a' + i % 26);
    }
    return text;
  }();
  return block;
}

// A non-zero pattern size takes precedence over the body text.
uint64_t BodySize(const HttpAnswer& answer) {
  return answer.patternSize != 0 ? answer.patternSize : answer.body.size();
}

bool IsCut(const HttpAnswer& answer) { return answer.sendOnly < BodySize(answer); }

// Writes up to `count` body bytes from `offset`; false when the connection is gone.
bool WriteBody(const HttpAnswer& answer, uint64_t offset, size_t count, httplib::DataSink& sink) {
  if (answer.patternSize == 0) {
    return sink.write(answer.body.data() + offset, count);
  }
  const std::string& block = PatternBlock();
  // The alphabet repeats every 26 bytes, so offset 30 starts at index 4, an "e", just as byte 30
  // of the whole body would. Less than `count` may be written at the end of the block; the next
  // call carries on from its own offset.
  const size_t start = static_cast<size_t>(offset % 26);
  return sink.write(block.data() + start, std::min(count, block.size() - start));
}

} // namespace

// Answers are shared and const, so a handler can go on sending one after its route has been
// replaced or its queue entry removed.
struct LoopbackServer::Impl {
  struct Route {
    SharedAnswer answer;
    Responder responder;
    std::deque<SharedAnswer> queued;
  };

  httplib::Server server;
  std::thread thread;
  int port = -1;

  mutable std::mutex lock;
  // Signalled on every request, on Release() and on stopping.
  mutable std::condition_variable changed;
  std::map<std::string, Route> routes;
  std::vector<ServedRequest> requests;
  bool released = false;
  // Atomic because the content provider also reads it without the lock.
  std::atomic<bool> stopping{false};

  void Answer(const httplib::Request& request, httplib::Response& response);
  SharedAnswer Choose(const httplib::Request& request);
  // Waits `pause` or until the server stops; false when it stops.
  bool Pause(std::chrono::milliseconds pause);
  void WaitForRelease();
  void Send(const SharedAnswer& answer, httplib::Response& response);
};

// Queued answers go first, each used once, then the fixed answer, then the responder, and a path
// with none of these gets a 404.
SharedAnswer LoopbackServer::Impl::Choose(const httplib::Request& request) {
  Responder responder;
  {
    std::lock_guard<std::mutex> hold(lock);
    auto found = routes.find(request.path);
    if (found != routes.end()) {
      Route& route = found->second;
      if (!route.queued.empty()) {
        SharedAnswer answer = route.queued.front();
        route.queued.pop_front();
        return answer;
      }
      if (route.answer) {
        return route.answer;
      }
      responder = route.responder;
    }
  }
  // Called with the lock released, so a responder can itself use the server's methods, such as
  // Queue, without deadlock.
  if (responder) {
    return std::make_shared<const HttpAnswer>(responder(request.target));
  }
  return std::make_shared<const HttpAnswer>(HttpAnswer{.status = 404, .contentType = "text/plain"});
}

bool LoopbackServer::Impl::Pause(std::chrono::milliseconds pause) {
  std::unique_lock<std::mutex> hold(lock);
  // Other requests signal the same condition variable; the predicate keeps those wake-ups from
  // ending the pause early.
  changed.wait_for(hold, pause, [this] { return stopping.load(); });
  return !stopping;
}

void LoopbackServer::Impl::WaitForRelease() {
  std::unique_lock<std::mutex> hold(lock);
  // Nothing resets `released`, so after one Release later held answers pass straight through.
  changed.wait(hold, [this] { return released || stopping; });
}

void LoopbackServer::Impl::Answer(const httplib::Request& request, httplib::Response& response) {
  const SharedAnswer answer = Choose(request);
  {
    // Recorded before the delay and the hold, so a test can wait for a request to arrive while its
    // answer is still held back.
    std::lock_guard<std::mutex> hold(lock);
    requests.push_back({request.target, request.path, answer->status, IsCut(*answer)});
  }
  changed.notify_all();
  if (answer->delay.count() > 0) {
    Pause(answer->delay);
  }
  if (answer->held) {
    WaitForRelease();
  }
  Send(answer, response);
}

void LoopbackServer::Impl::Send(const SharedAnswer& answer, httplib::Response& response) {
  response.status = answer->status;
  if (!answer->location.empty()) {
    response.set_header("Location", answer->location);
  }
  const bool paced = answer->pieceSize != 0 || answer->pieceDelay.count() > 0;
  if (answer->patternSize == 0 && !paced && !IsCut(*answer)) {
    response.set_content(answer->body, answer->contentType);
    return;
  }
  const uint64_t size = BodySize(*answer);
  const uint64_t sent = std::min(size, answer->sendOnly);
  // The full size is declared even when less will be sent, so the client can tell that a cut body
  // is incomplete. The provider runs after this method has returned, hence its own copy of the
  // shared pointer.
  response.set_content_provider(
      size, answer->contentType.c_str(), [this, answer, sent](size_t offset, size_t length, httplib::DataSink& sink) {
        if (offset >= sent) {
          // Only a body cut short gets here: the rest never comes.
          while (answer->holdOpen && !stopping && sink.is_writable()) {
            Pause(std::chrono::milliseconds(10));
          }
          return false;  // drops the connection
        }
        // The first piece goes out at once; the delay falls between pieces.
        if (offset > 0 && answer->pieceDelay.count() > 0 && !Pause(answer->pieceDelay)) {
          return false;
        }
        // With a size of 100, sendOnly 40 and pieceSize 16, the calls write 16, 16 and 8 bytes,
        // and the call at offset 40 ends the connection.
        size_t count = static_cast<size_t>(std::min<uint64_t>(length, sent - offset));
        if (answer->pieceSize != 0) {
          count = std::min(count, answer->pieceSize);
        }
        return WriteBody(*answer, offset, count, sink);
      });
}

LoopbackServer::LoopbackServer() : impl_(std::make_unique<Impl>()) {
  // The handler and the thread hold the Impl pointer, which stays valid until the destructor has
  // joined the thread.
  Impl* impl = impl_.get();
  impl->server.Get(".*", [impl](const httplib::Request& request, httplib::Response& response) {
    impl->Answer(request, response);
  });
  // Binding before the thread starts makes the port known here. If it fails, no thread is started
  // and IsRunning stays false.
  impl->port = impl->server.bind_to_any_port(kHost);
  if (impl->port <= 0) {
    return;
  }
  impl->thread = std::thread([impl] { impl->server.listen_after_bind(); });
  // Waits for the listener for about a second at most, 500 rounds of 2 ms.
  for (int i = 0; i < 500 && !impl->server.is_running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

LoopbackServer::~LoopbackServer() {
  {
    std::lock_guard<std::mutex> hold(impl_->lock);
    // Set and signalled before the server stops, since a handler still waiting for Release would
    // otherwise keep the join below from finishing.
    impl_->stopping = true;
  }
  impl_->changed.notify_all();
  impl_->server.stop();
  if (impl_->thread.joinable()) {
    impl_->thread.join();
  }
}

bool LoopbackServer::IsRunning() const { return impl_->server.is_running(); }

int LoopbackServer::Port() const { return impl_->port; }

std::string LoopbackServer::Url(const std::string& pathAndQuery) const {
  return "http://" + std::string(kHost) + ":" + std::to_string(impl_->port) + pathAndQuery;
}

int LoopbackServer::UnusedPort() {
  // A port just bound and closed again: nothing listens there now.
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  if (probe < 0) {
    return -1;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // Port 0 lets the system choose a free port, which getsockname then reads back. If either call
  // fails, the result stays -1.
  address.sin_port = 0;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = -1;
  if (::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(probe);
  return port;
}

void LoopbackServer::Serve(const std::string& path, HttpAnswer answer) {
  std::lock_guard<std::mutex> hold(impl_->lock);
  // Queued answers of the path are kept and still go out before the new one.
  Impl::Route& route = impl_->routes[path];
  route.answer = std::make_shared<const HttpAnswer>(std::move(answer));
  route.responder = nullptr;
}

void LoopbackServer::ServeFrom(const std::string& path, Responder responder) {
  std::lock_guard<std::mutex> hold(impl_->lock);
  Impl::Route& route = impl_->routes[path];
  // Cleared because Choose prefers a fixed answer and would never reach the responder.
  route.answer = nullptr;
  route.responder = std::move(responder);
}

void LoopbackServer::Queue(const std::string& path, HttpAnswer answer) {
  std::lock_guard<std::mutex> hold(impl_->lock);
  // Queueing creates the route if needed; with nothing else set on it, the path returns to 404
  // once the queue is empty.
  impl_->routes[path].queued.push_back(std::make_shared<const HttpAnswer>(std::move(answer)));
}

void LoopbackServer::Release() {
  {
    std::lock_guard<std::mutex> hold(impl_->lock);
    impl_->released = true;
  }
  impl_->changed.notify_all();
}

std::vector<ServedRequest> LoopbackServer::Requests() const {
  std::lock_guard<std::mutex> hold(impl_->lock);
  return impl_->requests;
}

std::vector<std::string> LoopbackServer::Targets() const {
  std::lock_guard<std::mutex> hold(impl_->lock);
  std::vector<std::string> targets;
  for (const ServedRequest& request : impl_->requests) {
    targets.push_back(request.target);
  }
  return targets;
}

int LoopbackServer::RequestCount(const std::string& path) const {
  std::lock_guard<std::mutex> hold(impl_->lock);
  // Compares the path without its query, so "/a?x=1" counts for "/a".
  return static_cast<int>(std::count_if(impl_->requests.begin(), impl_->requests.end(),
                                        [&](const ServedRequest& request) { return request.path == path; }));
}

bool LoopbackServer::WaitForRequests(size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock<std::mutex> hold(impl_->lock);
  // Requests that have already arrived count too, so this can return at once; false means the
  // limit passed with fewer than `count`.
  return impl_->changed.wait_for(hold, limit, [&] { return impl_->requests.size() >= count; });
}

} // namespace lmv::testing
