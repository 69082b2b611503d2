// Faults during an installation onto the emulated handheld: the handheld goes
// away after N bytes (N spread over the whole installation), its storage
// fills up, the server drops a transfer, the target's database cannot be
// read. After each, the target's database is whole, marks nothing installed
// whose files are not all there, keeps the packages installed before, and a
// second run completes the installation.
#include <algorithm>

#include "tests/e2e/InstallFixture.h"
#include "tools/lumavika_wizard/targets/WizardPackageTransactionFactory.h"

namespace {

constexpr const char* kCards = "Cards=Storage Card:32M\n";

class InstallFaultTest : public InstallFixture {
protected:
  void SetUp() override {
    InstallFixture::SetUp();
    Control(kCards);
    ChooseHandheld();
    // Before the faults: one package already installed.
    const InstallRun baseline = driver->Run({{"beta", 4}});
    ASSERT_TRUE(baseline.Completed());
    snapshot = temp / "snapshot";
    std::filesystem::copy(productFolder, snapshot, std::filesystem::copy_options::recursive);
  }

  // The handheld as the baseline left it, and an empty working folder.
  void Restore() {
    std::filesystem::remove_all(productFolder);
    std::filesystem::copy(snapshot, productFolder, std::filesystem::copy_options::recursive);
    std::filesystem::remove_all(WorkingFolder());
    std::filesystem::create_directories(WorkingFolder());
  }

  // What every fault must leave behind, and the run that mends it.
  void ExpectRecoverable(const std::string& fault, const InstallRun& faulty) {
    SCOPED_TRACE(fault);
    ExpectTargetConsistent();
    const TargetDatabase db = ReadTargetDatabase(TargetDatabasePath());
    ASSERT_TRUE(db.whole);
    EXPECT_EQ(db.statusByName.count("beta") ? db.statusByName.at("beta") : -1, 4);
    Control(kCards);
    if (faulty.Completed()) {
      ExpectInstalled({"alpha", "beta", "gamma"});
      return;
    }
    const InstallRun second = driver->Run(InstallAll());
    EXPECT_TRUE(second.Completed()) << second.synchronisation << " " << second.preparation << " "
                                    << second.processing;
    ExpectInstalled({"alpha", "beta", "gamma"});
  }

  // Bytes the root storage of the handheld holds (its cards apart).
  uint64_t RootStorageBytes() const {
    uint64_t used = 0;
    for (auto it = std::filesystem::recursive_directory_iterator(DeviceRoot());
         it != std::filesystem::recursive_directory_iterator(); ++it) {
      if (it->is_directory() && it->path().filename() == "Storage Card") {
        it.disable_recursion_pending();
      } else if (it->is_regular_file()) {
        used += it->file_size();
      }
    }
    return used;
  }

  std::string snapshot;
};

TEST_F(InstallFaultTest, HandheldGoneAfterAnyNumberOfBytes) {
  // Everything the installation writes: the two new packages' files, then
  // "package.dat" and the database.
  const uint64_t files = catalogue->TotalBytes() - Package("beta").files[0].bytes.size();
  const uint64_t database = std::filesystem::file_size(TargetDatabasePath());
  const uint64_t span = files + database + std::string(kPackageDat).size() - 1;
  constexpr int kSteps = 20;
  int interrupted = 0;
  for (int step = 0; step < kSteps; ++step) {
    const uint64_t n = std::min<uint64_t>(span, span * static_cast<uint64_t>(step) / (kSteps - 1) +
                                                    static_cast<uint64_t>(step % 3) * 4099);
    Restore();
    Control(std::string(kCards) + "DisconnectAfterBytes=" + std::to_string(n) + "\n");
    const InstallRun faulty = driver->Run(InstallAll());
    interrupted += faulty.Completed() ? 0 : 1;
    ExpectRecoverable("disconnect after " + std::to_string(n) + " bytes", faulty);
    if (HasFatalFailure()) {
      return;
    }
  }
  EXPECT_GE(interrupted, 20);
}

TEST_F(InstallFaultTest, StorageFullPartWay) {
  Restore();
  // Room for the first package's files but not for the second's.
  const uint64_t capacity = RootStorageBytes() + 60000;
  Control(std::string(kCards) + "Capacity=" + std::to_string(capacity) + "\n");
  const InstallRun faulty = driver->Run(InstallAll());
  EXPECT_NE(faulty.processing, 0);
  ExpectRecoverable("storage full", faulty);
}

TEST_F(InstallFaultTest, ServerDropsATransfer) {
  Restore();
  catalogue->DropNextTransferOf("gamma.bin");
  const InstallRun faulty = driver->Run(InstallAll());
  EXPECT_EQ(catalogue->Dropped(), 1);
  ExpectRecoverable("transfer dropped", faulty);
}

TEST_F(InstallFaultTest, UnreadableDatabaseIsNeverReplaced) {
  Restore();
  const std::string before = TempFolder::Read(TargetDatabasePath());
  Control(std::string(kCards) + "FailOpen=\\Lumavika\\packages\n");
  const InstallRun faulty = driver->Run(InstallAll());
  EXPECT_FALSE(faulty.databaseCopied);
  EXPECT_EQ(driver->Factory()->DatabaseCopyResult(), WizardPackageTransactionFactory::DatabaseCopy::kFailed);
  EXPECT_NE(faulty.preparation, 0);  // no transaction over an empty database
  EXPECT_FALSE(driver->Factory()->CopyDBtoTarget());
  EXPECT_EQ(TempFolder::Read(TargetDatabasePath()), before);
  ExpectRecoverable("database unreadable", faulty);
}

} // namespace
