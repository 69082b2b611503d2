/*
 * Runs a cpp-httplib server on its own thread and answers a fixed set of paths, several of them
 * misbehaving on purpose. The constructor installs the routes, binds a free port and starts
 * listening, in that order. Bodies that are cut, delayed or generated come from content providers,
 * which httplib calls repeatedly with the number of bytes sent so far; that offset is their only
 * state between calls. The waiting providers watch a shared stop flag, which the destructor raises
 * before it stops the server and joins the thread.
 */
#include "tools/lumavika_wizard/transport/tests/LoopbackServer.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <httplib.h>

namespace {

constexpr const char* kHost = "127.0.0.1";

void SleepMs(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

// Lives on the heap at a fixed address, because the route handlers and the listening thread keep
// pointers to it.
struct LoopbackServer::Impl {
  httplib::Server server;
  std::thread thread;
  // Stays at -1 until the constructor has tried to bind.
  int port = -1;
  // Atomic because the destroying thread sets it while handler threads poll it.
  std::atomic<bool> stopping{false};
  std::atomic<int> stallsEnded{0};

  void InstallRoutes();
};

void LoopbackServer::Impl::InstallRoutes() {
  server.Get("/body", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("hello, loopback", "text/plain");
  });
  server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
    res.status = 404;
    res.set_content("no such file here", "text/plain");
  });
  server.Get("/fake404", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<html><head><title>404 Not Found</title></head><body>gone</body></html>", "text/html");
  });
  server.Get("/plain404", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("this text mentions 404 Not Found but is no markup", "text/plain");
  });
  server.Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.set_content("", "text/plain"); });
  // The first call sends 1000 of the 100000 announced bytes. The second arrives with offset 1000
  // and returns false, which makes httplib give up the answer, so the client sees a body shorter
  // than its Content-Length.
  server.Get("/drop", [](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(100000, "application/octet-stream",
                             [](size_t offset, size_t, httplib::DataSink& sink) {
                               if (offset > 0) {
                                 return false;  // drops the connection
                               }
                               const std::string part(1000, 'd');
                               sink.write(part.data(), part.size());
                               return true;
                             });
  });
  server.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(100000, "application/octet-stream",
                             [this](size_t offset, size_t, httplib::DataSink& sink) {
                               if (offset == 0) {
                                 const std::string part(100, 's');
                                 sink.write(part.data(), part.size());
                                 return true;
                               }
                               // Holds the connection open in silence until the client leaves or
                               // the server stops. Without the stopping test, a client that stays
                               // connected would keep this handler busy and the destructor waiting
                               // in join.
                               while (!stopping && sink.is_writable()) {
                                 SleepMs(10);
                               }
                               ++stallsEnded;
                               return false;
                             });
  });
  server.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/octet-stream",
                                     [this](size_t offset, httplib::DataSink& sink) {
                                       // A chunked body has no announced length, so done() is what
                                       // marks its proper end. The pause is skipped at offset 0
                                       // and taken at 1000 to 7000: seven pauses, about 700 ms for
                                       // 8000 bytes.
                                       if (offset >= 8000 || stopping) {
                                         sink.done();
                                         return true;
                                       }
                                       if (offset > 0) {
                                         SleepMs(100);
                                       }
                                       const std::string part(1000, 'w');
                                       return sink.write(part.data(), part.size());
                                     });
  });
  server.Get("/echo", [](const httplib::Request& req, httplib::Response& res) {
    // target is the request line's raw path and query, so percent escapes come back as they were
    // sent.
    res.set_content(req.target, "text/plain");
  });
  server.Get("/tofile", [](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("file:///etc/hostname");
  });
  server.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
  server.Get(R"(/hops/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    // The number counts the redirections still to come: /hops/2 leads to /hops/1, then /hops/0,
    // which answers. It has to fit an int, or std::stoi throws.
    const int left = std::stoi(req.matches[1].str());
    if (left > 0) {
      res.set_redirect("/hops/" + std::to_string(left - 1));
    } else {
      res.set_content("arrived", "text/plain");
    }
  });
  server.Get("/drip", [this](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/octet-stream",
                                     [this](size_t offset, httplib::DataSink& sink) {
                                       // 2 bytes a second, for 30 seconds at most.
                                       if (offset >= 60 || stopping) {
                                         sink.done();
                                         return true;
                                       }
                                       // Waits the 500 ms in slices of 10 ms, so that a stop or a
                                       // departed client is noticed quickly.
                                       for (int i = 0; i < 50 && !stopping && sink.is_writable(); ++i) {
                                         SleepMs(10);
                                       }
                                       return sink.is_writable() && sink.write("d", 1);
                                     });
  });
  server.Get(R"(/generated/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    const size_t size = std::stoull(req.matches[1].str());
    res.set_content_provider(size, "application/octet-stream",
                             [](size_t offset, size_t length, httplib::DataSink& sink) {
                               // A repeating pattern, so every block is the same and cheap.
                               static const std::string block = [] {
                                 std::string text(1 << 20, '\0');
                                 for (size_t i = 0; i < text.size(); ++i) {
                                   text[i] = static_cast<char>('a' + i % 26);
                                 }
                                 return text;
                               }();
                               // Starting at offset % 26 keeps the alphabet running across calls
                               // however httplib splits the body: byte n is 'a' + n % 26. After a
                               // full first block the offset is 1048576, so start is 22 and the
                               // next byte is 'w'.
                               const size_t start = offset % 26;
                               const size_t count = std::min(length, block.size() - start);
                               return sink.write(block.data() + start, count);
                             });
  });
}

// When binding fails no thread is started and IsRunning stays false, which callers have to check.
// Otherwise it waits up to 500 times 2 ms, about a second, for the listening loop to come up.
LoopbackServer::LoopbackServer() : impl_(std::make_unique<Impl>()) {
  impl_->InstallRoutes();
  impl_->port = impl_->server.bind_to_any_port(kHost);
  if (impl_->port <= 0) {
    return;
  }
  impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
  for (int i = 0; i < 500 && !impl_->server.is_running(); ++i) {
    SleepMs(2);
  }
}

LoopbackServer::~LoopbackServer() {
  // Must come before stop and join, so that handlers waiting in /stall, /slow or /drip return.
  impl_->stopping = true;
  impl_->server.stop();
  // Not joinable when binding failed and no thread was started.
  if (impl_->thread.joinable()) {
    impl_->thread.join();
  }
}

bool LoopbackServer::IsRunning() const {
  return impl_->server.is_running();
}

int LoopbackServer::Port() const {
  return impl_->port;
}

// The path must bring its own leading slash.
std::string LoopbackServer::Url(const std::string& path) const {
  return "http://" + std::string(kHost) + ":" + std::to_string(impl_->port) + path;
}

// A departed client is noticed by polling, so the count can lag slightly behind the disconnect.
int LoopbackServer::StallsEnded() const {
  return impl_->stallsEnded;
}

int LoopbackServer::UnusedPort() {
  // A port just bound and released again: nothing listens there now.
  int port = 0;
  {
    // The inner scope destroys the probe, and with it the listening socket, before the port is
    // returned.
    LoopbackServer probe;
    port = probe.Port();
  }
  return port;
}
