// The two targets' files behind one interface: the emulated handheld (the
// real librapi.so) and a card folder answer alike where the installation
// relies on it.
#include <filesystem>
#include <memory>

#include "tools/lumavika_wizard/device/tests/DeviceFixture.h"
#include "tools/lumavika_wizard/targets/CardFiles.h"
#include "tools/lumavika_wizard/targets/HandheldFiles.h"

namespace {

// The bool parameter picks the target: true runs a test against HandheldFiles, false against
// CardFiles. A test body passes Target() paths to the files object and checks the outcome at
// Seen(), so it needs no branch of its own.
class TargetFilesTest : public DeviceFixture, public ::testing::WithParamInterface<bool> {
protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    if (OnHandheld()) {
      auto shared = std::make_shared<RapiConnector>();
      // A failed connection ends SetUp here with files still null; googletest then skips the test
      // body, so nothing dereferences it.
      ASSERT_TRUE(shared->Connect());
      files = std::make_unique<HandheldFiles>(shared);
    } else {
      std::filesystem::create_directories(temp / "card");
      files = std::make_unique<CardFiles>();
    }
  }
  bool OnHandheld() const { return GetParam(); }
  // The path the target's files take, and where the test sees that file.
  Astring Target(const std::string& relative) const {
    // For example, "a" becomes "/a" on the handheld and card/a below the temporary folder for the
    // card.
    return OnHandheld() ? Astring(("/" + relative).c_str()) : Astring((temp / ("card/" + relative)).c_str());
  }
  std::string Seen(const std::string& relative) const {
    return OnHandheld() ? OnDevice(relative) : temp / ("card/" + relative);
  }

  std::unique_ptr<TargetFiles> files;
};

TEST_P(TargetFilesTest, AMissingFileCountsAsDeletedAndAPresentOneGoesReadOnlyOrNot) {
  // Delete answers for the end state, not for whether it removed something: a missing file and a
  // missing folder both give true.
  EXPECT_TRUE(files->Delete(Target("Lumavika/Maps/missing.lmm")));
  EXPECT_TRUE(files->Delete(Target("Lumavika/NoFolder/missing.lmm")));

  temp.Write("source.bin", "twelve bytes");
  ASSERT_TRUE(files->CopyIn(Astring((temp / "source.bin").c_str()), Target("Lumavika/Maps/a.lmm"), nullptr, nullptr));
  EXPECT_EQ(TempFolder::Read(Seen("Lumavika/Maps/a.lmm")), "twelve bytes");
  const TargetFiles::Info info = files->Inspect(Target("Lumavika/Maps/a.lmm"));
  EXPECT_EQ(info.presence, TargetFiles::Presence::kPresent);
  EXPECT_EQ(info.size, 12u);
  EXPECT_EQ(files->Inspect(Target("Lumavika/Maps/b.lmm")).presence, TargetFiles::Presence::kMissing);

  EXPECT_TRUE(files->Delete(Target("Lumavika/Maps/a.lmm")));  // read-only on the handheld
  // Looked up through the host's file system rather than Inspect, so a Delete that only claims
  // success is caught.
  EXPECT_FALSE(std::filesystem::exists(Seen("Lumavika/Maps/a.lmm")));
}

TEST_P(TargetFilesTest, ARenameNeverReplaces) {
  temp.Write("one", "1");
  temp.Write("two", "2");
  ASSERT_TRUE(files->CopyIn(Astring((temp / "one").c_str()), Target("a"), nullptr, nullptr));
  ASSERT_TRUE(files->CopyIn(Astring((temp / "two").c_str()), Target("b"), nullptr, nullptr));
  // The refusal must leave both sides intact: "b" still reads "2", and "a" has to survive for the
  // next rename to carry its "1" to "c".
  EXPECT_FALSE(files->Rename(Target("a"), Target("b")));
  EXPECT_EQ(TempFolder::Read(Seen("b")), "2");
  EXPECT_TRUE(files->Rename(Target("a"), Target("c")));
  EXPECT_EQ(TempFolder::Read(Seen("c")), "1");
}

TEST(HandheldFilesTest, WithoutAConnectionNothingIsAnswered) {
  HandheldFiles files(nullptr);
  // With a null connector the presence is kUnknown, not kMissing, so a lost connection cannot be
  // mistaken for an absent file.
  EXPECT_EQ(files.Inspect("/a").presence, TargetFiles::Presence::kUnknown);
  EXPECT_FALSE(files.Delete("/a"));
  EXPECT_EQ(files.LastError(), 1167u);
}

// The generator replaces the default index suffixes, giving names such as
// Targets/TargetFilesTest.ARenameNeverReplaces/Card.
INSTANTIATE_TEST_SUITE_P(Targets, TargetFilesTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Handheld" : "Card";
                         });

} // namespace
