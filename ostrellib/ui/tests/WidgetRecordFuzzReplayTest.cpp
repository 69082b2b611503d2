// Replays the widget-record fuzz target's seed corpus and a bounded stream of
// random mutations of it (the libFuzzer target runs the same function with
// coverage guidance in the clang fuzzing build).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "ostrellib/ui/fuzz/WidgetRecordFuzzInput.h"
#include "tests/support/SeedMutations.h"
#include "tests/support/TempFolder.h"

namespace ostrellib::ui::fuzz {
namespace {

using Bytes = std::vector<uint8_t>;

std::vector<Bytes> Seeds() {
  const char* source = std::getenv("LMV_SOURCE_DIR");
  EXPECT_NE(source, nullptr);
  std::vector<Bytes> seeds;
  if (source == nullptr) return seeds;
  const std::filesystem::path folder = std::filesystem::path(source) / "ostrellib/ui/fuzz/corpus/records";
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string text = lmv::testing::ReadWholeFile(entry.path().string());
    seeds.emplace_back(text.begin(), text.end());
  }
  EXPECT_GE(seeds.size(), 5u) << folder;
  return seeds;
}

TEST(WidgetRecordFuzzReplay, SeedsLoadTheirWidgets) {
  for (const Bytes& seed : Seeds()) {
    // The record through the factory, the laid-out root and the root shown
    // as a control set's screen, in both modes.
    EXPECT_EQ(FuzzWidgetRecords(seed.data(), seed.size()), 6);
    const FuzzRecords records = SplitFuzzInput(seed.data(), seed.size());
    EXPECT_EQ(JoinFuzzInput(records), seed);
  }
  EXPECT_EQ(FuzzWidgetRecords(nullptr, 0), 0);
}

TEST(WidgetRecordFuzzReplay, BoundedRandomMutations) {
  const std::vector<uint32_t> boundary = {0, 1, 2, 3, 0xFF, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu,
                                          0x40000000u, 0x20000000u, 0x80000004u, 31, 33, 19};
  EXPECT_GT(lmv::testing::MutateSeeds(Seeds(), [](const uint8_t* data, size_t size) { FuzzWidgetRecords(data, size); },
                                      41, std::chrono::seconds(2), boundary),
            0);
}

} // namespace
} // namespace ostrellib::ui::fuzz
