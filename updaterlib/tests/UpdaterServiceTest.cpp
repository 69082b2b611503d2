// The updater service end to end: its thread, the working copy of the
// database, synchronisation against a real HTTP server on 127.0.0.1 through
// the libcurl transport, rejected commands and cancellation.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <sstream>
#include <thread>
#include <string>
#include <tuple>
#include <vector>

#include "ostrellib/core/ConfigFile.h"
#include "ostrellib/network/http/HttpDownloadManager.h"
#include "ostrellib/network/http/HttpEvents.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/ProgramEnvironment.h"
#include "tools/lumavika_wizard/transport/HttpFactoryWizard.h"
#include "updaterlib/PackageDatabase.h"
#include "updaterlib/PackageModel.h"
#include "updaterlib/UpdaterService.h"
#include "updaterlib/tests/PackageDbTestSupport.h"

namespace updaterlib {
namespace {

using namespace std::chrono_literals;
using lmv::testing::LoopbackServer;
using lmv::testing::ProgramEnvironment;
using testing::FixedLanguage;
using testing::RawDb;
using testing::TempFolder;

// One end of a task as the service reported it. Tests compare whole lists of these, so a surplus,
// missing or reordered end fails as surely as a wrong code.
struct Done {
  int32_t kind;
  int32_t code;
  std::string text;
  bool operator==(const Done& other) const {
    return kind == other.kind && code == other.code && text == other.text;
  }
};
std::ostream& operator<<(std::ostream& out, const Done& done) {
  return out << "{" << done.kind << ", " << done.code << ", \"" << done.text << "\"}";
}

// Keeps what the service and the download manager report; listeners run on
// several threads.
class Recorder : public ostrellib::core::ListenerBase {
public:
  // Call this before the service thread starts, or the first state change may be missed. Each
  // listener copies the fields it needs out of the event and keeps no pointer to it.
  void Attach(UpdaterService& service, ostrellib::network::http::HttpDownloadManager& manager) {
    service.taskDoneNotifier.AddListener(this, [this](ostrellib::core::Event* event) {
      auto* done = static_cast<TaskDoneEvent*>(event);
      Add([&] { ends.push_back({done->kind, done->code, done->text}); });
    });
    service.stateNotifier.AddListener(this, [this](ostrellib::core::Event* event) {
      auto* change = static_cast<StateChangedEvent*>(event);
      Add([&] { states.emplace_back(change->oldState, change->newState); });
    });
    service.progressNotifier.AddListener(this, [this](ostrellib::core::Event* event) {
      auto* progress = static_cast<ProgressEvent*>(event);
      Add([&] { progresses.emplace_back(progress->stage, progress->done, progress->text.c_str()); });
    });
    manager.finishedNotifier.AddListener(this, [this](ostrellib::core::Event* event) {
      auto* end = static_cast<ostrellib::network::http::HttpEvent*>(event);
      Add([&] { httpEnds.push_back(end->status); });
    });
  }

  // The predicate runs with the lock held, so it reads the vectors directly. It must not call
  // Copy, which would lock the same non-recursive mutex again. False means the limit passed.
  template <typename Predicate>
  bool WaitFor(Predicate predicate, std::chrono::milliseconds limit = 10s) {
    std::unique_lock<std::mutex> hold(lock);
    return changed.wait_for(hold, limit, [&] { return predicate(); });
  }
  bool WaitForEnds(size_t count) { return WaitFor([&] { return ends.size() >= count; }); }
  // Looks at the latest change only, so a state that was passed through quickly can be missed.
  // Start already leaves {5, 0} as the last change, so tests first wait for a run's end and only
  // then for state 0.
  bool WaitForState(int32_t state) {
    return WaitFor([&] { return !states.empty() && states.back().second == state; });
  }

  // Pass a member of this recorder: it is copied under the lock, and the checks then work on a
  // snapshot while listeners may still be adding entries.
  template <typename T>
  T Copy(const T& what) {
    std::lock_guard<std::mutex> hold(lock);
    return what;
  }

  std::mutex lock;
  std::condition_variable changed;
  std::vector<Done> ends;
  std::vector<std::pair<int32_t, int32_t>> states;  // (old, new)
  std::vector<std::tuple<int32_t, uint64_t, std::string>> progresses;
  std::vector<int32_t> httpEnds;

private:
  // The change is made under the same lock that the waiters' predicates hold, so no waiter can
  // check the old value and then miss the notification.
  template <typename F>
  void Add(F change) {
    std::lock_guard<std::mutex> hold(lock);
    change();
    changed.notify_all();
  }
};

// Falls back to the current folder when the variable is not set. A file that cannot be opened
// gives an empty string and no error here, so a wrong folder shows only in later checks.
std::string ReadFixture(const char* name) {
  const char* source = std::getenv("LMV_SOURCE_DIR");
  std::ifstream in(std::string(source ? source : ".") + "/updaterlib/tests/data/description_corpus/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

using UpdateServer = LoopbackServer;

// The update server's answers, by path:
//   /packages/   200 with the description
//   /missing     404
//   /error       200 with a description that holds an error element
//   /notxml      200 with a body that is no XML
//   /gated/      200 with the description, sent once Release() is called
void ServeUpdates(UpdateServer& server, const std::string& description) {
  // The deep merge test calls this a second time on the same server to put another description in
  // place between two synchronisations.
  server.Serve("/packages/", {.body = description, .contentType = "text/xml"});
  server.Serve("/missing", {.status = 404, .body = "not here", .contentType = "text/plain"});
  server.Serve("/error", {.body = "<?xml version=\"1.0\"?>\n<updates><error code=\"503\" title=\"Closed\">Service closed"
                                  "</error></updates>",
                          .contentType = "text/xml"});
  server.Serve("/notxml", {.body = "this is no description", .contentType = "text/plain"});
  server.Serve("/gated/", {.body = description, .contentType = "text/xml", .held = true});
}

class UpdaterServiceTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Fresh settings without a file: only what a test sets.
    program.UseSettingsFile(folder.File("settings.ini"));
    ServeUpdates(server, ReadFixture("full.xml"));
  }

  void TearDown() override {
    if (service) {
      // The service is stopped and destroyed here, while the recorder, the manager, the server and
      // the language it works with still exist.
      service->HardStop();
      service.reset();
    }
  }

  // The order matters: the settings are written before the service can read them, and the recorder
  // is attached before the thread starts. The wait for a first state change means the service has
  // either opened its database (5 to 0) or failed (5 to -1) when a test goes on. An empty
  // dataFolder stands for the fixture's own temporary folder.
  void Start(const std::string& path, const char* rcStatus = nullptr, const std::string& dataFolder = "") {
    GetConfigIni()->SetString("Updater", "PackagesUrl", server.Url(path).c_str());
    if (rcStatus) {
      GetConfigIni()->SetString("Updater", "RcStatus", rcStatus);
    }
    manager = ostrellib::network::http::HttpDownloadManager::Create();
    manager->SetFactory(std::make_unique<HttpFactoryWizard>());
    service = std::make_unique<UpdaterService>((dataFolder.empty() ? folder.Path() : dataFolder).c_str(), "wince",
                                               "1", manager, &language);
    recorder.Attach(*service, *manager);
    ASSERT_TRUE(service->CreateThread());
    ASSERT_TRUE(recorder.WaitFor([&] { return !recorder.states.empty(); }));
  }

  // Reads the database file directly and not through the service, so tests see what was really
  // stored.
  std::vector<std::string> PackageNames() {
    return RawDb(folder.File("packages")).Rows("SELECT name FROM lmv_packages ORDER BY name");
  }

  // The query expected in the recorded target. It is compared as one string, so the order of the
  // parameters counts too. The platform and brand are the values Start passes to the service, and
  // lang is the id of the fixture's language. For example, a tail of "&rcstatus=12" follows
  // directly after "lang=1029".
  static std::string Query(const std::string& tail) {
    return "platform=wince&appversion=&installer=1.0.0.0&installer_platform=WIN32&brand=1&lang=1029" + tail;
  }

  TempFolder folder;
  ProgramEnvironment program;
  UpdateServer server;
  FixedLanguage language{"1029", "czech"};
  Recorder recorder;
  std::shared_ptr<ostrellib::network::http::HttpDownloadManager> manager;
  std::unique_ptr<UpdaterService> service;
};

TEST_F(UpdaterServiceTest, SynchronisesByCommandAndMergesTheDescription) {
  Start("/packages/");
  ASSERT_EQ(service->GetState(), 0);

  service->StartSynchronization();
  ASSERT_TRUE(recorder.WaitForEnds(1));
  // The end and the return to state 0 are separate reports, so both are awaited before the lists
  // are compared.
  ASSERT_TRUE(recorder.WaitForState(0));

  EXPECT_EQ(recorder.Copy(recorder.ends), (std::vector<Done>{{1, 0, ""}}));
  using Change = std::pair<int32_t, int32_t>;
  // Opening the database moves 5 to 0, the command moves 0 to 1, and the end of the run leads back
  // to 0.
  EXPECT_EQ(recorder.Copy(recorder.states), (std::vector<Change>{{5, 0}, {0, 1}, {1, 0}}));
  EXPECT_EQ(server.Targets(), (std::vector<std::string>{"/packages/?" + Query("")}));

  // Progress comes in four steps of 25 and stops at 75: there is no report of 100, and completion
  // is told by the task's end alone.
  std::vector<std::pair<uint64_t, std::string>> steps;
  for (const auto& [stage, done, text] : recorder.Copy(recorder.progresses)) {
    EXPECT_EQ(stage, 0);
    steps.emplace_back(done, text);
  }
  const std::vector<std::pair<uint64_t, std::string>> expected = {{0, "preparing for download"},
                                                                  {25, "downloading available packages info"},
                                                                  {50, "parsing packages info"},
                                                                  {75, "merging database info"}};
  EXPECT_EQ(steps, expected);

  EXPECT_EQ(PackageNames(), (std::vector<std::string>{"cz", "jana", "lumavika"}));
  RawDb db(folder.File("packages"));
  // Joining the columns lets one query check all three: the stored updater state is back at 0, and
  // the brand and platform are those given to the service.
  EXPECT_EQ(db.Text("SELECT updater_state || '|' || brand || '|' || platform FROM app_info"), "0|1|wince");
  // The downloaded description stays on disk after the merge.
  EXPECT_TRUE(std::ifstream(folder.File("updates/updates.xml")).good());
}

// A null setting leaves RcStatus unset; tail is what the request must then carry after the common
// parameters.
struct RcCase {
  const char* setting;
  std::string tail;
};

class RcStatusTest : public UpdaterServiceTest, public ::testing::WithParamInterface<RcCase> {};

TEST_P(RcStatusTest, RequestCarriesTheConfiguredStatus) {
  Start("/packages/", GetParam().setting);
  service->StartSynchronization();
  ASSERT_TRUE(recorder.WaitForEnds(1));
  EXPECT_EQ(recorder.Copy(recorder.ends).front().code, 0);
  EXPECT_EQ(server.Targets(), (std::vector<std::string>{"/packages/?" + Query(GetParam().tail)}));
}

// A number is taken from the start of the setting: " 12abc" gives 12, and "x", which has no
// digits, gives 0. A value of -1 leaves the parameter out of the request, just as an unset one
// does.
INSTANTIATE_TEST_SUITE_P(Settings, RcStatusTest,
                         ::testing::Values(RcCase{nullptr, ""}, RcCase{"0", "&rcstatus=0"},
                                           RcCase{"x", "&rcstatus=0"}, RcCase{" 12abc", "&rcstatus=12"},
                                           RcCase{"-1", ""}));

// The path picks the server's answer, and end is the single end the synchronisation must report
// for it.
struct FailureCase {
  const char* path;
  Done end;
};

class SynchronisationFailureTest : public UpdaterServiceTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SynchronisationFailureTest, EndsWithTheCodeAndTextOfTheFailure) {
  Start(GetParam().path);
  service->StartSynchronization();
  ASSERT_TRUE(recorder.WaitForEnds(1));
  ASSERT_TRUE(recorder.WaitForState(0));
  EXPECT_EQ(recorder.Copy(recorder.ends), (std::vector<Done>{GetParam().end}));
  EXPECT_EQ(service->GetState(), 0);
  // A failed synchronisation must leave no packages behind, whichever step it failed in.
  EXPECT_TRUE(PackageNames().empty());
}

// The HTTP status appears inside the text of code 6, as in 6-404. For /error the transfer itself
// succeeds with 200, and the content of the error element becomes the text, while its code 503 and
// title are not reported. A body that is no XML ends with 7 and no text.
INSTANTIATE_TEST_SUITE_P(
    Answers, SynchronisationFailureTest,
    ::testing::Values(FailureCase{"/missing", {1, 6, "(Error code [6-404]). Please contact technical support."}},
                      FailureCase{"/error", {1, 23, "Service closed"}}, FailureCase{"/notxml", {1, 7, ""}}));

TEST_F(UpdaterServiceTest, NoServerEndsWithDownloadFailure) {
  // A port that was just free: nothing listens there, no connection is made.
  std::string url;
  {
    UpdateServer gone;
    url = gone.Url("/packages/");
  }
  // Start writes the address of the live server, so the dead one has to be set after it and before
  // the first synchronisation.
  Start("/packages/");
  GetConfigIni()->SetString("Updater", "PackagesUrl", url.c_str());
  // The setting is read when the first synchronisation makes its service.
  service->StartSynchronization();
  ASSERT_TRUE(recorder.WaitForEnds(1));
  const Done end = recorder.Copy(recorder.ends).front();
  EXPECT_EQ(end.kind, 1);
  EXPECT_EQ(end.code, 6);
  // A prefix test: rfind from position 0 can match only at the start. The detail after "6-" comes
  // from the failed connection and is left open.
  EXPECT_EQ(end.text.rfind("(Error code [6-", 0), 0u) << end.text;
}

TEST_F(UpdaterServiceTest, CommandsWhileBusyAreRejectedAndTheRunGoesOn) {
  Start("/gated/");
  service->StartSynchronization();
  // Once the request has arrived, the held answer keeps the run in state 1, so the commands below
  // certainly meet a busy service.
  ASSERT_TRUE(server.WaitForRequests(1));

  service->StartSynchronization();
  service->PreparePackages({{1, 4}});
  service->StartProcessPackages();
  // There is no wait before this check, so each rejection must be reported before its call
  // returns. Code 17 comes with the kind of the refused command: 1 synchronisation, 2 preparation,
  // 3 processing.
  EXPECT_EQ(recorder.Copy(recorder.ends), (std::vector<Done>{{1, 17, ""}, {2, 17, ""}, {3, 17, ""}}));
  EXPECT_EQ(service->GetState(), 1);
  // The request for a preparation is announced as progress even though the preparation itself is
  // refused.
  bool sawPreparationRequest = false;
  for (const auto& progress : recorder.Copy(recorder.progresses)) {
    sawPreparationRequest |= std::get<0>(progress) == kStagePreparationRequested;
  }
  EXPECT_TRUE(sawPreparationRequest);

  server.Release();
  // Three rejections and the end of the run that was going on make four.
  ASSERT_TRUE(recorder.WaitForEnds(4));
  EXPECT_EQ(recorder.Copy(recorder.ends).back(), (Done{1, 0, ""}));
  // One request in all shows that the refused synchronisation was not queued to run later.
  EXPECT_EQ(server.Targets().size(), 1u);
}

TEST_F(UpdaterServiceTest, CancelDuringTheDownloadReportsOneEndAndMergesNothing) {
  Start("/gated/");
  service->StartSynchronization();
  // Makes sure the cancel meets a download that has reached the server, not one that has yet to
  // start.
  ASSERT_TRUE(server.WaitForRequests(1));

  service->Cancel();
  // Compared without a wait: Cancel itself must report the end, with code 22, and bring the state
  // back to 0 before it returns.
  EXPECT_EQ(recorder.Copy(recorder.ends), (std::vector<Done>{{1, 22, ""}}));
  EXPECT_EQ(service->GetState(), 0);

  server.Release();
  // The download's own end (cancelled, or the late answer) must change nothing.
  ASSERT_TRUE(recorder.WaitFor([&] { return !recorder.httpEnds.empty(); }));
  service->Cancel();  // idle now: no second end
  // A second end that must not come cannot be waited for, so the test gives it 100 ms to show up.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(recorder.Copy(recorder.ends), (std::vector<Done>{{1, 22, ""}}));
  EXPECT_TRUE(PackageNames().empty());
}

TEST_F(UpdaterServiceTest, CancelRightAfterTheCommandThenSynchroniseAgain) {
  Start("/packages/");
  // The cancel races with the new run, and repeating it gives the race several chances to fall
  // differently.
  for (int round = 0; round < 5; ++round) {
    service->StartSynchronization();
    service->Cancel();
    // A run that reached its merge's commit before the cancel ends with its
    // own result a moment later (under load this happens): wait for it.
    const auto limit = std::chrono::steady_clock::now() + 10s;
    while (service->GetState() != 0 && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(1ms);
    }
    // The next round needs an idle service, since a start while busy would add an end with code 17
    // to the list.
    ASSERT_EQ(service->GetState(), 0);
  }
  ASSERT_TRUE(recorder.WaitForEnds(5));
  std::this_thread::sleep_for(200ms);
  std::vector<Done> ends = recorder.Copy(recorder.ends);
  // Each round ends once: cancelled, or (when the run beat the cancel) merged.
  ASSERT_EQ(ends.size(), 5u);
  int cancelled = 0;
  for (const Done& end : ends) {
    EXPECT_TRUE(end == (Done{1, 22, ""}) || end == (Done{1, 0, ""})) << end;
    cancelled += end.code == 22 ? 1 : 0;
  }
  // A single round that beat its cancel has already filled the database, so it must be empty only
  // if all five were cancelled.
  if (cancelled == 5) {
    EXPECT_TRUE(PackageNames().empty());
  }

  // With no cancel this time the run must merge, which shows that the earlier cancels left nothing
  // behind that stops a new one.
  service->StartSynchronization();
  ASSERT_TRUE(recorder.WaitForEnds(6));
  std::this_thread::sleep_for(100ms);
  ends = recorder.Copy(recorder.ends);
  ASSERT_EQ(ends.size(), 6u);
  EXPECT_EQ(ends.back(), (Done{1, 0, ""}));
  EXPECT_EQ(PackageNames().size(), 3u);
}

// A description whose groups form one chain, each inside the one before,
// with one package in the deepest group: its merge writes n (n + 1) / 2
// closure rows and takes seconds.
std::string ChainDescription(int groups) {
  // Needs at least one group, because the package goes into group number groups - 1. With 3
  // groups, g1 is in g0, g2 is in g1 and the package is in g2, which makes 3 x 4 / 2 = 6 closure
  // rows. With 3000 it is 3000 x 3001 / 2 = 4,501,500.
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<updates version=\"3\"><groups>";
  for (int g = 0; g < groups; ++g) {
    xml += "<group name=\"g" + std::to_string(g) + "\" type=\"map\"><display-name>G</display-name>" +
           (g > 0 ? "<in-group>g" + std::to_string(g - 1) + "</in-group>" : std::string()) + "</group>";
  }
  return xml + "</groups><packages><package name=\"deep\" version=\"1\" type=\"map\"><in-group>g" +
         std::to_string(groups - 1) +
         "</in-group><file><path dstdir=\"Maps\">deep.lmm</path><checksum>d41d8cd98f00b204e9800998ecf8427e"
         "</checksum><url>http://127.0.0.1/deep.lmm</url></file></package></packages></updates>";
}

TEST_F(UpdaterServiceTest, CancelDuringADeepMergeReturnsAtOnceAndMergesNothing) {
  ServeUpdates(server, ChainDescription(3000));
  Start("/packages/");
  service->StartSynchronization();
  // A done value of 75 is the report of the merge step, so the cancel below is aimed at the merge
  // and not at the download or the parsing. The limit is longer than usual because the large
  // description must be fetched and parsed first.
  ASSERT_TRUE(recorder.WaitFor([&] {
    for (const auto& progress : recorder.progresses) {
      if (std::get<1>(progress) == 75) return true;
    }
    return false;
  }, 30s));

  const auto asked = std::chrono::steady_clock::now();
  service->Cancel();
  // The merge takes seconds, so returning within one shows that Cancel does not wait for it to
  // wind up.
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s) << "Cancel waited for the merge";
  EXPECT_EQ(recorder.Copy(recorder.ends), (std::vector<Done>{{1, 22, ""}}));
  EXPECT_EQ(service->GetState(), 0);

  // The download's end reaches the recorder after the synchronisation's own
  // listener, which runs the merge, has returned.
  ASSERT_TRUE(recorder.WaitFor([&] { return !recorder.httpEnds.empty(); }, 60s)) << "the merge never ends";
  // Checked again now that the merge has returned: it must not add an end of its own to the one
  // Cancel reported.
  EXPECT_EQ(recorder.Copy(recorder.ends), (std::vector<Done>{{1, 22, ""}}));
  {
    // The block closes this connection before the next synchronisation writes to the same file.
    // The zero counts show that the rows written before the cancel were taken back.
    RawDb db(folder.File("packages"));
    EXPECT_EQ(db.Text("SELECT count(*) FROM lmv_groups"), "0");
    EXPECT_EQ(db.Text("SELECT count(*) FROM lmv_recursive_groups"), "0");
    EXPECT_EQ(db.Text("SELECT count(*) FROM lmv_packages"), "0");
    EXPECT_EQ(db.Text("SELECT updater_state FROM app_info"), "0");
  }

  // The database is whole: the next synchronisation merges.
  ServeUpdates(server, ReadFixture("full.xml"));
  service->StartSynchronization();
  ASSERT_TRUE(recorder.WaitForEnds(2));
  EXPECT_EQ(recorder.Copy(recorder.ends).back(), (Done{1, 0, ""}));
  EXPECT_EQ(PackageNames(), (std::vector<std::string>{"cz", "jana", "lumavika"}));
}

// A listener that, once, waits for another thread calling the service.
class CallingListener : public ostrellib::core::ListenerBase {
public:
  using Trigger = std::function<bool(ostrellib::core::Event*)>;
  using Call = std::function<void(UpdaterService&)>;

  // The service is captured by reference and must outlive its notifications to this listener. The
  // trigger is tested before the flag is set, so events that do not match leave the single shot
  // unused, and later matches return at once.
  void Attach(UpdaterService& service, ostrellib::core::Notifier& notifier, Trigger trigger, Call call) {
    notifier.AddListener(this, [this, &service, trigger, call](ostrellib::core::Event* event) {
      if (!trigger(event) || fired_.exchange(true)) return;
      // The call needs a thread of its own, because a lock held around the notification might let
      // the notifying thread in again but would stop another one. The wait is limited to 5 s so
      // that a blocked call gives a failed check and not a hanging test.
      auto done = std::async(std::launch::async, [&service, call] { call(service); });
      const bool returned = done.wait_for(5s) == std::future_status::ready;
      std::lock_guard<std::mutex> hold(lock_);
      returned_ = returned;
      // The destructor of a future from std::async waits for its task. Left to end in this
      // listener, it would hang if the call were itself waiting for the listener to return.
      call_ = std::move(done);  // waited for by Finish, never inside the listener
      waited_.notify_all();
    });
  }
  // Whether the other thread's call returned while the listener waited.
  bool Finish() {
    // The future becomes valid only when the listener has stored it, so this also covers a
    // listener that is still waiting. The call is then waited for without limit, so it no longer
    // uses the service when the test goes on.
    std::unique_lock<std::mutex> hold(lock_);
    if (!waited_.wait_for(hold, 10s, [&] { return call_.valid(); })) return false;
    call_.wait();
    return returned_;
  }
  bool Fired() const { return fired_.load(); }

private:
  std::atomic<bool> fired_{false};
  std::mutex lock_;
  std::condition_variable waited_;
  bool returned_ = false;
  std::future<void> call_;
};

// The notifier is a pointer to member because the table of cases is built before any service
// exists; the test applies it to the fixture's service. The list of ends is in the expected order
// and includes those caused by the other thread's call.
struct CallbackCase {
  const char* label;
  // Which notifier, which event, and what the other thread calls.
  ostrellib::core::Notifier UpdaterService::*notifier;
  CallingListener::Trigger trigger;
  CallingListener::Call call;
  std::vector<Done> ends;
  size_t packages;
};

// Gives the test framework the label to print in place of the raw bytes of the structure.
void PrintTo(const CallbackCase& c, std::ostream* out) { *out << c.label; }

class ListenerCallbackTest : public UpdaterServiceTest, public ::testing::WithParamInterface<CallbackCase> {};

TEST_P(ListenerCallbackTest, AnotherThreadCallingTheServiceIsNeverBlockedByTheListener) {
  const CallbackCase& c = GetParam();
  Start("/packages/");
  CallingListener listener;
  listener.Attach(*service, (*service).*c.notifier, c.trigger, c.call);
  service->StartSynchronization();
  // The expected number of ends includes the one from the other thread's call, so the run and that
  // call are both awaited.
  ASSERT_TRUE(recorder.WaitForEnds(c.ends.size()));
  ASSERT_TRUE(recorder.WaitForState(0));
  // Without this check, a trigger that never matched would show only as a timeout in Finish.
  ASSERT_TRUE(listener.Fired());
  EXPECT_TRUE(listener.Finish()) << "the call waited for the listener";
  // Leaves time for a surplus end to arrive before the lists are compared.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(recorder.Copy(recorder.ends), c.ends);
  EXPECT_EQ(PackageNames().size(), c.packages);
}

// In the first case the preparation meets a run already in state 1, so its rejection with 17 comes
// before the run's own end. In the second the cancel arrives at the merge report, so the only end
// is 22 and no package is stored. In the third the new synchronisation is called while the end of
// the first is still being delivered, and must be accepted; the listener fires once, so the second
// end starts no third run.
INSTANTIATE_TEST_SUITE_P(
    Listeners, ListenerCallbackTest,
    ::testing::Values(
        CallbackCase{"StateChangeOnTheCallersThreadThenAPreparation", &UpdaterService::stateNotifier,
                     [](ostrellib::core::Event* event) { return static_cast<StateChangedEvent*>(event)->newState == 1; },
                     [](UpdaterService& service) { service.PreparePackages({}); },
                     {{2, 17, ""}, {1, 0, ""}}, 3},
        CallbackCase{"MergeProgressOnTheDownloadsThreadThenACancel", &UpdaterService::progressNotifier,
                     [](ostrellib::core::Event* event) { return static_cast<ProgressEvent*>(event)->done == 75; },
                     [](UpdaterService& service) { service.Cancel(); }, {{1, 22, ""}}, 0},
        CallbackCase{"EndOfTheSynchronisationThenANewOne", &UpdaterService::taskDoneNotifier,
                     [](ostrellib::core::Event* event) { return static_cast<TaskDoneEvent*>(event)->kind == 1; },
                     [](UpdaterService& service) { service.StartSynchronization(); },
                     {{1, 0, ""}, {1, 0, ""}}, 3}),
    [](const ::testing::TestParamInfo<CallbackCase>& info) { return std::string(info.param.label); });

TEST_F(UpdaterServiceTest, DatabaseThatCannotOpenLeavesTheServiceFailed) {
  // A file where the data folder should be.
  const std::string notAFolder = folder.File("plain");
  std::ofstream(notAFolder) << "x";
  // The data folder names an ordinary file, so no database can be created below it.
  Start("/packages/", nullptr, notAFolder);
  ASSERT_TRUE(recorder.WaitForState(-1));
  using Change = std::pair<int32_t, int32_t>;
  // The service goes straight from 5 to -1 and never passes through the idle state.
  EXPECT_EQ(recorder.Copy(recorder.states), (std::vector<Change>{{5, -1}}));

  service->StartSynchronization();
  service->PreparePackages({});
  service->StartProcessPackages();
  // A failed service refuses commands with the same code 17 as a busy one, and nothing is sent to
  // the server.
  EXPECT_EQ(recorder.Copy(recorder.ends), (std::vector<Done>{{1, 17, ""}, {2, 17, ""}, {3, 17, ""}}));
  EXPECT_TRUE(server.Targets().empty());
  // A model can still be asked for without a database; it has no rows.
  EXPECT_EQ(service->CreatePackageModel(0, 1)->GetRowCount(), 0u);
}

TEST_F(UpdaterServiceTest, CancelWhileIdleIsAnnouncedOnceAndDropsRunProgress) {
  Start("/packages/");
  service->Cancel();
  // The second call must add nothing: the list below holds a single step of stage 6 for both.
  service->Cancel();
  // The request to cancel still stands, since no new run has cleared it, and so this report must
  // not reach the listeners.
  service->PostProgress(ProgressEvent(kStageDownload, "dropped", 1, 2));
  TransferProgress transfer;
  transfer.installed = 10;
  transfer.installTotal = 20;
  transfer.installPath = "Maps/cz.lmm";
  service->ReportProgress(transfer);  // not dropped; no uninstall total, no stage 2
  using Step = std::tuple<int32_t, uint64_t, std::string>;
  // The transfer becomes one step of stage 1 with the 10 installed bytes and the path.
  EXPECT_EQ(recorder.Copy(recorder.progresses), (std::vector<Step>{{6, 0, ""}, {1, 10, "Maps/cz.lmm"}}));
  EXPECT_TRUE(recorder.Copy(recorder.ends).empty());
}

TEST_F(UpdaterServiceTest, PreparationAndProcessingOfAnUnknownPackageEndOnceEach) {
  Start("/packages/");
  service->PreparePackages({{1, 4}});  // no such package: nothing to do
  ASSERT_TRUE(recorder.WaitForEnds(1));
  // Called as soon as the first end is seen, with no wait for state 0, so the service must accept
  // a new command by the time it reports an end.
  service->StartProcessPackages();
  ASSERT_TRUE(recorder.WaitForEnds(2));
  EXPECT_EQ(recorder.Copy(recorder.ends), (std::vector<Done>{{2, 0, ""}, {3, 0, ""}}));
  ASSERT_TRUE(recorder.WaitForState(0));
  using Change = std::pair<int32_t, int32_t>;
  // Even with nothing to do, each run enters its own state, 2 for the preparation and 3 for the
  // processing, and returns to 0 in between.
  EXPECT_EQ(recorder.Copy(recorder.states), (std::vector<Change>{{5, 0}, {0, 2}, {2, 0}, {0, 3}, {3, 0}}));
}

} // namespace
} // namespace updaterlib
