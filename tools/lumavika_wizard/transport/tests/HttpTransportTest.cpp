// Single transfers of the libcurl transport against the loopback server.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "ostrellib/core/ConfigFile.h"
#include "ostrellib/files/FileSystem.h"
#include "ostrellib/network/http/HttpStatus.h"
#include "tools/lumavika_wizard/transport/tests/TransferFixture.h"

#include <curl/curl.h>

namespace {

using namespace std::chrono_literals;
using ostrellib::network::http::kHttpStatusCancelled;
using ostrellib::network::http::kHttpStatusFailed;
namespace fs = std::filesystem;

// A transfer that libcurl ends with an error is expected to report kHttpStatusFailed plus the
// CURLcode. With 451 as the base, a refused connection (7) gives 458, a truncated body (18) 469
// and too many redirections (47) 498.
class HttpTransportTest : public TransferFixture {};

struct Case {
  const char* path;
  int64_t status;
  const char* body;  // null: no target file is left
};

// A real 404 keeps its body as the file, while an HTML page titled "404 Not Found" counts as 404
// although the server answered 200, and leaves no file. The plain text with the same words stays a
// 200, so the words alone must not decide. An empty 200 leaves no file either.
TEST_F(HttpTransportTest, AnswersEndWithTheirStatusAndFile) {
  const Case cases[] = {
      {"/body", 200, "hello, loopback"},
      {"/missing", 404, "no such file here"},
      {"/fake404", 404, nullptr},  // a "not found" page served as 200
      {"/plain404", 200, "this text mentions 404 Not Found but is no markup"},
      {"/empty", 200, nullptr},
      {"/drop", kHttpStatusFailed + CURLE_PARTIAL_FILE, nullptr},  // truncated: no file passes as complete
      {"/tofile", kHttpStatusFailed + CURLE_UNSUPPORTED_PROTOCOL, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string target = Target("out.bin");
    const uint64_t id = Add(server.Url(c.path), target);
    // An end that does not come in time yields -1, which matches none of the expected statuses.
    EXPECT_EQ(record->WaitForEnd(id), c.status);
    // The end event can arrive while the transfer thread still owns its request, so the target is
    // examined after the census has dropped to zero.
    ASSERT_TRUE(census.WaitForNone(5000ms));
    if (c.body) {
      EXPECT_EQ(ReadFile(target), c.body);
    } else {
      EXPECT_FALSE(fs::exists(target));
    }
    // The cases share one target name; a file left here would make the next case that expects none
    // fail.
    fs::remove(target);
  }
}

TEST_F(HttpTransportTest, RefusedConnectionReportsTheTransportsCode) {
  const std::string target = Target("refused.bin");
  const uint64_t id = Add("http://127.0.0.1:" + std::to_string(LoopbackServer::UnusedPort()) + "/body", target);
  EXPECT_EQ(record->WaitForEnd(id), kHttpStatusFailed + CURLE_COULDNT_CONNECT);  // 458
  ASSERT_TRUE(census.WaitForNone(5000ms));
  EXPECT_FALSE(fs::exists(target));
}

TEST_F(HttpTransportTest, LocalFilesAreNeverFetched) {
  const std::string source = Target("secret.txt");
  // The temporary stream closes at the end of the statement, so the source exists with its content
  // before the transfer starts. The error then comes from the refused protocol and not from a
  // missing file.
  std::ofstream(source) << "local secret";
  const std::string target = Target("copy.txt");
  const uint64_t id = Add("file://" + source, target);
  EXPECT_EQ(record->WaitForEnd(id), kHttpStatusFailed + CURLE_UNSUPPORTED_PROTOCOL);
  ASSERT_TRUE(census.WaitForNone(5000ms));
  EXPECT_FALSE(fs::exists(target));
}

// The parent folders do not exist and must not be created on demand. The status is the bare 451
// with no CURLcode added, which tells a target that cannot be opened from a failure inside
// libcurl.
TEST_F(HttpTransportTest, UnwritableTargetReports451) {
  const std::string target = Target("no/such/folder/out.bin");
  const uint64_t id = Add(server.Url("/body"), target);
  EXPECT_EQ(record->WaitForEnd(id), kHttpStatusFailed);
  ASSERT_TRUE(census.WaitForNone(5000ms));
  EXPECT_FALSE(fs::exists(target));
}

// The server echoes the request target undecoded, so the comparison sees the exact escapes. An
// unescaped & or = would split a value or a name into further parameters, and a # would cut off
// the rest. A space becomes %20, not a plus sign, and a null value still sends its name with an
// empty value.
TEST_F(HttpTransportTest, QueryNamesAndValuesAreEscaped) {
  const std::string target = Target("echo.txt");
  const uint64_t id = Add(server.Url("/echo"), target,
                          {{"lang", "en&x=1"}, {"brand", "A B#c"}, {"a=b", "ok"}, {"empty", nullptr}});
  EXPECT_EQ(record->WaitForEnd(id), 200);
  ASSERT_TRUE(census.WaitForNone(5000ms));
  EXPECT_EQ(ReadFile(target), "/echo?lang=en%26x%3D1&brand=A%20B%23c&a%3Db=ok&empty=");
}

// The address already holds a question mark, so the added parameter has to be joined with an
// ampersand.
TEST_F(HttpTransportTest, BaseUrlWithAQueryIsContinued) {
  const std::string target = Target("echo.txt");
  const uint64_t id = Add(server.Url("/echo?v=2"), target, {{"lang", "de"}});
  EXPECT_EQ(record->WaitForEnd(id), 200);
  ASSERT_TRUE(census.WaitForNone(5000ms));
  EXPECT_EQ(ReadFile(target), "/echo?v=2&lang=de");
}

// A fragment is not sent to the server, so parameters appended behind it would be lost; they must
// go in front of it. In the second case the question mark after # belongs to the fragment: v=2 is
// the whole query, and lang=de joins it with an ampersand.
TEST_F(HttpTransportTest, AFragmentInTheBaseUrlKeepsTheQuery) {
  const struct {
    const char* path;
    const char* received;
  } cases[] = {
      {"/echo#part", "/echo?lang=de"},
      {"/echo?v=2#part?x=1", "/echo?v=2&lang=de"},
      {"/echo#", "/echo?lang=de"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string target = Target("echo.txt");
    const uint64_t id = Add(server.Url(c.path), target, {{"lang", "de"}});
    EXPECT_EQ(record->WaitForEnd(id), 200);
    ASSERT_TRUE(census.WaitForNone(5000ms));
    EXPECT_EQ(ReadFile(target), c.received);
    fs::remove(target);
  }
}

// /hops/10 needs exactly ten redirections to reach /hops/0, which the default limit of 10 still
// permits; /hops/11 needs one more and fails with 451 + 47 = 498.
TEST_F(HttpTransportTest, RedirectionsAreFollowedUpToTheLimit) {
  const Case cases[] = {
      {"/hops/10", 200, "arrived"},
      {"/hops/11", kHttpStatusFailed + CURLE_TOO_MANY_REDIRECTS, nullptr},
      {"/loop", kHttpStatusFailed + CURLE_TOO_MANY_REDIRECTS, nullptr},  // would never end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string target = Target("out.bin");
    const uint64_t id = Add(server.Url(c.path), target);
    EXPECT_EQ(record->WaitForEnd(id), c.status);
    ASSERT_TRUE(census.WaitForNone(5000ms));
    if (c.body) {
      EXPECT_EQ(ReadFile(target), c.body);
    } else {
      EXPECT_FALSE(fs::exists(target));
    }
    fs::remove(target);
  }
}

TEST_F(HttpTransportTest, TheRedirectionLimitComesFromTheSettings) {
  lumavika::transport::HttpTransportSettings settings;
  settings.maxRedirects = 0;
  // Add creates its request through the manager's current factory, so the replacement has to be
  // set before the first Add. It shares the fixture's census, which lets TearDown wait for these
  // requests too.
  manager->SetFactory(std::make_unique<CountedFactory>(settings, &census));
  const uint64_t direct = Add(server.Url("/hops/0"), Target("direct.txt"));
  EXPECT_EQ(record->WaitForEnd(direct), 200);
  // A limit of 0 means that no redirection is followed, not that the number is unlimited.
  const uint64_t once = Add(server.Url("/hops/1"), Target("once.txt"));
  EXPECT_EQ(record->WaitForEnd(once), kHttpStatusFailed + CURLE_TOO_MANY_REDIRECTS);
}

// Three things may already lie at the target: a link to an existing file, a link to a missing one,
// and a plain file. Each must end up as a regular file with the new body. Writing through the
// first link would overwrite outside.txt, and through the second would create made-through-link.
TEST_F(HttpTransportTest, ADownloadNeverWritesThroughALinkAtItsTarget) {
  const std::string outside = Target("outside.txt");
  std::ofstream(outside) << "precious";
  const std::string link = Target("link.bin~");
  fs::create_symlink(outside, link);
  const std::string dangling = Target("dangling.bin~");
  fs::create_symlink(Target("made-through-link"), dangling);
  const std::string stale = Target("stale.bin~");
  std::ofstream(stale) << "left by an earlier run";
  for (const std::string& target : {link, dangling, stale}) {
    SCOPED_TRACE(target);
    const uint64_t id = Add(server.Url("/body"), target);
    EXPECT_EQ(record->WaitForEnd(id), 200);
    ASSERT_TRUE(census.WaitForNone(5000ms));
    // symlink_status looks at the link itself; fs::status would follow it and hide a link that is
    // still there.
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(target)));
    EXPECT_EQ(ReadFile(target), "hello, loopback");
  }
  EXPECT_EQ(ReadFile(outside), "precious");
  EXPECT_FALSE(fs::exists(Target("made-through-link")));
}

TEST_F(HttpTransportTest, CancelEndsAStalledTransferAtOnce) {
  // Cancelled at moments spread over a second of waiting for data, so that
  // none falls just before a once-a-second check.
  for (const int delayMs : {0, 150, 300, 450, 600, 750, 900}) {
    SCOPED_TRACE(delayMs);
    const std::string target = Target("stall.bin");
    const uint64_t id = Add(server.Url("/stall"), target);
    // Cancelling starts after the first bytes were reported, so the transfer is known to be
    // waiting in the middle of its body.
    ASSERT_TRUE(record->WaitForProgress(id));
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_TRUE(manager->RemoveTask(id));
    // The wait is longer than the 500 ms allowed below, so a slow cancellation still shows its
    // status and fails just the time check.
    EXPECT_EQ(record->WaitForEnd(id, 2000ms), kHttpStatusCancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 500ms);
    ASSERT_TRUE(census.WaitForNone(5000ms));
    // A cancelled transfer keeps the 100 bytes it received, unlike the truncated /drop, which
    // leaves no file.
    EXPECT_EQ(ReadFile(target), std::string(100, 's'));
    fs::remove(target);
  }
}

// One byte every 500 ms is 2 bytes a second: the body never falls silent for long, yet stays far
// below the limit. The whole body would take about 30 seconds, so an end within the 10 second wait
// has to come from the low-speed rule, as 451 + 28 = 479.
TEST_F(HttpTransportTest, ADrippingBodyEndsAtTheDefaultLowSpeedLimit) {
  lumavika::transport::HttpTransportSettings settings;  // the default limit
  settings.lowSpeedTimeS = 2;
  manager->SetFactory(std::make_unique<CountedFactory>(settings, &census));
  const uint64_t id = Add(server.Url("/drip"), Target("drip.bin"));
  EXPECT_EQ(record->WaitForEnd(id, 10000ms), kHttpStatusFailed + CURLE_OPERATION_TIMEDOUT);
}

TEST_F(HttpTransportTest, StalledBodyIsCancelledWithinASecondAndKeepsItsBytes) {
  const std::string target = Target("stall.bin");
  const uint64_t id = Add(server.Url("/stall"), target);
  ASSERT_TRUE(record->WaitForProgress(id));
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_TRUE(manager->RemoveTask(id));
  EXPECT_EQ(record->WaitForEnd(id, 1000ms), kHttpStatusCancelled);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 1000ms);
  ASSERT_TRUE(census.WaitForNone(5000ms));
  EXPECT_EQ(ReadFile(target), std::string(100, 's'));
}

// After its first 100 bytes the stall delivers nothing, so the average drops below 1000 bytes per
// second and has to stay there for one second before libcurl gives up.
TEST_F(HttpTransportTest, StalledBodyEndsAtTheLowSpeedLimit) {
  lumavika::transport::HttpTransportSettings settings;
  settings.lowSpeedLimit = 1000;  // bytes per second, far above the stall's
  settings.lowSpeedTimeS = 1;
  manager->SetFactory(std::make_unique<CountedFactory>(settings, &census));
  const uint64_t id = Add(server.Url("/stall"), Target("stall.bin"));
  EXPECT_EQ(record->WaitForEnd(id, 4000ms), kHttpStatusFailed + CURLE_OPERATION_TIMEDOUT);
}

TEST_F(HttpTransportTest, ProgressIsThrottledAndCountsTheBytes) {
  const std::string target = Target("slow.bin");
  const uint64_t id = Add(server.Url("/slow"), target);
  EXPECT_EQ(record->WaitForEnd(id), 200);
  ASSERT_TRUE(census.WaitForNone(5000ms));
  EXPECT_EQ(fs::file_size(target), 8000u);
  std::vector<TimedEvent> progress;
  for (const TimedEvent& event : record->Events()) {
    if (!event.end) {
      progress.push_back(event);
    }
  }
  // Also guards front() below against an empty list.
  ASSERT_GE(progress.size(), 2u);
  EXPECT_LE(progress.size(), 4u);  // 700 ms of data, one report per 250 ms at most
  // The first piece is reported at once, without waiting for the 250 ms interval to pass.
  EXPECT_EQ(progress.front().value, 1000);
  for (size_t i = 1; i < progress.size(); ++i) {
    EXPECT_GT(progress[i].value, progress[i - 1].value);
    // The times are taken in the listener, not where the interval is measured, so 10 ms are
    // allowed for jitter.
    EXPECT_GE(progress[i].when - progress[i - 1].when, 240ms);
  }
}

// Points the program path at P in a temporary folder, so that P.ini beside it serves as the
// settings file. The destructor restores the path and resets the configuration before it removes
// the folder, so later tests do not read settings from here.
class HttpTransportSettingsTest : public ::testing::Test {
protected:
  HttpTransportSettingsTest() {
    fs::create_directories(folder_);
    SetProgramPathForTesting((folder_ / "P").c_str());
    ResetConfigurationForTesting();
  }
  ~HttpTransportSettingsTest() override {
    SetProgramPathForTesting(nullptr);
    ResetConfigurationForTesting();
    fs::remove_all(folder_);
  }
  const fs::path folder_ =
      fs::temp_directory_path() / ("lmv_http_settings_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
};

// Goes through no file, a partial file and unusable values; a key that is missing or out of range
// falls back to its own default without touching the others.
TEST_F(HttpTransportSettingsTest, DefaultsAndValuesFromTheSettingsFile) {
  lumavika::transport::HttpTransportSettings defaults = lumavika::transport::HttpTransportSettings::FromConfigIni();
  EXPECT_EQ(defaults.lowSpeedLimit, 1024);
  EXPECT_EQ(defaults.lowSpeedTimeS, 60);
  EXPECT_EQ(defaults.maxRedirects, 10);

  std::ofstream(folder_ / "P.ini") << "[Http]\nMaxRedirects=3\nLowSpeedTime=5\n";
  // The configuration must be reset after the file is rewritten, so that the next FromConfigIni
  // sees the new content.
  ResetConfigurationForTesting();
  const lumavika::transport::HttpTransportSettings read = lumavika::transport::HttpTransportSettings::FromConfigIni();
  EXPECT_EQ(read.maxRedirects, 3);
  EXPECT_EQ(read.lowSpeedTimeS, 5);
  EXPECT_EQ(read.lowSpeedLimit, 1024);

  // Opening the stream truncates the file, so the values of the previous step are gone. To
  // libcurl, -1 would mean unlimited redirections and a speed of 0 would switch the check off;
  // both have to become the defaults.
  std::ofstream(folder_ / "P.ini") << "[Http]\nMaxRedirects=-1\nLowSpeedLimit=0\n";
  ResetConfigurationForTesting();
  const lumavika::transport::HttpTransportSettings nonsense =
      lumavika::transport::HttpTransportSettings::FromConfigIni();
  EXPECT_EQ(nonsense.maxRedirects, 10);
  EXPECT_EQ(nonsense.lowSpeedLimit, 1024);
}

} // namespace
