/*
 * Answers update requests over HTTP on a loopback port and records their targets, so a test can
 * wait for requests and compare them. The handlers run on the server's threads while the test
 * calls in from its own, so the description, the targets and the release flag share one mutex. One
 * condition variable serves both the test waiting for requests and the gated answers waiting for
 * their release.
 */
#include "updaterlib/tests/UpdateServer.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <httplib.h>

struct UpdateServer::Impl {
  httplib::Server server;
  std::thread thread;
  int port = -1;
  mutable std::mutex lock;
  std::condition_variable changed;
  std::string description;
  std::vector<std::string> targets;
  bool released = false;

  void Record(const httplib::Request& request) {
    std::lock_guard<std::mutex> hold(lock);
    targets.push_back(request.target);
    changed.notify_all();
  }
};

UpdateServer::UpdateServer() : impl_(std::make_unique<Impl>()) {
  // The handlers keep this raw pointer; it stays valid because the destructor joins the listening
  // thread before impl_ is freed.
  Impl* impl = impl_.get();
  impl->server.Get("/packages/", [impl](const httplib::Request& request, httplib::Response& response) {
    impl->Record(request);
    // Record has given the lock back by now. The mutex is not recursive, so calling Record under
    // this hold would deadlock.
    std::lock_guard<std::mutex> hold(impl->lock);
    response.set_content(impl->description, "text/xml");
  });
  impl->server.Get("/missing", [impl](const httplib::Request& request, httplib::Response& response) {
    impl->Record(request);
    response.status = 404;
    response.set_content("not here", "text/plain");
  });
  impl->server.Get("/error", [impl](const httplib::Request& request, httplib::Response& response) {
    impl->Record(request);
    response.set_content("<?xml version=\"1.0\"?>\n<updates><error code=\"503\" title=\"Closed\">Service closed"
                         "</error></updates>",
                         "text/xml");
  });
  impl->server.Get("/notxml", [impl](const httplib::Request& request, httplib::Response& response) {
    impl->Record(request);
    response.set_content("this is no description", "text/plain");
  });
  impl->server.Get("/gated/", [impl](const httplib::Request& request, httplib::Response& response) {
    impl->Record(request);
    std::unique_lock<std::mutex> hold(impl->lock);
    // The wait gives up the lock, so other requests and SetDescription can go on. After 10 s the
    // answer goes out even without a release, with the description as it is then.
    impl->changed.wait_for(hold, std::chrono::seconds(10), [impl] { return impl->released; });
    response.set_content(impl->description, "text/xml");
  });
  impl->port = impl->server.bind_to_any_port("127.0.0.1");
  if (impl->port > 0) {
    impl->thread = std::thread([impl] { impl->server.listen_after_bind(); });
    // Waits at most 500 x 2 ms = 1 s for the listening loop to run.
    for (int i = 0; i < 500 && !impl->server.is_running(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
}

UpdateServer::~UpdateServer() {
  // A gated handler still waiting could otherwise hold up the shutdown for up to 10 s.
  Release();
  impl_->server.stop();
  if (impl_->thread.joinable()) {
    impl_->thread.join();
  }
}

std::string UpdateServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(impl_->port) + path;
}

void UpdateServer::SetDescription(const std::string& body) {
  std::lock_guard<std::mutex> hold(impl_->lock);
  impl_->description = body;
}

void UpdateServer::Release() {
  std::lock_guard<std::mutex> hold(impl_->lock);
  // The flag is never reset, so later gated requests are answered at once.
  impl_->released = true;
  impl_->changed.notify_all();
}

bool UpdateServer::WaitForRequests(size_t count) {
  std::unique_lock<std::mutex> hold(impl_->lock);
  return impl_->changed.wait_for(hold, std::chrono::seconds(5), [&] { return impl_->targets.size() >= count; });
}

std::vector<std::string> UpdateServer::Targets() const {
  std::lock_guard<std::mutex> hold(impl_->lock);
  return impl_->targets;
}
