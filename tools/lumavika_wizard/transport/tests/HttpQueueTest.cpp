// The download manager with the libcurl transport: queue order, removal of
// queued and running requests, and a manager destroyed with work queued.
#include <atomic>
#include <chrono>
#include <thread>
#include <filesystem>
#include <string>

#include "ostrellib/network/http/HttpStatus.h"
#include "tools/lumavika_wizard/transport/tests/TransferFixture.h"

namespace {

using namespace std::chrono_literals;
using ostrellib::network::http::kHttpStatusCancelled;
namespace fs = std::filesystem;

class HttpQueueTest : public TransferFixture {};

TEST_F(HttpQueueTest, ThreeRequestsRunInTheOrderAdded) {
  const uint64_t a = Add(server.Url("/slow"), Target("a"));
  const uint64_t b = Add(server.Url("/body"), Target("b"));
  const uint64_t c = Add(server.Url("/echo"), Target("c"));
  EXPECT_EQ(record->WaitForEnd(c), 200);
  EXPECT_EQ(record->EndOrder(), (std::vector<uint64_t>{a, b, c}));
  ASSERT_TRUE(census.WaitForNone(5000ms));
  EXPECT_EQ(fs::file_size(Target("a")), 8000u);
  EXPECT_EQ(ReadFile(Target("b")), "hello, loopback");
  EXPECT_EQ(ReadFile(Target("c")), "/echo");
}

TEST_F(HttpQueueTest, RemovingQueuedAndRunningRequests) {
  const uint64_t stalled = Add(server.Url("/stall"), Target("a"));
  const uint64_t queued = Add(server.Url("/body"), Target("b"));
  const uint64_t last = Add(server.Url("/body"), Target("c"));
  ASSERT_TRUE(record->WaitForProgress(stalled));
  // A queued request is reported at once and never fetched.
  EXPECT_TRUE(manager->RemoveTask(queued));
  EXPECT_EQ(record->WaitForEnd(queued, 0ms), kHttpStatusCancelled);
  // The running one stops; the next queued one then starts.
  EXPECT_TRUE(manager->RemoveTask(stalled));
  EXPECT_EQ(record->WaitForEnd(stalled, 1000ms), kHttpStatusCancelled);
  EXPECT_EQ(record->WaitForEnd(last), 200);
  EXPECT_FALSE(manager->RemoveTask(last));
  EXPECT_EQ(record->EndOrder(), (std::vector<uint64_t>{queued, stalled, last}));
  ASSERT_TRUE(census.WaitForNone(5000ms));
  EXPECT_FALSE(fs::exists(Target("b")));
  EXPECT_EQ(ReadFile(Target("c")), "hello, loopback");
}

TEST_F(HttpQueueTest, DestroyedManagerCancelsEverything) {
  const uint64_t stalled = Add(server.Url("/stall"), Target("a"));
  const uint64_t second = Add(server.Url("/body"), Target("b"));
  const uint64_t third = Add(server.Url("/body"), Target("c"));
  ASSERT_TRUE(record->WaitForProgress(stalled));
  manager.reset();
  // Queued requests are reported in queue order; the running one ends
  // without an event and deletes itself.
  EXPECT_TRUE(census.WaitForNone(1000ms));
  EXPECT_EQ(record->EndOrder(), (std::vector<uint64_t>{second, third}));
  EXPECT_FALSE(fs::exists(Target("b")));
  EXPECT_FALSE(fs::exists(Target("c")));
}

// Managers destroyed at every moment of their one request's life, its end
// included: each request ends and deletes itself on its own thread, and the
// manager never touches one that has ended.
TEST_F(HttpQueueTest, ManagersDestroyedAsTheirRequestsEndLeaveNoRequestBehind) {
  lumavika::transport::HttpTransportSettings settings;
  settings.connectTimeoutMs = 2000;
  for (int i = 0; i < 60; ++i) {
    std::shared_ptr<HttpDownloadManager> local = HttpDownloadManager::Create();
    local->SetFactory(std::make_unique<CountedFactory>(settings, &census));
    std::unique_ptr<HttpRequest> request = local->CreateRequest();
    request->SetUrl(server.Url("/body").c_str());
    request->SetTargetFile(Target("r" + std::to_string(i)).c_str());
    local->AddTask(std::move(request));
    std::this_thread::sleep_for(std::chrono::microseconds(100 * (i % 30)));
    local.reset();
  }
  EXPECT_TRUE(census.WaitForNone(5000ms));
}

TEST_F(HttpQueueTest, ListenerMayAddTheNextRequestFromTheTransferThread) {
  std::atomic<uint64_t> follow{0};
  record->onEnd = [&](const HttpEvent& event) {
    if (follow == 0) {
      follow = Add(server.Url("/body"), Target("next"));  // runs on the finishing request's thread
    }
    (void)event;
  };
  Add(server.Url("/body"), Target("first"));
  for (int i = 0; i < 500 && follow == 0; ++i) {
    std::this_thread::sleep_for(2ms);
  }
  ASSERT_NE(follow.load(), 0u);
  EXPECT_EQ(record->WaitForEnd(follow.load()), 200);
  record->onEnd = nullptr;
}

} // namespace
