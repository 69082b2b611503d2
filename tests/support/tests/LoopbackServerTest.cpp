// The scripted loopback server, seen from a plain HTTP client: what each
// kind of answer puts on the wire, and the request log.
#include "tests/support/LoopbackServer.h"

#include <httplib.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using lmv::testing::HttpAnswer;
using lmv::testing::LoopbackServer;
using lmv::testing::ServedRequest;

// An error status such as 404 still counts as answered; only a failed transfer leaves the defaults
// in place.
struct Fetched {
  bool answered = false;  // a whole answer arrived
  int status = 0;
  std::string body;
  std::string location;
  std::string contentType;
};

// Uses a new client for each call, so no connection is carried over between requests. The client
// doesn't follow redirects by default, which is why a 302 and its Location can be seen here.
Fetched Fetch(const LoopbackServer& server, const std::string& target) {
  httplib::Client client("127.0.0.1", server.Port());
  client.set_read_timeout(10, 0);
  Fetched fetched;
  const httplib::Result result = client.Get(target.c_str());
  if (result) {
    fetched.answered = true;
    fetched.status = result->status;
    fetched.body = result->body;
    fetched.location = result->get_header_value("Location");
    fetched.contentType = result->get_header_value("Content-Type");
  }
  return fetched;
}

// The expected text of a patternSize answer, built independently of the server: byte i is 'a' + i
// % 26, so 100000 bytes end in 'd' (99999 % 26 is 3).
std::string Pattern(size_t size) {
  std::string text(size, '\0');
  for (size_t i = 0; i < size; ++i) {
    text[i] = static_cast<char>('a' + i % 26);
  }
  return text;
}

// Scripts one path for each kind of answer, then fetches them in table order over real
// connections. The queries in the table show that matching ignores them, while the responder and
// the log still receive the full target.
TEST(LoopbackServer, AnswersEachPathAsScripted) {
  LoopbackServer server;
  ASSERT_TRUE(server.IsRunning());
  server.Serve("/text", {.body = "hello", .contentType = "text/plain"});
  server.Serve("/gone", {.status = 404, .body = "not here"});
  server.Serve("/moved", {.status = 302, .location = "file:///etc/hostname"});
  server.Serve("/empty", HttpAnswer{});
  server.Serve("/pattern", {.patternSize = 100000});
  server.ServeFrom("/echo", LoopbackServer::Responder([](const std::string& target) {
                 return HttpAnswer{.body = target, .contentType = "text/plain"};
               }));
  struct Case {
    const char* target;
    int status;
    std::string body;
    const char* location;
  } cases[] = {
      {"/text?lang=en", 200, "hello", ""},
      {"/gone", 404, "not here", ""},
      {"/moved", 302, "", "file:///etc/hostname"},
      {"/empty", 200, "", ""},
      {"/pattern", 200, Pattern(100000), ""},
      {"/echo?a=1&b", 200, "/echo?a=1&b", ""},
      {"/nothing/here", 404, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const Fetched fetched = Fetch(server, c.target);
    ASSERT_TRUE(fetched.answered);
    EXPECT_EQ(fetched.status, c.status);
    EXPECT_EQ(fetched.body, c.body);
    EXPECT_EQ(fetched.location, c.location);
  }
  EXPECT_EQ(Fetch(server, "/text").contentType, "text/plain");
  EXPECT_EQ(Fetch(server, "/gone").contentType, "application/octet-stream");
  const std::vector<std::string> targets = server.Targets();
  // Seven table cases and the two content type fetches; the log keeps unmatched paths too.
  ASSERT_EQ(targets.size(), 9u);
  EXPECT_EQ(targets[0], "/text?lang=en");
  EXPECT_EQ(targets[5], "/echo?a=1&b");
  // Counted by path, so "/text?lang=en" and "/text" add up to 2.
  EXPECT_EQ(server.RequestCount("/text"), 2);
  EXPECT_EQ(server.RequestCount("/nothing/here"), 1);
}

// The two queued answers are used up by the first two requests, and the served one then repeats.
// It is scripted after them, so the order of the Queue and Serve calls doesn't matter.
TEST(LoopbackServer, QueuedAnswersGoFirstOnceEachThenTheServedOne) {
  LoopbackServer server;
  server.Queue("/f", {.status = 503, .body = "busy"});
  server.Queue("/f", {.body = "wrong"});
  server.Serve("/f", {.body = "right"});
  server.Queue("/g", {.body = "once"});
  const std::vector<std::pair<int, std::string>> expected = {{503, "busy"}, {200, "wrong"}, {200, "right"}, {200, "right"}};
  for (const auto& [status, body] : expected) {
    const Fetched fetched = Fetch(server, "/f");
    EXPECT_EQ(fetched.status, status);
    EXPECT_EQ(fetched.body, body);
  }
  EXPECT_EQ(Fetch(server, "/g").body, "once");
  // Nothing was served for "/g", so once its queue is empty the path is unknown again.
  EXPECT_EQ(Fetch(server, "/g").status, 404);
  const std::vector<ServedRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 6u);
  EXPECT_EQ(requests[0].status, 503);
  EXPECT_EQ(requests[0].path, "/f");
  EXPECT_EQ(requests[5].status, 404);
}

// The client is promised 10000 bytes but gets 4000 before the connection drops, so the request
// must fail as a whole.
TEST(LoopbackServer, ABodyCutShortAnnouncesItsWholeLengthAndDrops) {
  LoopbackServer server;
  server.Serve("/cut", {.body = std::string(10000, 'c'), .sendOnly = 4000});
  httplib::Client client("127.0.0.1", server.Port());
  std::string received;
  // A content receiver keeps the bytes as they come in, so they can still be checked after the
  // failed transfer.
  const httplib::Result result = client.Get("/cut", [&](const char* data, size_t length) {
    received.append(data, length);
    return true;
  });
  EXPECT_FALSE(result);
  EXPECT_EQ(received, std::string(4000, 'c'));
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_TRUE(server.Requests()[0].cut);
}

// The server lives in a unique_ptr so that the test can destroy it while the client is still
// reading.
TEST(LoopbackServer, AHeldOpenBodyEndsWhenTheServerStops) {
  auto server = std::make_unique<LoopbackServer>();
  server->Serve("/stall", {.body = std::string(10000, 's'), .sendOnly = 100, .holdOpen = true});
  // Read before the thread starts, so the client's thread never touches the server object that is
  // destroyed below.
  const int port = server->Port();
  auto fetch = std::async(std::launch::async, [port] {
    httplib::Client client("127.0.0.1", port);
    // Longer than the 10 second wait below, so the client's own time-out can't be what ends the
    // transfer.
    client.set_read_timeout(60, 0);
    std::string received;
    const bool whole = static_cast<bool>(client.Get("/stall", [&](const char* data, size_t length) {
      received.append(data, length);
      return true;
    }));
    return std::make_pair(whole, received);
  });
  ASSERT_TRUE(server->WaitForRequests(1));
  EXPECT_EQ(fetch.wait_for(200ms), std::future_status::timeout);  // held open, not dropped
  // The destructor has to end the held-open body, or it would wait for that worker.
  server.reset();
  ASSERT_EQ(fetch.wait_for(10s), std::future_status::ready);
  const auto [whole, received] = fetch.get();
  EXPECT_FALSE(whole);
  EXPECT_EQ(received, std::string(100, 's'));
}

// Only lower bounds on time are checked, so a slow machine can't make the test fail. Each start is
// taken before its request is sent, which means the measured span covers every pause.
TEST(LoopbackServer, PausesComeBeforeTheAnswerAndBetweenPieces) {
  LoopbackServer server;
  server.Serve("/late", {.body = "late", .delay = 150ms});
  server.Serve("/paced", {.body = Pattern(3000), .pieceSize = 1000, .pieceDelay = 100ms});
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Fetch(server, "/late").body, "late");
  EXPECT_GE(std::chrono::steady_clock::now() - start, 150ms);

  httplib::Client client("127.0.0.1", server.Port());
  std::vector<size_t> pieces;
  std::vector<std::chrono::steady_clock::time_point> times;
  start = std::chrono::steady_clock::now();
  ASSERT_TRUE(client.Get("/paced", [&](const char*, size_t length) {
    pieces.push_back(length);
    times.push_back(std::chrono::steady_clock::now());
    return true;
  }));
  // The sum is checked rather than each length, because the client may receive the data split
  // differently from how it was sent.
  size_t total = 0;
  for (size_t piece : pieces) {
    total += piece;
  }
  EXPECT_EQ(total, 3000u);
  // 3000 bytes in pieces of 1000 make three pieces with two gaps of 100 ms; the last data can't
  // arrive sooner.
  EXPECT_GE(times.back() - start, 200ms);  // two pauses
}

TEST(LoopbackServer, HeldAnswersWaitForReleaseAndLaterOnesPass) {
  LoopbackServer server;
  server.Serve("/gated", {.body = "open", .held = true});
  auto first = std::async(std::launch::async, [&] { return Fetch(server, "/gated"); });
  // Without waiting for the arrival, the time-out below might only mean that the request had not
  // reached the server yet.
  ASSERT_TRUE(server.WaitForRequests(1));
  EXPECT_EQ(first.wait_for(200ms), std::future_status::timeout);
  server.Release();
  ASSERT_EQ(first.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(first.get().body, "open");
  // The script still says held, but Release() stays in force, so this request returns without a
  // second call.
  EXPECT_EQ(Fetch(server, "/gated").body, "open");
}

TEST(LoopbackServer, NothingListensOnAnUnusedPort) {
  const int port = LoopbackServer::UnusedPort();
  ASSERT_GT(port, 0);
  httplib::Client client("127.0.0.1", port);
  const httplib::Result result = client.Get("/");
  EXPECT_FALSE(result);
  // The error must come from connecting; a server that accepted and then dropped the request would
  // give a different one.
  EXPECT_EQ(result.error(), httplib::Error::Connection);
}

} // namespace
