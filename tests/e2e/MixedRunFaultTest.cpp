// The fault table: a mixed run (install two packages, remove one, upgrade
// one) onto the emulated handheld and onto a card folder, met by the faults
// of an unlucky user: a refused open or delete, the handheld gone after any
// number of bytes, a full card, a failed download, a cancel at several
// points, the wizard closed while a file is copied. After each faulty run
// the target's database is whole, says nothing that is not true of the
// files on the target and accounts for every file there (a failed or
// cancelled download leaves the target as it was); a second run with the
// fault cleared brings the target to exactly the requested state. A hostile
// database on a card touches nothing outside the card.
#include <sqlite3.h>

#include <algorithm>
#include <set>

#include "platform/system/FileApi.h"
#include "tests/e2e/InstallFixture.h"
#include "updaterlib/TaskError.h"
#include "updaterlib/UpdaterEvents.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kCards = "Cards=Storage Card:32M\n";

CatalogueFile MakeFile(std::string dir, std::string path, size_t size, uint32_t seed) {
  CatalogueFile file{std::move(dir), std::move(path), PatternBytes(size, seed), ""};
  file.md5 = Md5Hex(file.bytes);
  return file;
}

std::vector<CataloguePackage> VersionOne() {
  return {
      {"alpha", {MakeFile("Maps", "alpha.lmm", 40000, 1), MakeFile("Maps", "alpha.idx", 3000, 2)}},
      {"beta", {MakeFile("Voices/Beta", "beta.ogg", 20000, 3), MakeFile("Voices/Beta", "beta.txt", 500, 4)}},
      {"gamma", {MakeFile("", "gamma.txt", 1000, 5), MakeFile("Data", "gamma.bin", 70000, 6)}},
      {"delta", {MakeFile("Data", "delta.bin", 10000, 7)}},
  };
}

// Beta's second version: its voice changes, one file goes, one comes.
std::vector<CataloguePackage> VersionTwo() {
  std::vector<CataloguePackage> packages = VersionOne();
  packages[1] = {"beta", {MakeFile("Voices/Beta", "beta.ogg", 25000, 13), MakeFile("Voices/Beta", "beta.cfg", 300, 14)},
                 "2"};
  return packages;
}

// Install alpha and gamma, remove delta, upgrade beta.
PackageOperations MixedRun() { return {{"alpha", 4}, {"gamma", 4}, {"beta@2", 4}, {"delta", 2}}; }

struct FaultCase {
  std::string name;
  std::function<void()> arrange;  // sets the fault up before the faulty run
  RunFaults faults;
  std::function<void()> clear;    // clears it before the second run
  std::function<void()> check;    // what the faulty run leaves besides
  bool targetUnchanged = false;   // a failed or cancelled download
  bool completes = false;         // the fault does not stop the run
};

class MixedRunFaultTest : public InstallFixture, public ::testing::WithParamInterface<bool> {
protected:
  void SetUp() override {
    InstallFixture::SetUp();
    if (OnHandheld()) {
      Control(kCards);
      ChooseHandheld();
    } else {
      ChooseCard();
    }
    UseCatalogue(VersionOne());
    const InstallRun baseline = driver->Run({{"beta", 4}, {"delta", 4}});
    ASSERT_TRUE(baseline.Completed());
    snapshot = temp / "snapshot";
    fs::copy(productFolder, snapshot, fs::copy_options::recursive);
    UseCatalogue(VersionTwo());
  }
  void TearDown() override {
    platform::SetWriteFaultAfterBytes(-1);
    InstallFixture::TearDown();
  }

  bool OnHandheld() const { return GetParam(); }

  void UseCatalogue(std::vector<CataloguePackage> packages) {
    driver.reset();
    catalogue = std::make_unique<UpdateCatalogue>(std::move(packages));
    driver = std::make_unique<WizardDriver>(catalogue->DescriptionUrl());
  }

  // The target as the baseline left it, an empty working folder, no fault.
  void Restore() {
    fs::permissions(productFolder, fs::perms::owner_all, fs::perm_options::add);
    for (const auto& entry : fs::recursive_directory_iterator(productFolder)) {
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
    }
    fs::remove_all(productFolder);
    fs::copy(snapshot, productFolder, fs::copy_options::recursive);
    fs::remove_all(WorkingFolder());
    fs::create_directories(WorkingFolder());
    platform::SetWriteFaultAfterBytes(-1);
    if (OnHandheld()) {
      Control(kCards);
    }
  }

  // The package of that name and version, of either catalogue.
  static CataloguePackage Of(const std::string& name, const std::string& version) {
    for (const auto& list : {VersionOne(), VersionTwo()}) {
      for (const CataloguePackage& package : list) {
        if (package.name == name && package.version == version) {
          return package;
        }
      }
    }
    throw std::out_of_range(name + "/" + version);
  }

  // Whole, and every package it calls installed has all its files in place.
  void ExpectTrue() {
    const TargetDatabase db = ReadTargetDatabase(TargetDatabasePath());
    ASSERT_TRUE(db.exists);
    ASSERT_TRUE(db.whole);
    for (const auto& [key, status] : db.statusByNameAndVersion) {
      if (status == 4) {
        const size_t slash = key.find('/');
        EXPECT_TRUE(AllFilesInPlace(productFolder, Of(key.substr(0, slash), key.substr(slash + 1)))) << key;
      }
    }
  }

  // Byte for byte what the baseline left.
  void ExpectUnchanged() {
    ASSERT_EQ(FilesBelow(productFolder), FilesBelow(snapshot));
    for (const std::string& file : FilesBelow(snapshot)) {
      EXPECT_EQ(TempFolder::Read(productFolder + "/" + file), TempFolder::Read(snapshot + "/" + file)) << file;
    }
  }

  // Exactly what the mixed run asks for: alpha, gamma and beta's second
  // version installed, delta and beta's first version gone, nothing else.
  void ExpectRequestedState() {
    const TargetDatabase db = ReadTargetDatabase(TargetDatabasePath());
    ASSERT_TRUE(db.whole);
    auto status = [&db](const std::string& key) {
      return db.statusByNameAndVersion.count(key) ? db.statusByNameAndVersion.at(key) : -1;
    };
    EXPECT_EQ(status("alpha/1"), 4);
    EXPECT_EQ(status("gamma/1"), 4);
    EXPECT_EQ(status("beta/2"), 4);
    EXPECT_EQ(status("delta/1"), 1);
    EXPECT_NE(status("beta/1"), 4);
    std::vector<std::string> expected = {"package.dat", "packages"};
    for (const std::string name : {"alpha", "gamma", "beta"}) {
      const CataloguePackage package = Of(name, name == "beta" ? "2" : "1");
      EXPECT_TRUE(AllFilesInPlace(productFolder, package)) << name;
      for (const CatalogueFile& file : package.files) {
        expected.push_back((file.targetDir.empty() ? "" : file.targetDir + "/") + file.path);
      }
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FilesBelow(productFolder), expected);
  }

  // One row of the table: the faulty run, what it leaves, the second run.
  void RunCase(const FaultCase& fault) {
    SCOPED_TRACE(fault.name);
    Restore();
    if (fault.arrange) {
      fault.arrange();
    }
    const InstallRun faulty = driver->Run(MixedRun(), fault.faults);
    ASSERT_NO_FATAL_FAILURE(ExpectTrue());
    // Nothing on the target that its database does not account for: a copy
    // the run made for a package it did not install is gone again, or its
    // package is recorded as being changed.
    EXPECT_EQ(UnaccountedFiles(productFolder), std::vector<std::string>{});
    if (fault.check) {
      fault.check();
    }
    if (fault.targetUnchanged) {
      EXPECT_NE(faulty.preparation, 0);
      ExpectUnchanged();
    }
    if (fault.completes) {
      EXPECT_TRUE(faulty.Completed());
    } else {
      ++interrupted;
    }
    if (fault.clear) {
      fault.clear();
    }
    platform::SetWriteFaultAfterBytes(-1);
    if (OnHandheld()) {
      Control(kCards);
    }
    const InstallRun second = driver->Run(MixedRun());
    EXPECT_TRUE(second.Completed()) << second.synchronisation << " " << second.preparation << " " << second.processing;
    ExpectRequestedState();
  }

  // The bytes of the named packages' files that the mixed run copies.
  static uint64_t BytesOf(const std::vector<std::string>& names) {
    uint64_t bytes = 0;
    for (const std::string& name : names) {
      for (const CatalogueFile& file : Of(name, name == "beta" ? "2" : "1").files) {
        bytes += file.bytes.size();
      }
    }
    return bytes;
  }

  // Roughly every byte a fault-free mixed run writes to the target: the new
  // files, "package.dat" and the database each time it is written (before
  // and after each of five packages, at the end and by the copy back).
  uint64_t BytesWritten() const {
    return BytesOf({"alpha", "gamma", "beta"}) + std::string(kPackageDat).size() +
           12 * fs::file_size(TargetDatabasePath());
  }

  std::string Device(const std::string& relative) const {
    std::string path = "\\Lumavika\\" + relative;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
  }

  // The handheld gone, or the card full, after each of Steps() byte counts
  // spread over the whole processing run (these from first to last).
  int Steps() const { return OnHandheld() ? 32 : 8; }
  void SweepTargetGone(int first, int last) {
    const uint64_t span = BytesWritten();
    for (int step = first; step < last; ++step) {
      // Off the block boundaries.
      const uint64_t n = span * static_cast<uint64_t>(step) / static_cast<uint64_t>(Steps()) + 977 * (step % 5);
      FaultCase fault;
      fault.name = (OnHandheld() ? "handheld gone after " : "card full after ") + std::to_string(n) + " bytes";
      if (OnHandheld()) {
        fault.arrange = [this, n] { Control(std::string(kCards) + "DisconnectAfterBytes=" + std::to_string(n) + "\n"); };
      } else {
        fault.faults.beforeProcessing = [n] { platform::SetWriteFaultAfterBytes(static_cast<int64_t>(n)); };
      }
      RunCase(fault);
      if (HasFatalFailure()) {
        return;
      }
    }
    EXPECT_GE(interrupted, last - first - 1);
  }

  std::string snapshot;
  int interrupted = 0;
};

TEST_P(MixedRunFaultTest, FaultTable) {
  auto onTarget = [this](const std::string& relative) { return productFolder + "/" + relative; };
  auto atStage = [](int32_t wanted) { return [wanted](int32_t stage, uint64_t) { return stage == wanted; }; };
  // Once the copy has put that many bytes on the target (at the first copied block for 0).
  auto copied = [](uint64_t bytes) {
    return [bytes](int32_t stage, uint64_t done) {
      return stage == updaterlib::kStageInstall && done > 0 && done >= bytes;
    };
  };
  std::vector<FaultCase> cases;
  auto add = [&cases](const std::string& name) -> FaultCase& {
    cases.emplace_back();
    cases.back().name = name;
    return cases.back();
  };
  {
    FaultCase& c = add("a single 503");
    c.arrange = [this] { catalogue->FailNextTransferOf("gamma.bin", 503); };
    c.targetUnchanged = true;
  }
  {
    FaultCase& c = add("cancel during a download");
    c.faults.cancelWhen = atStage(updaterlib::kStageDownload);
    c.targetUnchanged = true;
  }
  {
    FaultCase& c = add("cancel during a check");
    c.faults.cancelWhen = atStage(updaterlib::kStageChecksum);
    c.targetUnchanged = true;
  }
  add("cancel after the first removed file").faults.cancelWhen = atStage(updaterlib::kStageUninstall);
  // A cancel while the new files are copied (alpha, gamma, then beta): in
  // the first package, once it is installed, once two are. The copy under
  // way ends whole, and what the run copied for the packages it takes back
  // is removed again.
  add("cancel at the first copied block").faults.cancelWhen = copied(0);
  add("cancel once alpha is copied").faults.cancelWhen = copied(BytesOf({"alpha"}) + 1);
  add("cancel once alpha and gamma are copied").faults.cancelWhen = copied(BytesOf({"alpha", "gamma"}) + 1);
  {
    // Gone after the database was read: the removal meets a missing file.
    FaultCase& c = add("a removed package's file is already gone");
    c.faults.beforeProcessing = [onTarget] { fs::remove(onTarget("Data/delta.bin")); };
    c.completes = true;
  }
  if (OnHandheld()) {
    auto control = [this](const std::string& line) { return [this, line] { Control(kCards + line + "\n"); }; };
    add("open of an installed file refused").arrange = control("FailOpen=" + Device("Data/gamma.bin"));
    add("open of the database's new copy refused").arrange = control("FailOpen=" + Device("packages.tmp"));
    add("delete of a removed file refused").arrange = control("FailDelete=" + Device("Data/delta.bin"));
    add("delete of the old version's file refused").arrange = control("FailDelete=" + Device("Voices/Beta/beta.txt"));
    add("delete of the database refused").arrange = control("FailDelete=" + Device("packages"));
    {
      // The copy stays on the handheld, its package recorded as being changed.
      FaultCase& c = add("cancel while copying, the copy's removal refused");
      c.arrange = control("FailDelete=" + Device("Maps/alpha.lmm"));
      c.faults.cancelWhen = copied(0);
      c.check = [this, onTarget] {
        EXPECT_TRUE(fs::exists(onTarget("Maps/alpha.lmm")));
        EXPECT_EQ(ReadTargetDatabase(TargetDatabasePath()).statusByNameAndVersion["alpha/1"], 2);
      };
    }
    add("storage full part-way").arrange = [this] {
      uint64_t used = 0;
      for (const auto& entry : fs::recursive_directory_iterator(DeviceRoot())) {
        const bool onCard = entry.path().string().find("Storage Card") != std::string::npos;
        used += entry.is_regular_file() && !onCard ? entry.file_size() : 0;
      }
      Control(std::string(kCards) + "Capacity=" + std::to_string(used + 60000) + "\n");
    };
    // A slow connection keeps the copy under way while the wizard goes.
    FaultCase& c = add("the service destroyed while a file is copied");
    c.arrange = control("WriteDelayMs=40");
    c.faults.destroyServiceWhen = [onTarget] { return fs::exists(onTarget("Maps/alpha.lmm")); };
  } else {
    {
      FaultCase& c = add("a file cannot be written");
      c.arrange = [onTarget] { fs::create_directories(onTarget("Data/gamma.bin")); };
      c.clear = [onTarget] { fs::remove_all(onTarget("Data/gamma.bin")); };
    }
    add("the service destroyed during the run").faults.destroyServiceWhen = [onTarget] {
      return !fs::exists(onTarget("Data/delta.bin"));
    };
  }
  for (const FaultCase& fault : cases) {
    RunCase(fault);
    if (HasFatalFailure()) {
      return;
    }
  }
}

TEST_P(MixedRunFaultTest, TargetGoneInTheFirstHalf) { SweepTargetGone(0, Steps() / 2); }

TEST_P(MixedRunFaultTest, TargetGoneInTheSecondHalf) { SweepTargetGone(Steps() / 2, Steps()); }

INSTANTIATE_TEST_SUITE_P(Targets, MixedRunFaultTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Handheld" : "Card";
                         });

// A cancel takes back only the cancelled package's own copies: a file that
// an installed package lists at the same place stays on the target.
class CancelledCopyTest : public InstallFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(CancelledCopyTest, LeavesAFileThatAnInstalledPackageLists) {
  if (GetParam()) {
    Control(kCards);
    ChooseHandheld();
  } else {
    ChooseCard();
  }
  const CataloguePackage epsilon{"epsilon", {MakeFile("Data", "shared.bin", 5000, 22)}};
  const CatalogueFile own = MakeFile("Data", "zeta.bin", 3000, 21);
  // The server has one file of a name: the second catalogue serves zeta's.
  auto serve = [this](std::vector<CataloguePackage> packages) {
    driver.reset();
    catalogue = std::make_unique<UpdateCatalogue>(std::move(packages));
    driver = std::make_unique<WizardDriver>(catalogue->DescriptionUrl());
  };
  serve({epsilon});
  ASSERT_TRUE(driver->Run({{"epsilon", 4}}).Completed());
  serve({epsilon, {"zeta", {own, MakeFile("Data", "shared.bin", 6000, 23)}}});

  // Cancelled once the second file's copy has begun: both files were copied.
  RunFaults faults;
  faults.cancelWhen = [&own](int32_t stage, uint64_t done) {
    return stage == updaterlib::kStageInstall && done > own.bytes.size();
  };
  const InstallRun cancelled = driver->Run({{"zeta", 4}}, faults);
  EXPECT_EQ(cancelled.processing, updaterlib::kResultCancelled);
  EXPECT_FALSE(fs::exists(InstalledPath(productFolder, own)));
  EXPECT_TRUE(fs::exists(productFolder + "/Data/shared.bin"));
  const TargetDatabase db = ReadTargetDatabase(TargetDatabasePath());
  ASSERT_TRUE(db.whole);
  EXPECT_EQ(db.statusByName.at("zeta"), 1);
  EXPECT_EQ(db.statusByName.at("epsilon"), 4);
  EXPECT_EQ(UnaccountedFiles(productFolder), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Targets, CancelledCopyTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Handheld" : "Card";
                         });

// A card whose database lists files outside the card: nothing outside it is
// read, written or deleted, whatever is asked.
class HostileCardTest : public InstallFixture {};

TEST_F(HostileCardTest, NothingOutsideTheCardIsTouched) {
  ChooseCard();
  ASSERT_TRUE(driver->Run({{"beta", 4}}).Completed());
  const std::string outside = temp / "outside.txt";
  temp.Write("outside.txt", "the PC's own file");
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(TargetDatabasePath().c_str(), &db), SQLITE_OK);
    const std::string sql =
        "INSERT INTO lmv_package_files (pkgid, file_path, md5, target_dir, source_path, mode) "
        "SELECT id, '../../outside.txt', '" + Md5Hex("x") + "', '', 'http://127.0.0.1:1/x', 5 FROM lmv_packages;"
        "INSERT INTO lmv_package_files (pkgid, file_path, md5, target_dir, source_path, mode) "
        "SELECT id, 'outside.txt', '" + Md5Hex("x") + "', '../..', 'http://127.0.0.1:1/x', 1 FROM lmv_packages;";
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  driver->Run({{"beta", 2}, {"alpha", 4}});
  driver->Run({{"gamma", 4}, {"alpha", 2}});
  EXPECT_EQ(TempFolder::Read(outside), "the PC's own file");
  for (const auto& entry : fs::directory_iterator(temp.Path())) {
    EXPECT_EQ(entry.path().filename().string().find("outside.txt~"), std::string::npos) << entry.path();
  }
  ExpectTargetConsistent();
}

} // namespace
