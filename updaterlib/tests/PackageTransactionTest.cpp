// Preparation and processing runs end to end: a scripted HTTP server on
// 127.0.0.1, the libcurl transport, job threads for the checksums and the
// installs, a real package database and real files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ostrellib/core/Md5.h"
#include "ostrellib/core/ThreadChecker.h"
#include "ostrellib/favorites/Favorites.h"
#include "ostrellib/system/AthrMan.h"
#include "platform/system/FileApi.h"
#include "tests/support/ProgramEnvironment.h"
#include "tests/support/ScopedWriteFault.h"
#include "tests/support/TempFolder.h"
#include "updaterlib/FavoritesCategories.h"
#include "updaterlib/PackageTransaction.h"
#include "updaterlib/TaskError.h"
#include "updaterlib/tests/PackageDbTestSupport.h"
#include "updaterlib/tests/TransactionTestHost.h"

namespace updaterlib::testing {
namespace {

namespace fs = std::filesystem;
using lmv::testing::ScopedWriteFault;

// Computes the expected checksum from the bytes in memory, for the records given to the database
// and for comparing files on disk. The length goes in as int32_t, so the data has to stay below 2
// GiB.
std::string Md5Hex(const std::string& data) {
  ostrellib::core::Md5Context context;
  context.Update(data.data(), static_cast<int32_t>(data.size()));
  context.Final();
  return context.HexDigest();
}

std::string ReadFile(const fs::path& path) { return lmv::testing::ReadWholeFile(path.string()); }

// Builds text that depends on the name and on the position, so different files, or shifted parts
// of one file, do not share a checksum. For "A1a1.dat" the first piece is "A1a1.dat:0;", 11
// characters long, so the next is "A1a1.dat:11;"; resize then cuts the last piece to the exact
// size. Size 0 gives an empty body.
std::string Content(const std::string& name, size_t size) {
  std::string text;
  while (text.size() < size) text += name + ":" + std::to_string(text.size()) + ";";
  text.resize(size);
  return text;
}

// Drives a host through whole runs: Served puts bodies on the server and builds the matching
// record, Merge writes records to the database, and the host then prepares and processes by
// package id. The results are read back through separate RawDb connections and from the disk, not
// from the host's own objects.
class TransactionTest : public ::testing::Test {
protected:
  void SetUp() override { host_ = std::make_unique<TestHost>(folder_.Path()); }
  // The host goes first, while the folder, the server and the job manager it works with still
  // exist.
  void TearDown() override { host_.reset(); }

  // A package of the given files (name -> size) served by the server.
  Package Served(const std::string& name, const std::string& version,
                 const std::vector<std::pair<std::string, size_t>>& files, const std::string& dir = "maps") {
    Package package(name, version, kTypeMap, false);
    package.status = kStatusNotInstalled;
    package.operation = kOperationNone;
    package.translation = name;
    package.group_names = {"g"};
    // The server key holds name, version and file, as in "A1a1.dat", but bodies_ is keyed by the
    // file alone. Serving a second version with the same file name therefore replaces the
    // remembered body, though not the one on the server.
    for (const auto& [file, size] : files) {
      const std::string body = Content(name + version + file, size);
      server_.SetBody(name + version + file, body);
      bodies_[file] = body;
      package.files.push_back(MakeFile(file, dir, Md5Hex(body).c_str(), server_.Url(name + version + file)));
      package.size += static_cast<uint32_t>(size);
    }
    return package;
  }

  void Merge(const std::vector<Package>& packages) {
    // A fatal assertion in a helper leaves just the helper, not the test that called it; the test
    // goes on and fails at a later step, usually in Id.
    ASSERT_EQ(host_->GetDatabase()->UpdateDatabase({MakeGroup("g")}, packages), 0);
  }

  // Looks the id up by name and version because two versions of one package can be in the table
  // together. The text has to be a number, or std::stoi throws.
  int32_t Id(const std::string& name, const std::string& version) {
    RawDb raw(folder_.File("packages"));
    return std::stoi(raw.Text("select id from lmv_packages where name='" + name + "' and version='" + version + "'"));
  }
  std::string Row(const std::string& sql) { return RawDb(folder_.File("packages")).Text(sql); }
  // Gives status and operation as one text. In these tests "1/1" is not installed with nothing
  // asked for, "2/4" an unfinished install, "3/4" prepared for install, "4/1" installed and "4/2"
  // installed but marked for removal.
  std::string Status(int32_t id) {
    return Row("select status || '/' || operation from lmv_packages where id=" + std::to_string(id));
  }
  // Joins the file modes in row order, one digit for each file: "44" is two checked downloads,
  // "55" two installed files. The text can be read this way because the modes have one digit.
  std::string Modes(int32_t id) {
    RawDb raw(folder_.File("packages"));
    std::string modes;
    for (const auto& row : raw.Rows("select mode from lmv_package_files where pkgid=" + std::to_string(id) + " order by id"))
      modes += row;
    return modes;
  }
  fs::path Local(const std::string& file, const std::string& dir = "maps") { return fs::path(folder_.Path()) / dir / file; }

  // No package is marked installed unless every file is in place with its checksum.
  void ExpectInstalledPackagesWhole() {
    RawDb raw(folder_.File("packages"));
    for (const auto& row : raw.Rows("select f.target_dir, f.file_path, f.md5, f.mode from lmv_package_files f "
                                    "join lmv_packages p on p.id = f.pkgid where p.status = 4")) {
      // An empty target_dir still yields a part, since getline returns the empty text before the
      // first bar: a row "|b.dat|<md5>|5" splits into four parts. The mode comes last and is not
      // empty, so no part is lost at the end.
      std::vector<std::string> parts;
      std::stringstream split(row);
      for (std::string part; std::getline(split, part, '|');) parts.push_back(part);
      ASSERT_EQ(parts.size(), 4u) << row;
      const fs::path path = fs::path(folder_.Path()) / parts[0] / parts[1];
      EXPECT_TRUE(fs::exists(path)) << row;
      EXPECT_EQ(Md5Hex(ReadFile(path)), parts[2]) << row;
      EXPECT_EQ(parts[3], "5") << row;
    }
  }
  // The working folder is this target: every file in it is the database or
  // one its records account for, an installed file (mode 5) under its name
  // or a download (modes 2 to 4) under its name followed by "~".
  void ExpectEveryFileAccountedFor() {
    std::set<std::string> accounted = {"packages"};
    RawDb raw(folder_.File("packages"));
    for (const auto& row : raw.Rows("select mode || '|' || target_dir || '|' || file_path from lmv_package_files "
                                    "where mode between 2 and 5")) {
      // For "5|maps|a.dat" the bars are at 1 and 6, so dir is the 4 characters from position 2 and
      // path becomes "maps/a.dat". With an empty folder the bars are adjacent, dir is empty and no
      // slash is put in front of the name.
      const size_t first = row.find('|');
      const size_t second = row.find('|', first + 1);
      const std::string dir = row.substr(first + 1, second - first - 1);
      const std::string path = (dir.empty() ? "" : dir + "/") + row.substr(second + 1);
      accounted.insert(row.substr(0, first) == "5" ? path : path + "~");
    }
    for (const auto& entry : fs::recursive_directory_iterator(folder_.Path())) {
      const std::string file = fs::relative(entry.path(), folder_.Path()).generic_string();
      // The check runs in one direction: a file on disk needs a record, but a recorded file that
      // is absent is not reported here. Files below "updates/" are left out, found by rfind at
      // position 0, which tests for a prefix.
      if (entry.is_regular_file() && file.rfind("updates/", 0) != 0) {
        EXPECT_EQ(accounted.count(file), 1u) << file;
      }
    }
  }
  // Looks for the "~" that marks a download beside its final name, anywhere below the working
  // folder. It shows that a run has cleaned up after itself, whichever package the file belonged
  // to.
  bool AnyTemporaryFile() {
    for (const auto& entry : fs::recursive_directory_iterator(folder_.Path()))
      if (entry.path().string().back() == '~') return true;
    return false;
  }

  // Declared first, so it is built before the folder, the server and the host and destroyed after
  // them. The tests do not name it; it is here for its lifetime.
  AthrMan jobs_;
  TempFolder folder_;
  ScriptedServer server_;
  std::unique_ptr<TestHost> host_;
  std::map<std::string, std::string> bodies_;
};

TEST_F(TransactionTest, PrepareThenProcessInstallsTwoPackagesAndAnUpgradeRemovesTheOldFiles) {
  // The two packages cover the edge cases along with the plain one: a2.dat has no bytes, and B has
  // an empty target folder, so b.dat lies directly in the working folder.
  Merge({Served("A", "1", {{"a1.dat", 3000}, {"a2.dat", 0}}), Served("B", "1", {{"b.dat", 5000}}, "")});
  const int32_t a = Id("A", "1");
  const int32_t b = Id("B", "1");

  ASSERT_EQ(host_->Prepare({{a, kOperationInstall}, {b, kOperationInstall}}), 0);
  EXPECT_EQ(Status(a), "3/4");
  EXPECT_EQ(Status(b), "3/4");
  EXPECT_EQ(Modes(a), "44");
  EXPECT_EQ(ReadFile(Local("a1.dat~")), bodies_["a1.dat"]);
  EXPECT_TRUE(fs::exists(Local("a2.dat~")));  // an empty body is a valid file
  EXPECT_EQ(fs::file_size(Local("a2.dat~")), 0u);
  EXPECT_EQ(ReadFile(Local("b.dat~", "")), bodies_["b.dat"]);
  // The final name must stay free until Process; a preparation writes only the "~" file beside it.
  EXPECT_FALSE(fs::exists(Local("a1.dat")));
  EXPECT_GT(host_->DownloadReports(), 0);

  ASSERT_EQ(host_->Process(), 0);
  EXPECT_EQ(Status(a), "4/1");
  EXPECT_EQ(Status(b), "4/1");
  EXPECT_EQ(Modes(a), "55");
  EXPECT_EQ(ReadFile(Local("a1.dat")), bodies_["a1.dat"]);
  EXPECT_FALSE(fs::exists(Local("a1.dat~")));
  EXPECT_EQ(ReadFile(Local("b.dat", "")), bodies_["b.dat"]);
  ExpectInstalledPackagesWhole();

  // A new version replaces A: preparing it downloads the new version and
  // marks the old one for removal but leaves the target as it is;
  // processing removes the old version and installs the new one.
  Merge({Served("A", "2", {{"a3.dat", 2000}}), Served("B", "1", {{"b.dat", 5000}}, "")});
  // The second description repeats B unchanged and leaves out A version 1. The old row survives
  // the merge because that version is installed, which is why its id can still be checked below.
  const int32_t a2 = Id("A", "2");
  // Only the new version is asked for. The removal of version 1, seen as "4/2" below, is added by
  // the preparation itself.
  ASSERT_EQ(host_->Prepare({{a2, kOperationInstall}}), 0);
  EXPECT_EQ(Status(a2), "3/4");
  EXPECT_EQ(Modes(a2), "4");
  EXPECT_EQ(Status(a), "4/2");
  EXPECT_EQ(ReadFile(Local("a1.dat")), bodies_["a1.dat"]);
  EXPECT_TRUE(fs::exists(Local("a2.dat")));
  ExpectInstalledPackagesWhole();
  ASSERT_EQ(host_->Process(), 0);
  // The row itself goes, not just its status: version 1 is in no current description, so nothing
  // is left to offer once its files are removed.
  EXPECT_EQ(Row("select count(*) from lmv_packages where id=" + std::to_string(a)), "0");
  EXPECT_FALSE(fs::exists(Local("a1.dat")));
  EXPECT_FALSE(fs::exists(Local("a2.dat")));
  EXPECT_EQ(Status(a2), "4/1");
  EXPECT_EQ(Status(b), "4/1");
  EXPECT_EQ(ReadFile(Local("a3.dat")), bodies_["a3.dat"]);
  EXPECT_FALSE(AnyTemporaryFile());
  ExpectInstalledPackagesWhole();
}

// One scripted course of the first file's download. The second file is served correctly in each
// case, so the code, the status and the request count come from the first file alone.
struct FailureCase {
  const char* name;
  std::vector<ScriptedServer::Answer> answers;  // for the first file, before its right body
  int32_t code;
  const char* status;  // of the package after the run
  int requests;        // of the first file
};

class FailureTest : public TransactionTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTest, EndsWithItsCodeAndNothingHalfInstalled) {
  const FailureCase& c = GetParam();
  Merge({Served("P", "1", {{"p1.dat", 4000}, {"p2.dat", 1000}})});
  const int32_t p = Id("P", "1");
  for (const auto& answer : c.answers) server_.Script("P1p1.dat", answer);

  EXPECT_EQ(host_->Prepare({{p, kOperationInstall}}), c.code);
  EXPECT_EQ(Status(p), c.status);
  EXPECT_EQ(server_.Requests("P1p1.dat"), c.requests);
  ExpectInstalledPackagesWhole();
  ExpectEveryFileAccountedFor();
  // Processing afterwards never installs what was not prepared.
  const int32_t processed = host_->Process();
  // After a failed preparation the code that Process returns is left open; what has to hold is
  // that the package does not become installed and that the disk still agrees with the records.
  if (c.code == 0) {
    EXPECT_EQ(processed, 0);
    EXPECT_EQ(Status(p), "4/1");
  } else {
    EXPECT_NE(Status(p), "4/1");
  }
  ExpectInstalledPackagesWhole();
  ExpectEveryFileAccountedFor();
}

// Arrives with status 200, so the transfer counts as successful and just the checksum can tell
// that the body is wrong.
ScriptedServer::Answer Wrong() { return {200, "not the right body", false}; }
ScriptedServer::Answer Code(int status) { return {status, "error page", false}; }

// A wrong body and a 404 are both asked for a second time, while a 503 ends the file after one
// request. WrongBodyTwice scripts four wrong answers although two are used: a third request would
// get another wrong body and show in the count.
INSTANTIATE_TEST_SUITE_P(
    Answers, FailureTest,
    ::testing::Values(FailureCase{"WrongBodyOnce", {Wrong()}, 0, "3/4", 2},
                      FailureCase{"WrongBodyTwice", {Wrong(), Wrong(), Wrong(), Wrong()}, kResultCheckFailed, "2/4", 2},
                      FailureCase{"ServiceUnavailable", {Code(503)}, kResultDownloadFailed, "2/4", 1},
                      FailureCase{"NotFoundTwice", {Code(404), Code(404)}, kResultDownloadFailed, "2/4", 2},
                      FailureCase{"NotFoundOnce", {Code(404)}, 0, "3/4", 2}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(TransactionTest, AFullDiskInTheWorkingFolderFailsThePreparationAndASecondRunCompletes) {
  Merge({Served("D", "1", {{"d1.dat", 3000}, {"d2.dat", 3000}})});
  const int32_t d = Id("D", "1");
  // Either file of 3000 bytes fits below the limit of 4000, but the two together need 6000, so the
  // failure comes after part of the package has been written.
  ScopedWriteFault diskFull(4000);  // the disk fills up during the second file
  const int32_t code = host_->Prepare({{d, kOperationInstall}});
  // Writing has to work again before the Process below, which would otherwise fail for the same
  // reason and prove nothing about the leftover state.
  diskFull.Off();
  EXPECT_EQ(code, kResultDownloadFailed);
  EXPECT_NE(Status(d), "3/4");
  EXPECT_NE(Status(d), "4/1");
  ExpectInstalledPackagesWhole();
  EXPECT_NE(host_->Process(), -1);
  EXPECT_NE(Status(d), "4/1");
  ExpectInstalledPackagesWhole();

  // With room again, the same request prepares and installs the package.
  ASSERT_EQ(host_->Prepare({{d, kOperationInstall}}), 0);
  ASSERT_EQ(host_->Process(), 0);
  EXPECT_EQ(Status(d), "4/1");
  EXPECT_EQ(ReadFile(Local("d1.dat")), bodies_["d1.dat"]);
  EXPECT_EQ(ReadFile(Local("d2.dat")), bodies_["d2.dat"]);
  EXPECT_FALSE(AnyTemporaryFile());
  ExpectInstalledPackagesWhole();
}

TEST_F(TransactionTest, CancelDuringADownloadRevertsEverything) {
  Merge({Served("Q", "1", {{"q0.dat", 800}}), Served("R", "1", {{"r.dat", 20000}})});
  // Q is small and asked for first, so it can be finished by the time R is cancelled; this shows
  // that the cancel reaches back to packages already prepared in the same run.
  const int32_t q = Id("Q", "1");
  const int32_t r = Id("R", "1");
  server_.Script("R1r.dat", {200, bodies_["r.dat"], true});

  host_->StartPrepare({{q, kOperationInstall}, {r, kOperationInstall}});
  // Waits up to 200 times 10 ms, about two seconds, for R's download file to appear, and then a
  // little longer, so that the cancel falls into the transfer and not before it.
  for (int i = 0; i < 200 && !fs::exists(Local("r.dat~")); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  host_->Cancel();
  EXPECT_EQ(host_->WaitForEnd(), kResultCancelled);
  // The end of a run is reported once, even though the cancel comes from outside while a download
  // is active.
  EXPECT_EQ(host_->Ends(), 1);
  EXPECT_EQ(Status(q), "1/1");  // prepared in this run, reverted too
  EXPECT_EQ(Status(r), "1/1");
  EXPECT_EQ(Modes(q), "1");
  EXPECT_EQ(Modes(r), "1");
  EXPECT_FALSE(AnyTemporaryFile());
  ExpectInstalledPackagesWhole();
  ExpectEveryFileAccountedFor();
}

TEST_F(TransactionTest, RemovingAPreparedPackageKeepsTheInstalledVersionsFile) {
  // Version 1 is installed at maps/same.dat; version 2 uses the same path.
  Merge({Served("S", "1", {{"same.dat", 1000}})});
  const int32_t s1 = Id("S", "1");
  ASSERT_EQ(host_->Prepare({{s1, kOperationInstall}}), 0);
  ASSERT_EQ(host_->Process(), 0);
  // Has to be read before version 2 is served: that replaces bodies_["same.dat"] with the 1500
  // bytes of version 2, and the map could no longer tell what version 1 installed.
  const std::string installed = ReadFile(Local("same.dat"));

  // Version 2, with the same path, was left prepared (its download beside it).
  Merge({Served("S", "1", {{"same.dat", 1000}}), Served("S", "2", {{"same.dat", 1500}})});
  const int32_t s2 = Id("S", "2");
  {
    // The state is written by SQL because a real preparation of version 2 would also mark version
    // 1 for removal, as in the upgrade test. The block closes this second connection before the
    // host goes on.
    RawDb raw(folder_.File("packages"));
    ASSERT_TRUE(raw.Exec("update lmv_packages set status=3 where id=" + std::to_string(s2)));
    ASSERT_TRUE(raw.Exec("update lmv_package_files set mode=4 where pkgid=" + std::to_string(s2)));
  }
  { std::ofstream(Local("same.dat~"), std::ios::binary) << bodies_["same.dat"]; }
  // The user changes their mind: version 2 is removed again (by the
  // processing run; the preparation leaves it as it is).
  ASSERT_EQ(host_->Prepare({{s2, kOperationUninstall}}), 0);
  EXPECT_EQ(Status(s2), "3/2");
  EXPECT_TRUE(fs::exists(Local("same.dat~")));
  ASSERT_EQ(host_->Process(), 0);
  EXPECT_EQ(Status(s2), "1/1");
  // Both versions name the same path, so removing version 2 must take just its "~" file. Deleting
  // by the recorded final name would destroy the file of version 1, which is still installed.
  EXPECT_EQ(ReadFile(Local("same.dat")), installed);
  EXPECT_FALSE(fs::exists(Local("same.dat~")));
  EXPECT_EQ(Status(s1), "4/1");
  ExpectInstalledPackagesWhole();
}

TEST_F(TransactionTest, APreparedFileThatChangedIsNotInstalled) {
  Merge({Served("T", "1", {{"t.dat", 2000}})});
  const int32_t t = Id("T", "1");
  ASSERT_EQ(host_->Prepare({{t, kOperationInstall}}), 0);
  { std::ofstream(Local("t.dat~"), std::ios::binary | std::ios::trunc) << "tampered"; }
  // The record still says prepared and the file still exists, so the failure can only come from
  // Process looking at the content again before it installs.
  EXPECT_EQ(host_->Process(), kResultCheckFailed);
  EXPECT_NE(Status(t), "4/1");
  EXPECT_FALSE(fs::exists(Local("t.dat")));
  ExpectInstalledPackagesWhole();
}

TEST_F(TransactionTest, AFileWithoutAddressFailsThePackage) {
  Package package = Served("U", "1", {{"u.dat", 100}});
  package.files[0].source_path = "";
  // The merge takes the package as it is; the failure shows in the preparation.
  Merge({package});
  const int32_t u = Id("U", "1");
  EXPECT_EQ(host_->Prepare({{u, kOperationInstall}}), 17);
  EXPECT_NE(Status(u), "3/4");
  ExpectInstalledPackagesWhole();
}

// A transaction lives on the service thread: the checked builds stop a call
// from any other thread at once.
using TransactionDeathTest = TransactionTest;

TEST_F(TransactionDeathTest, ACallFromAThreadOtherThanTheServiceThreadIsStopped) {
  if (!ostrellib::core::ThreadChecksEnabled()) {
    GTEST_SKIP() << "built without thread checks (NDEBUG without LMV_THREAD_CHECKS)";
  }
  // The process already has other threads, such as the host's service thread. In this style
  // googletest starts the test program again for the death check, so the merge and the preparation
  // above are repeated in the child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Merge({Served("A", "1", {{"a.dat", 100}})});
  // The transaction stays with the host after the run has ended; without this run there would be
  // no object to call Abort on.
  ASSERT_EQ(host_->Prepare({{Id("A", "1"), kOperationInstall}}), 0);
  PackageTransaction* transaction = host_->Runs().Transaction();
  ASSERT_NE(transaction, nullptr);
  EXPECT_DEATH(transaction->Abort(),
               "Thread check failed: .*PackageTransaction::Abort.* called on PackageTransaction from thread");
}

TEST_F(TransactionTest, FilesInSubfoldersOfTheirPathAreDownloadedAndInstalledThere) {
  // Covers both ways to reach a subfolder: N has its folders in the file path and an empty target
  // folder, M has two levels in the target folder and one more in the path. None of these folders
  // is created by the test.
  Merge({Served("N", "1", {{"sub/deeper/n.dat", 700}}, ""), Served("M", "1", {{"x/m.dat", 900}}, "maps/world")});
  const int32_t n = Id("N", "1");
  const int32_t m = Id("M", "1");

  ASSERT_EQ(host_->Prepare({{n, kOperationInstall}, {m, kOperationInstall}}), 0);
  EXPECT_EQ(Status(n), "3/4");
  EXPECT_EQ(Status(m), "3/4");
  EXPECT_EQ(ReadFile(Local("sub/deeper/n.dat~", "")), bodies_["sub/deeper/n.dat"]);
  EXPECT_EQ(ReadFile(Local("x/m.dat~", "maps/world")), bodies_["x/m.dat"]);

  ASSERT_EQ(host_->Process(), 0);
  EXPECT_EQ(ReadFile(Local("sub/deeper/n.dat", "")), bodies_["sub/deeper/n.dat"]);
  EXPECT_EQ(ReadFile(Local("x/m.dat", "maps/world")), bodies_["x/m.dat"]);
  EXPECT_FALSE(AnyTemporaryFile());
  ExpectInstalledPackagesWhole();
}

TEST_F(TransactionTest, APackageThatCannotBePreparedFailsAloneAndTheOthersArePrepared) {
  Package missing = Served("X", "1", {{"x.dat", 300}});
  // Two answers are needed, since one 404 would be made good by the second request. X is also
  // first in the request, so the others have to go on after a failure and not just before one.
  server_.Script("X1x.dat", Code(404));
  server_.Script("X1x.dat", Code(404));
  Merge({missing, Served("G", "1", {{"g.dat", 400}}), Served("H", "1", {{"h/h.dat", 500}}, "")});
  const int32_t x = Id("X", "1");
  const int32_t g = Id("G", "1");
  const int32_t h = Id("H", "1");

  EXPECT_EQ(host_->Prepare({{x, kOperationInstall}, {g, kOperationInstall}, {h, kOperationInstall}}),
            kResultDownloadFailed);
  EXPECT_EQ(host_->Ends(), 1);
  EXPECT_EQ(Status(x), "2/4");
  EXPECT_EQ(Status(g), "3/4");
  EXPECT_EQ(Status(h), "3/4");
  EXPECT_EQ(server_.Requests("X1x.dat"), 2);

  // Processing installs what was prepared and takes the unfinished one back.
  ASSERT_EQ(host_->Process(), 0);
  EXPECT_EQ(Status(g), "4/1");
  EXPECT_EQ(Status(h), "4/1");
  EXPECT_EQ(ReadFile(Local("h/h.dat", "")), bodies_["h/h.dat"]);
  EXPECT_NE(Status(x), "4/1");
  EXPECT_FALSE(AnyTemporaryFile());
  ExpectInstalledPackagesWhole();
}

// Stands in for the favourites store: counts the closings and notes whether
// the run already held a transaction at the first one.
class FavoritesStandIn : public FavoritesCategories {
public:
  // Registers itself for the whole program and takes itself out again in the destructor. As a
  // local of the test it is gone before TearDown resets the host it refers to.
  explicit FavoritesStandIn(TestHost& host) : host_(host) { SetFavoritesCategories(this); }
  ~FavoritesStandIn() override { SetFavoritesCategories(nullptr); }
  void CloseCategories() override {
    // The post-increment lets the first closing alone record the answer; a later one, with the
    // transaction already built, cannot overwrite it.
    if (closings_++ == 0) transactionBuilt_ = host_.Runs().Transaction() != nullptr;
  }
  int Closings() const { return closings_.load(); }
  bool TransactionBuiltBefore() const { return transactionBuilt_.load(); }

private:
  TestHost& host_;
  // Atomic because a closing may arrive on the host's thread while the test reads from its own.
  std::atomic<int> closings_{0};
  std::atomic<bool> transactionBuilt_{false};
};

TEST_F(TransactionTest, APreparationClosesTheFavouritesBeforeItBuildsItsTransaction) {
  Merge({Served("F", "1", {{"f.dat", 500}})});
  const int32_t f = Id("F", "1");
  FavoritesStandIn favorites(*host_);

  ASSERT_EQ(host_->Prepare({{f + 100, kOperationInstall}}), 0);  // nothing to prepare: no transaction
  EXPECT_EQ(favorites.Closings(), 0);

  ASSERT_EQ(host_->Prepare({{f, kOperationInstall}}), 0);
  EXPECT_EQ(favorites.Closings(), 1);
  EXPECT_FALSE(favorites.TransactionBuiltBefore());

  ASSERT_EQ(host_->Process(), 0);
  EXPECT_EQ(favorites.Closings(), 1) << "only preparations close the favourites";
  EXPECT_EQ(Status(f), "4/1");
}

// How many of this process's open descriptors name a file below folder.
int OpenFilesUnder(const fs::path& folder) {
  // The links in /proc/self/fd hold resolved paths, so the folder is resolved too. The slash at
  // the end keeps a sibling whose name merely starts the same way from being counted.
  const std::string prefix = fs::weakly_canonical(folder).string() + "/";
  int count = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const fs::path target = fs::read_symlink(entry.path(), error);
    // A descriptor can close between the listing and the reading of its link, so a failed read is
    // skipped. Sockets and pipes have link texts that do not start with the folder and drop out as
    // well.
    if (!error && target.string().rfind(prefix, 0) == 0) ++count;
  }
  return count;
}

// The real store, with no stand-in registered: a preparation closes its
// open category files before it changes packages.
TEST_F(TransactionTest, APreparationClosesTheOpenFavouriteCategoryFiles) {
  lmv::testing::ProgramEnvironment program;
  ASSERT_TRUE(program.SetDataFolder(folder_.MakeFolder("data")));
  Merge({Served("F", "1", {{"f.dat", 500}})});
  const int32_t f = Id("F", "1");

  ostrellib::favorites::Favorites store;
  ASSERT_EQ(store.Load(), 1);
  ASSERT_NE(store.AddCategory("Trips"), nullptr);
  const fs::path favorites = folder_ / "data/Favorites";
  // Proves that files are open before the run; without it the count of 0 after the preparation
  // could hold for a store that opened nothing.
  ASSERT_GE(OpenFilesUnder(favorites), 2);

  ASSERT_EQ(host_->Prepare({{f, kOperationInstall}}), 0);
  EXPECT_EQ(OpenFilesUnder(favorites), 0);
  EXPECT_EQ(store.FindCategory("Trips"), nullptr);
  EXPECT_EQ(store.CategoryCount(), 0u);

  // The store can load again, and processing leaves it alone.
  EXPECT_EQ(store.Load(), 2);
  // Runs with the store loaded again, so the lookup of "Trips" after it shows that a processing
  // run does not close the categories.
  ASSERT_EQ(host_->Process(), 0);
  EXPECT_NE(store.FindCategory("Trips"), nullptr);
  EXPECT_EQ(Status(f), "4/1");
}

} // namespace
} // namespace updaterlib::testing
