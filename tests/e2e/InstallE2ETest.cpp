// Installing three packages onto the emulated handheld and onto a card, from
// the update server to the target's database, and removing one again.
#include "tests/e2e/InstallFixture.h"

namespace {

// The parameter picks the target: true for the handheld, false for the card.
class InstallE2ETest : public InstallFixture, public ::testing::WithParamInterface<bool> {
protected:
  // The base set-up comes first because it creates the device folder that Control writes into. The
  // card setting is written before ChooseHandheld asks the agent for its storages.
  void SetUp() override {
    InstallFixture::SetUp();
    if (GetParam()) {
      Control("Cards=Storage Card:32M\n");
      ChooseHandheld();
    } else {
      ChooseCard();
    }
  }
  bool OnHandheld() const { return GetParam(); }
};

TEST_P(InstallE2ETest, InstallsThreePackagesAndRemovesOne) {
  const InstallRun first = driver->Run(InstallAll());
  EXPECT_TRUE(first.targetPrepared);
  EXPECT_FALSE(first.databaseCopied);  // the target has no database yet
  ASSERT_TRUE(first.Completed()) << first.synchronisation << " " << first.preparation << " " << first.processing;
  ExpectInstalled({"alpha", "beta", "gamma"});

  for (const CataloguePackage& package : catalogue->Packages()) {
    for (const CatalogueFile& file : package.files) {
      const std::string path = InstalledPath(productFolder, file);
      EXPECT_EQ(TempFolder::Read(path), file.bytes) << path;
      // The same files are expected to be read-only on the handheld and writable on the card.
      EXPECT_EQ(IsReadOnly(path), OnHandheld()) << path;
    }
  }
  EXPECT_EQ(TempFolder::Read(productFolder + "/package.dat"), kPackageDat);
  EXPECT_EQ(IsReadOnly(productFolder + "/packages"), OnHandheld());
  // Nothing is left under a temporary name.
  for (const char* leftover : {"packages.tmp", "packages.new", "package.dat.tmp", "package.dat.new"}) {
    EXPECT_FALSE(std::filesystem::exists(productFolder + "/" + leftover)) << leftover;
  }

  // The number is the requested status: 4 installs, 2 removes. This time the first run has left a
  // database on the target, so it is expected to be copied.
  const InstallRun removal = driver->Run({{"beta", 2}});
  EXPECT_TRUE(removal.databaseCopied);
  ASSERT_TRUE(removal.Completed()) << removal.synchronisation << " " << removal.preparation << " "
                                   << removal.processing;
  EXPECT_TRUE(NoFileInPlace(productFolder, Package("beta")));
  ExpectInstalled({"alpha", "gamma"});
  const TargetDatabase db = ReadTargetDatabase(TargetDatabasePath());
  // A removed package keeps its database entry, now with status 1; at() throws if the entry is
  // gone.
  EXPECT_EQ(db.statusByName.at("beta"), 1);
}

INSTANTIATE_TEST_SUITE_P(Targets, InstallE2ETest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           // Names the two runs in the test output, so a failure shows its target.
                           return info.param ? "Handheld" : "Card";
                         });

} // namespace
