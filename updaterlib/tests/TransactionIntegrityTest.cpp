// What a failed, cancelled or interrupted run leaves behind, on the local
// target with a scripted twin of it: the target changes only in a processing
// run, its record says "being changed" before a file changes, files shared
// between packages, downloads that went missing, file rows that leave their
// folder, cancelled removals, and a transaction destroyed while a job runs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ostrellib/core/Md5.h"
#include "ostrellib/sqlite/Command.h"
#include "ostrellib/system/AthrMan.h"
#include "tests/support/CaptureSink.h"
#include "updaterlib/JobCallGuard.h"
#include "updaterlib/LocalPackageFileTask.h"
#include "updaterlib/PackageFileTask.h"
#include "updaterlib/PackageTask.h"
#include "updaterlib/TaskError.h"
#include "updaterlib/VerifiedFiles.h"
#include "updaterlib/tests/PackageDbTestSupport.h"
#include "updaterlib/tests/TransactionTestHost.h"

namespace updaterlib::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string Md5Hex(const std::string& data) {
  ostrellib::core::Md5Context context;
  context.Update(data.data(), static_cast<int32_t>(data.size()));
  context.Final();
  return context.HexDigest();
}

// A file that cannot be opened reads as empty text, the same as an empty file, so tests that need
// a file to be absent ask fs::exists instead.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// One-shot signal between the test and a job thread.
class Latch {
public:
  // Sets the flag under the lock, so a waiter cannot miss the change between testing it and going
  // to sleep. The flag is not reset: a Wait that comes after Open returns at once.
  void Open() {
    std::lock_guard<std::mutex> guard(lock_);
    open_ = true;
    changed_.notify_all();
  }
  // Returns the flag, so false means that the limit passed. The limit keeps a run that does not
  // reach the awaited point from hanging the tests.
  bool Wait(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> guard(lock_);
    return changed_.wait_for(guard, limit, [this] { return open_; });
  }

private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool open_ = false;
};

// The hooks below take this class by reference, while its own code needs the complete target; the
// forward declaration breaks that circle.
class ScriptedFileTask;

// The local target with hooks: installs and removals can be held or failed
// from the test, and every write of the target's record is seen.
class ScriptedTarget : public PackageTransactionFactory {
public:
  std::unique_ptr<PackageFileTask> _CreatePackageFileTask(PackageTask* packageTask, const PackageFile& file) override;
  // Replaces the target's write and logs it, with the snapshot's text or an empty one. The entry
  // is added even when failRecords makes the call report failure. The snapshot runs with the lock
  // held, so it must not cause another record.
  bool RecordOnTarget() override {
    std::lock_guard<std::mutex> guard(lock);
    records.push_back(snapshot ? snapshot() : std::string());
    return !failRecords;
  }

  // Job thread, before the local install / removal; a failure is returned instead.
  std::function<TaskError(ScriptedFileTask&)> onInstall;
  // Like onInstall this may be empty, and then the local work runs directly. The tests set or
  // clear the hooks between runs, since job threads read them without a lock.
  std::function<TaskError(ScriptedFileTask&)> onUninstall;
  std::function<std::string()> snapshot;
  bool failRecords = false;
  std::mutex lock;
  std::vector<std::string> records;
};

class ScriptedFileTask : public LocalPackageFileTask {
public:
  // Keeps a plain pointer to the target, which therefore has to outlive the tasks it creates.
  ScriptedFileTask(PackageTask* packageTask, const PackageFile& file, ScriptedTarget* target)
      : LocalPackageFileTask(packageTask, file), target_(target) {}
  // This destructor runs before that of the base class, so the flag turns false as soon as the
  // derived part goes, even if the base would still wait for a job.
  ~ScriptedFileTask() override { alive_->store(false); }

  // The hook decides first. Success goes on to the real local copy; a failure or a cancel is
  // returned as the task's result with no file touched.
  TaskError InstallImpl() override {
    if (target_->onInstall) {
      const TaskError result = target_->onInstall(*this);
      if (!result.IsSuccess()) return result;
    }
    return LocalPackageFileTask::InstallImpl();
  }
  TaskError UninstallImpl() override {
    if (target_->onUninstall) {
      const TaskError result = target_->onUninstall(*this);
      if (!result.IsSuccess()) return result;
    }
    return LocalPackageFileTask::UninstallImpl();
  }
  // False once this task's own part has gone.
  const std::shared_ptr<std::atomic<bool>>& Alive() const { return alive_; }

private:
  ScriptedTarget* target_;
  // Shared so that a hook can keep a copy and still read the flag after the task itself has been
  // destroyed.
  std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
};

std::unique_ptr<PackageFileTask> ScriptedTarget::_CreatePackageFileTask(PackageTask* packageTask,
                                                                        const PackageFile& file) {
  return std::make_unique<ScriptedFileTask>(packageTask, file, this);
}

// Runs against the local target through ScriptedTarget. The working folder is "data" inside the
// temporary folder, not the temporary folder itself, so a path that climbs out of it ends in a
// place the test can inspect.
class IntegrityTest : public ::testing::Test {
protected:
  void SetUp() override {
    fs::create_directories(Data());
    host_ = std::make_unique<TestHost>(Data());
    // Set before the first run, so that the transactions create ScriptedFileTask objects and the
    // hooks and the record log take effect.
    host_->SetFactory(&target_);
  }
  void TearDown() override { host_.reset(); }

  std::string Data() const { return folder_.Path() + "/data"; }
  fs::path Local(const std::string& file, const std::string& dir = "maps") const { return fs::path(Data()) / dir / file; }

  // A package of the given files (name -> body) served by the server.
  Package Served(const std::string& name, const std::vector<std::pair<std::string, std::string>>& files) {
    Package package(name, "1", kTypeMap, false);
    package.status = kStatusNotInstalled;
    package.operation = kOperationNone;
    package.translation = name;
    package.group_names = {"g"};
    // The server key contains the package name, as in "A-shared.dat" and "B-shared.dat", so two
    // packages can list the same local file and still have separate addresses.
    for (const auto& [file, body] : files) {
      server_.SetBody(name + "-" + file, body);
      package.files.push_back(MakeFile(file, "maps", Md5Hex(body).c_str(), server_.Url(name + "-" + file)));
      package.size += static_cast<uint32_t>(body.size());
    }
    return package;
  }
  void Merge(const std::vector<Package>& packages) {
    ASSERT_EQ(host_->GetDatabase()->UpdateDatabase({MakeGroup("g")}, packages), 0);
  }
  // The name alone is enough because this fixture gives each package the single version "1".
  int32_t Id(const std::string& name) {
    return std::stoi(Row("select id from lmv_packages where name='" + name + "'"));
  }
  std::string Row(const std::string& sql) { return RawDb(Data() + "/packages").Text(sql); }
  std::string Status(int32_t id) {
    return Row("select status || '/' || operation from lmv_packages where id=" + std::to_string(id));
  }
  std::string Modes(int32_t id) {
    std::string modes;
    for (const auto& row : RawDb(Data() + "/packages")
                               .Rows("select mode from lmv_package_files where pkgid=" + std::to_string(id) + " order by id"))
      modes += row;
    return modes;
  }
  void Install(const std::vector<int32_t>& ids) {
    std::vector<std::pair<int32_t, int32_t>> operations;
    for (int32_t id : ids) operations.emplace_back(id, kOperationInstall);
    ASSERT_EQ(host_->Prepare(operations), 0);
    ASSERT_EQ(host_->Process(), 0);
  }
  // A failed preparation ends the removal with its own code, so Process does not run on a request
  // that was not accepted.
  int32_t Remove(int32_t id) {
    const int32_t prepared = host_->Prepare({{id, kOperationUninstall}});
    return prepared != 0 ? prepared : host_->Process();
  }

  AthrMan jobs_;
  TempFolder folder_;
  ScriptedServer server_;
  ScriptedTarget target_;
  std::unique_ptr<TestHost> host_;
};

TEST_F(IntegrityTest, TwoPackagesListingTheSameFileAreBothInstalledAndTheFileStaysWhileOneNeedsIt) {
  // Both records lead to maps/shared.dat with the same checksum. The two installs must not fail
  // over the common name, and each package keeps a file row of its own, as B's mode "5" shows.
  Merge({Served("A", {{"a.dat", "alpha"}, {"shared.dat", "shared body"}}), Served("B", {{"shared.dat", "shared body"}})});
  const int32_t a = Id("A");
  const int32_t b = Id("B");
  Install({a, b});
  EXPECT_EQ(Status(a), "4/1");
  EXPECT_EQ(Status(b), "4/1");
  EXPECT_EQ(Modes(b), "5");
  EXPECT_EQ(ReadFile(Local("shared.dat")), "shared body");

  ASSERT_EQ(Remove(a), 0);
  EXPECT_EQ(Status(a), "1/1");
  EXPECT_FALSE(fs::exists(Local("a.dat")));
  EXPECT_EQ(ReadFile(Local("shared.dat")), "shared body");  // B still needs it
  ASSERT_EQ(Remove(b), 0);
  EXPECT_FALSE(fs::exists(Local("shared.dat")));
}

TEST_F(IntegrityTest, APreparedFileThatChangedIsDownloadedAgainByTheNextRun) {
  Merge({Served("T", {{"t.dat", std::string(3000, 't')}})});
  const int32_t t = Id("T");
  ASSERT_EQ(host_->Prepare({{t, kOperationInstall}}), 0);
  { std::ofstream(Local("t.dat~"), std::ios::binary | std::ios::trunc) << "tampered"; }
  EXPECT_EQ(host_->Process(), kResultCheckFailed);
  EXPECT_NE(Status(t), "4/1");

  // The record may still claim a checked download, but the "~" file holds "tampered". A
  // preparation that relied on the record would leave it there, and the Process after it would
  // fail again.
  ASSERT_EQ(host_->Prepare({{t, kOperationInstall}}), 0);
  ASSERT_EQ(host_->Process(), 0);
  EXPECT_EQ(Status(t), "4/1");
  EXPECT_EQ(ReadFile(Local("t.dat")), std::string(3000, 't'));
}

TEST_F(IntegrityTest, APreparedPackageWhoseDownloadsAreGoneIsDownloadedAgain) {
  Merge({Served("P", {{"p1.dat", "first"}, {"p2.dat", "second"}})});
  const int32_t p = Id("P");
  ASSERT_EQ(host_->Prepare({{p, kOperationInstall}}), 0);
  EXPECT_EQ(Status(p), "3/4");
  // The database still says "3/4" after this, so the next preparation has to look at the disk to
  // notice that p2.dat must be fetched again.
  fs::remove(Local("p2.dat~"));  // another working folder, or a cleaned one

  ASSERT_EQ(host_->Prepare({{p, kOperationInstall}}), 0);
  EXPECT_EQ(Status(p), "3/4");
  ASSERT_EQ(host_->Process(), 0);
  EXPECT_EQ(Status(p), "4/1");
  EXPECT_EQ(ReadFile(Local("p2.dat")), "second");
}

TEST_F(IntegrityTest, AFailedPreparationLeavesTheTargetAsItWas) {
  Merge({Served("X", {{"x.dat", "installed"}}), Served("Y", {{"y.dat", "new"}})});
  const int32_t x = Id("X");
  const int32_t y = Id("Y");
  Install({x});
  // The installation of X has written records of its own; they are cleared so that the empty list
  // at the end speaks for the failed preparation alone.
  target_.records.clear();
  server_.Script("Y-y.dat", {503, "busy", false});

  // The removal and the failing download are in one request. X must stay installed with its file,
  // since a removal carried out early could not be made good when Y fails.
  EXPECT_EQ(host_->Prepare({{x, kOperationUninstall}, {y, kOperationInstall}}), kResultDownloadFailed);
  EXPECT_EQ(Row("select status from lmv_packages where id=" + std::to_string(x)), "4");
  EXPECT_EQ(ReadFile(Local("x.dat")), "installed");
  EXPECT_TRUE(target_.records.empty());  // nothing written to the target either
}

TEST_F(IntegrityTest, TheTargetsRecordSaysBeingChangedBeforeAnyFileChanges) {
  Merge({Served("R", {{"r.dat", "body"}})});
  const int32_t r = Id("R");
  // Each entry pairs the status with the presence of the file, so "2-" means being changed with no
  // file yet. Row reads through its own connection and sees committed data, so the entry also
  // proves that the status was committed before the target's record was written.
  target_.snapshot = [this, r] {
    return Row("select status from lmv_packages where id=" + std::to_string(r)) + (fs::exists(Local("r.dat")) ? "+" : "-");
  };
  ASSERT_EQ(host_->Prepare({{r, kOperationInstall}}), 0);
  EXPECT_TRUE(target_.records.empty());
  ASSERT_EQ(host_->Process(), 0);
  // Before the copy, after the package, at the end of the run.
  EXPECT_EQ(target_.records, (std::vector<std::string>{"2-", "4+", "4+"}));

  target_.records.clear();
  ASSERT_EQ(Remove(r), 0);
  // The mirror image of the install: marked while the file is still there, then not installed with
  // the file gone, then the same state once more at the end of the run.
  EXPECT_EQ(target_.records, (std::vector<std::string>{"2+", "1-", "1-"}));
}

TEST_F(IntegrityTest, ARecordThatCannotBeWrittenChangesNoFile) {
  Merge({Served("I", {{"i.dat", "to install"}}), Served("K", {{"k.dat", "installed"}})});
  const int32_t i = Id("I");
  const int32_t k = Id("K");
  Install({k});
  ASSERT_EQ(host_->Prepare({{i, kOperationInstall}, {k, kOperationUninstall}}), 0);
  // Set after the preparation, which needs no record. The first record of the processing run, the
  // one that announces the change, then fails, and neither the copy nor the delete may follow.
  target_.failRecords = true;
  EXPECT_EQ(host_->Process(), kResultIoFailed);
  EXPECT_FALSE(fs::exists(Local("i.dat")));
  EXPECT_EQ(ReadFile(Local("k.dat")), "installed");
  EXPECT_EQ(Status(k), "4/2");  // still installed, its removal still asked for
  EXPECT_NE(Status(i), "4/1");
}

TEST_F(IntegrityTest, AFileRowThatLeavesItsFolderIsNeverTouched) {
  Merge({Served("E", {{"e.dat", "evil's own"}}), Served("F", {{"f.dat", "fine"}})});
  const int32_t e = Id("E");
  const int32_t f = Id("F");
  Install({e});
  // The database says more than the description ever could: it came from
  // a target, and a target is not to be trusted.
  {
    RawDb raw(Data() + "/packages");
    // Two ways out of the folder that meet at the same victim.dat: E climbs in its file path, F in
    // its target folder. E's row claims mode 5, which asks for a delete on removal; F's has mode
    // 1, which asks for a download.
    ASSERT_TRUE(raw.Exec("insert into lmv_package_files (pkgid, file_path, md5, target_dir, source_path, mode) values (" +
                         std::to_string(e) + ", '../victim.dat', '" + Md5Hex("x") + "', '', '" + server_.Url("v") + "', 5)"));
    ASSERT_TRUE(raw.Exec("insert into lmv_package_files (pkgid, file_path, md5, target_dir, source_path, mode) values (" +
                         std::to_string(f) + ", 'victim.dat', '" + Md5Hex("x") + "', '..', '" + server_.Url("v") + "', 1)"));
  }
  // The server offers a body that matches the recorded checksum, so a download would pass the
  // check. The path is the one reason left to refuse it, and the request count of 0 shows that it
  // is refused before the transfer.
  server_.SetBody("v", "x");
  { std::ofstream(folder_.File("victim.dat"), std::ios::binary) << "the PC's own"; }

  ASSERT_EQ(Remove(e), 0);
  // The refused row does not block the package: its regular file is deleted and the removal is
  // completed.
  EXPECT_EQ(Status(e), "1/1");
  EXPECT_FALSE(fs::exists(Local("e.dat")));
  Install({f});
  EXPECT_EQ(ReadFile(Local("f.dat")), "fine");
  EXPECT_EQ(ReadFile(folder_.File("victim.dat")), "the PC's own");
  EXPECT_FALSE(fs::exists(folder_.File("victim.dat~")));
  EXPECT_EQ(server_.Requests("v"), 0);
}

TEST_F(IntegrityTest, DestroyingTheTransactionWhileAnInstallRunsWaitsForIt) {
  Merge({Served("D", {{"d.dat", "slow"}})});
  const int32_t d = Id("D");
  ASSERT_EQ(host_->Prepare({{d, kOperationInstall}}), 0);
  Latch entered;
  Latch release;
  // Starts at -1 so that a hook that does not reach its end can be told from one that found its
  // task destroyed, which stores 0.
  std::atomic<int> aliveAtEnd{-1};
  target_.onInstall = [&](ScriptedFileTask& task) {
    // Copied before the wait: if the task were destroyed in the meantime, reading the flag through
    // it would touch freed memory, while the copy stays valid.
    const std::shared_ptr<std::atomic<bool>> alive = task.Alive();
    entered.Open();
    release.Wait(2000ms);
    aliveAtEnd = alive->load() ? 1 : 0;
    // Only a task that is still whole may go on to its install.
    return aliveAtEnd == 1 ? TaskError() : TaskError::Cancelled();
  };
  host_->StartProcess();
  ASSERT_TRUE(entered.Wait(10s));
  // The reset has to block until the install is over, and this test opens the latch that ends the
  // install. On the test's own thread it would therefore wait for itself until the hook's two
  // seconds were up.
  std::thread destroyer([this] { host_.reset(); });
  // Gives the other thread time to get into the destruction while the hook is still held;
  // releasing at once could let the install finish before the reset begins.
  std::this_thread::sleep_for(100ms);
  release.Open();
  destroyer.join();
  EXPECT_EQ(aliveAtEnd.load(), 1);
}

TEST_F(IntegrityTest, ACancelledRemovalWhoseDeleteFailedKeepsThePackageInstalled) {
  Merge({Served("C", {{"c.dat", "kept"}})});
  const int32_t c = Id("C");
  Install({c});
  Latch entered;
  target_.onUninstall = [&](ScriptedFileTask& task) {
    entered.Open();
    // The user cancels while the delete runs, and the delete fails.
    for (int i = 0; i < 500 && !task.IsCancelled(); ++i) std::this_thread::sleep_for(10ms);
    // Returned in place of the local delete, so c.dat stays on disk. With no file lost the package
    // is still whole, and the cancelled run can put it back to "4/1" and drop the request.
    return TaskError::Failure(TaskError::kCategoryFileSystem, 5);
  };
  ASSERT_EQ(host_->Prepare({{c, kOperationUninstall}}), 0);
  host_->StartProcess();
  ASSERT_TRUE(entered.Wait(10s));
  host_->Cancel();
  EXPECT_EQ(host_->WaitForEnd(), kResultCancelled);
  EXPECT_EQ(Status(c), "4/1");
  EXPECT_EQ(ReadFile(Local("c.dat")), "kept");
}

TEST_F(IntegrityTest, ACancelledRemovalThatDeletedAFileIsFinishedByTheNextRun) {
  Merge({Served("H", {{"h1.dat", "one"}, {"h2.dat", "two"}})});
  const int32_t h = Id("H");
  Install({h});
  Latch second;
  target_.onUninstall = [&](ScriptedFileTask& task) {
    // Success lets the real delete of h1.dat run, while h2.dat is held and then fails. The package
    // has then lost one of its two files, which separates this case from the one above.
    if (task.GetFile().file_path == "h1.dat") return TaskError();
    second.Open();
    for (int i = 0; i < 500 && !task.IsCancelled(); ++i) std::this_thread::sleep_for(10ms);
    return TaskError::Failure(TaskError::kCategoryFileSystem, 5);
  };
  ASSERT_EQ(host_->Prepare({{h, kOperationUninstall}}), 0);
  host_->StartProcess();
  ASSERT_TRUE(second.Wait(10s));
  host_->Cancel();
  EXPECT_EQ(host_->WaitForEnd(), kResultCancelled);
  EXPECT_FALSE(fs::exists(Local("h1.dat")));
  EXPECT_EQ(Status(h), "2/1");  // no longer whole: being changed, not installed

  // Cleared before the next run, where the hook would hold h2.dat for five seconds and fail it
  // again.
  target_.onUninstall = nullptr;
  // No new preparation is needed: the status 2 left in the record is enough for a processing run
  // to finish the removal.
  ASSERT_EQ(host_->Process(), 0);
  EXPECT_EQ(Status(h), "1/1");
  EXPECT_FALSE(fs::exists(Local("h2.dat")));
}

TEST_F(IntegrityTest, AnInstallThatReportsCancelledIsNotInstalled) {
  Merge({Served("N", {{"n.dat", "never copied"}})});
  const int32_t n = Id("N");
  ASSERT_EQ(host_->Prepare({{n, kOperationInstall}}), 0);
  // A cancel can come from the task itself with no cancel of the run. The copy is skipped, so
  // treating this result as success would record a file that does not exist.
  target_.onInstall = [](ScriptedFileTask&) { return TaskError::Cancelled(); };
  EXPECT_EQ(host_->Process(), kResultCancelled);
  EXPECT_NE(Status(n), "4/1");
  EXPECT_NE(Modes(n), "5");
  EXPECT_FALSE(fs::exists(Local("n.dat")));
}

TEST(JobCallGuardTest, AClosedGuardRunsNothingAndACallThatThrowsLeavesIt) {
  // Held by pointer so that it can be given up at the end: a closing that hangs still uses the
  // guard, which must then not be destroyed with the test.
  auto guard = std::make_unique<JobCallGuard>();
  int runs = 0;
  std::function<int()> throwing = [&runs]() -> int {
    ++runs;
    throw std::runtime_error("the call failed");
  };
  // The second argument is what the wrapped call returns once the guard is closed, instead of
  // running the function.
  const std::function<int()> wrapped = guard->Wrap(throwing, -1);
  // The exception passes through to the caller, but the guard must count the call as finished all
  // the same. If it did not, CloseAndWait below would wait for a call that has long ended.
  EXPECT_THROW(wrapped(), std::runtime_error);
  EXPECT_EQ(runs, 1);

  // Closing waits only for a call that runs: none does.
  std::promise<void> closed;
  std::thread closer([&guard, &closed] {
    guard->CloseAndWait();
    closed.set_value();
  });
  const bool returned = closed.get_future().wait_for(5s) == std::future_status::ready;
  EXPECT_TRUE(returned);
  if (returned) {
    closer.join();
  } else {
    closer.detach();  // it would wait for ever, on a guard that must then stay
    guard.release();
  }
  // The wrapped function outlives the closing and can still be called; the unchanged run count
  // shows that the inner function was not entered.
  EXPECT_EQ(wrapped(), -1);
  EXPECT_EQ(runs, 1);
}

// --- Checks that read a file once ---------------------------------------------------

// What the install's check logs when it reads the prepared file again.
std::string CheckedAgain(const fs::path& prepared) {
  // Has to match the logged text exactly, path included, because the tests use it for the absence
  // of the message as well as for its presence.
  return "Prepared file \"" + prepared.string() + "\" is checked again before it is installed.";
}

TEST_F(IntegrityTest, APreparedFileChangedAfterItsCheckIsCheckedAgainAndRefused) {
  struct Change {
    const char* name;
    bool timeSetBack;  // the modification time put back to the verified file's
  };
  // The second case restores the modification time, so that size and time are both as they were
  // when the file was checked. Comparing those two alone would accept the changed file.
  const Change changes[] = {{"C1", false}, {"C2", true}};
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    const std::string body(70000, 'v');
    Merge({Served(change.name, {{std::string(change.name) + ".dat", body}})});
    const int32_t id = Id(change.name);
    ASSERT_EQ(host_->Prepare({{id, kOperationInstall}}), 0);
    const fs::path prepared = Local(std::string(change.name) + ".dat~");
    const fs::file_time_type verifiedTime = fs::last_write_time(prepared);
    {
      // Opening for reading and writing keeps the content; a plain output stream would empty the
      // file first. The byte at 1000 turns from "v" to "x" and the size stays 70000.
      std::fstream file(prepared, std::ios::binary | std::ios::in | std::ios::out);
      file.seekp(1000);
      file << "x";  // same size, one byte different
    }
    if (change.timeSetBack) {
      fs::last_write_time(prepared, verifiedTime);
    }
    ASSERT_EQ(fs::file_size(prepared), body.size());

    // Created after the preparation, so it collects the messages of the processing run and not
    // those of the first check.
    lmv::testing::CaptureSink sink("PackageFileTask");
    EXPECT_EQ(host_->Process(), kResultCheckFailed);
    EXPECT_TRUE(sink.Has(CheckedAgain(prepared)));
    EXPECT_TRUE(sink.Has("Prepared file \"" + prepared.string() + "\" no longer has its checksum."));
    EXPECT_NE(Status(id), "4/1");
    EXPECT_NE(Modes(id), "5");
    EXPECT_FALSE(fs::exists(Local(std::string(change.name) + ".dat")));
    // The next run starts clean: the changed file's package is taken out again.
    ASSERT_EQ(host_->Process(), 0);
  }
}

TEST_F(IntegrityTest, AnUnchangedVerifiedFileIsInstalledWithoutASecondReadAndAnUnknownOneIsReadAgain) {
  Merge({Served("U", {{"u.dat", std::string(5000, 'u')}}), Served("K", {{"k.dat", std::string(6000, 'k')}})});
  const int32_t u = Id("U");
  const int32_t k = Id("K");
  ASSERT_EQ(host_->Prepare({{u, kOperationInstall}, {k, kOperationInstall}}), 0);
  // As if K had been prepared by an earlier run of the program.
  VerifiedFiles::Shared().Forget(Local("k.dat~").string());

  lmv::testing::CaptureSink sink("PackageFileTask");
  ASSERT_EQ(host_->Process(), 0);
  // The result of the preparation's check is remembered under the file's path and is enough for U,
  // whose file has not changed since. K's entry was taken out above, so its file is read again
  // and, being intact, installed as well.
  EXPECT_FALSE(sink.Has(CheckedAgain(Local("u.dat~"))));
  EXPECT_TRUE(sink.Has(CheckedAgain(Local("k.dat~"))));
  EXPECT_EQ(Status(u), "4/1");
  EXPECT_EQ(Status(k), "4/1");
  EXPECT_EQ(ReadFile(Local("u.dat")), std::string(5000, 'u'));
  EXPECT_EQ(ReadFile(Local("k.dat")), std::string(6000, 'k'));
}

TEST_F(IntegrityTest, ADownloadCutShortIsNeverVerified) {
  const std::string body(200000, 'c');
  // The cuts cover no byte at all, a single one, a larger part and all but the last of the 200000
  // bytes.
  const uint64_t cuts[] = {0, 1, 65536, body.size() - 1};
  for (uint64_t cut : cuts) {
    SCOPED_TRACE(cut);
    // A name for each cut, such as "Cut65536", gives each round a fresh package, fresh rows and
    // its own server key, so nothing carries over from the round before.
    const std::string name = "Cut" + std::to_string(cut);
    Merge({Served(name, {{name + ".dat", body}})});
    const int32_t id = Id(name);
    // The first try and its retry are both cut.
    server_.Script(name + "-" + name + ".dat", {.body = body, .sendOnly = cut});
    server_.Script(name + "-" + name + ".dat", {.body = body, .sendOnly = cut});
    EXPECT_NE(host_->Prepare({{id, kOperationInstall}}), 0);
    EXPECT_EQ(server_.Requests(name + "-" + name + ".dat"), 2);
    // Mode 4 stands for a checked download, so no "4" may appear, whichever mode the failed file
    // ends in.
    EXPECT_EQ(Modes(id).find('4'), std::string::npos) << Modes(id);
    EXPECT_NE(Status(id), "3/4");
    // A download file may remain only while its row has mode 1; with another mode the file must be
    // gone.
    EXPECT_FALSE(fs::exists(Local(name + ".dat~")) && Modes(id) != "1");
  }
}

TEST_F(IntegrityTest, APackagesCheckIsRecordedWholeOrNotAtAll) {
  Merge({Served("V", {{"v1.dat", "first file"}, {"v2.dat", "second file"}})});
  const int32_t v = Id("V");
  // The status "prepared" cannot be written: the files' verified modes,
  // which go in the same commit, must not be written either.
  ASSERT_TRUE(RawDb(Data() + "/packages")
                  .Exec("CREATE TRIGGER refuse_prepared BEFORE UPDATE OF status ON lmv_packages "
                        "WHEN NEW.status = 3 BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  // The trigger is stored in the database file, so it also acts on the host's own connection. It
  // aborts the update to status 3, and the run has to report that as a database failure.
  EXPECT_EQ(host_->Prepare({{v, kOperationInstall}}), kResultDatabaseFailed);
  EXPECT_EQ(Modes(v), "33");  // downloaded, as on disk; never "verified" without "prepared"
  EXPECT_EQ(Status(v), "2/4");

  // The trigger would refuse the second run too. With it gone, the same request brings the modes
  // and the status forward together.
  ASSERT_TRUE(RawDb(Data() + "/packages").Exec("DROP TRIGGER refuse_prepared"));
  ASSERT_EQ(host_->Prepare({{v, kOperationInstall}}), 0);
  EXPECT_EQ(Modes(v), "44");
  EXPECT_EQ(Status(v), "3/4");
}

// A target whose working database is a copy of its own record.
class RecordCopyTarget : public ScriptedTarget {
public:
  bool WorksOnRecordCopy() const override { return true; }
};

TEST_F(IntegrityTest, OnlyAWorkingCopyOfATargetsRecordSkipsItsSyncs) {
  Merge({Served("D", {{"d.dat", "durable"}}), Served("W", {{"w.dat", "working"}})});
  // Asks through the host's own connection, because these settings belong to a connection and not
  // to the file; a separate RawDb would report its own values.
  auto setting = [this](const char* pragma) {
    ostrellib::sqlite::Command query(*host_->GetDatabase());
    EXPECT_TRUE(query.Create(pragma) && query.GetRow()) << pragma;
    return std::string(query.GetText(0) ? query.GetText(0) : "");
  };
  ASSERT_EQ(host_->Prepare({{Id("D"), kOperationInstall}}), 0);
  EXPECT_EQ(setting("PRAGMA synchronous"), "2");  // full
  EXPECT_EQ(setting("PRAGMA journal_mode"), "delete");

  RecordCopyTarget copy;
  // The switch comes between two runs. The next transaction takes the new target's answer and
  // relaxes the settings, which the run before had left at full durability.
  host_->SetFactory(&copy);
  ASSERT_EQ(host_->Prepare({{Id("W"), kOperationInstall}}), 0);
  EXPECT_EQ(setting("PRAGMA synchronous"), "0");  // off
  EXPECT_EQ(setting("PRAGMA journal_mode"), "memory");
  ASSERT_EQ(host_->Process(), 0);
  EXPECT_EQ(Status(Id("W")), "4/1");
  // The copy target is a local and is destroyed when the test body ends, before TearDown resets
  // the host, so the host must not go on pointing to it.
  host_->SetFactory(&target_);
}

} // namespace
} // namespace updaterlib::testing

