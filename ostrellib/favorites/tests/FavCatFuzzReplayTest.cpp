// Replays the seed category files and a bounded stream of random mutations
// of them through the category reader (the libFuzzer target runs the same
// function with coverage guidance in the clang fuzzing build).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "ostrellib/favorites/fuzz/FavCatFuzzInput.h"
#include "tests/support/TempFolder.h"

namespace {

using Bytes = std::string;

std::vector<Bytes> Seeds() {
  const char* source = std::getenv("LMV_SOURCE_DIR");
  const std::filesystem::path folder =
      std::filesystem::path(source != nullptr ? source : ".") / "ostrellib/favorites/tests/data/category-seeds";
  std::vector<Bytes> seeds;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    seeds.push_back(lmv::testing::ReadWholeFile(entry.path().string()));
  }
  return seeds;
}

int32_t Feed(const Bytes& input) {
  return ostrellib::favorites::FuzzCategoryInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

TEST(FavCatFuzzReplay, SeedsAreReadThroughEveryQuery) {
  const std::vector<Bytes> seeds = Seeds();
  ASSERT_EQ(seeds.size(), 3u);
  int32_t found = 0;
  for (const Bytes& seed : seeds) found += Feed(seed);
  EXPECT_GT(found, 8);  // the current and the old seed hold favourites
  Feed("");
  Feed("SQLite format 3");
}

// Byte flips, overwrites with boundary values and truncations for a bounded
// time; a failure is any crash or sanitizer report.
TEST(FavCatFuzzReplay, BoundedRandomMutationsAreRefusedOrRead) {
  const std::vector<Bytes> seeds = Seeds();
  ASSERT_FALSE(seeds.empty());
  std::mt19937 random(2024);
  const uint8_t boundary[] = {0, 1, 0x7F, 0x80, 0xFF, 0x0D};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  int runs = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    Bytes input = seeds[random() % seeds.size()];
    const int edits = 1 + static_cast<int>(random() % 6);
    for (int e = 0; e < edits && !input.empty(); ++e) {
      const size_t at = random() % input.size();
      switch (random() % 3) {
        case 0:
          input[at] = static_cast<char>(input[at] ^ (1u << (random() % 8)));
          break;
        case 1:
          input[at] = static_cast<char>(boundary[random() % std::size(boundary)]);
          break;
        default:
          if (random() % 8 == 0) input.resize(at);
          break;
      }
    }
    Feed(input);
    ++runs;
  }
  EXPECT_GT(runs, 0);
}

} // namespace
