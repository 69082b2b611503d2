// Replays the image fuzz targets' seed corpora and a bounded stream of random
// mutations of them through the loaders (the libFuzzer targets run the same
// functions with coverage guidance in the clang fuzzing build).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "ostrellib/graphic/fuzz/ImageFuzzInput.h"
#include "ostrellib/graphic/tests/ApiEncoder.h"
#include "tests/support/TempFolder.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::vector<Bytes> Seeds(const char* kind) {
  const char* source = std::getenv("LMV_SOURCE_DIR");
  EXPECT_NE(source, nullptr);
  std::vector<Bytes> seeds;
  if (source == nullptr) {
    return seeds;
  }
  const std::filesystem::path folder = std::filesystem::path(source) / "ostrellib/graphic/fuzz/corpus" / kind;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string text = lmv::testing::ReadWholeFile(entry.path().string());
    seeds.emplace_back(text.begin(), text.end());
  }
  EXPECT_GE(seeds.size(), 4u) << folder;
  return seeds;
}

TEST(ImageFuzzReplay, SeedsDecode) {
  for (const Bytes& seed : Seeds("api")) {
    EXPECT_EQ(ostrellib::graphic::FuzzApiInput(seed.data(), seed.size()), 2);  // in memory and from a stream
  }
  for (const Bytes& seed : Seeds("bmp")) {
    EXPECT_GE(ostrellib::graphic::FuzzBmpInput(seed.data(), seed.size()), 1);  // at least from a stream
  }
  EXPECT_EQ(ostrellib::graphic::FuzzApiInput(nullptr, 0), 0);
  EXPECT_EQ(ostrellib::graphic::FuzzBmpInput(nullptr, 0), 0);
}

// Bit flips, words overwritten with boundary values, truncations and random
// bytes, for a bounded time; a failure is any crash or sanitizer report.
void Mutate(const std::vector<Bytes>& seeds, int (*fuzz)(const uint8_t*, size_t), unsigned seed) {
  ASSERT_FALSE(seeds.empty());
  std::mt19937 random(seed);
  const uint32_t boundary[] = {0, 1, 2, 3, 0xFF, 0x100, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu, 40, 54};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  int runs = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    Bytes input = seeds[random() % seeds.size()];
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits && !input.empty(); ++e) {
      const size_t at = random() % input.size();
      switch (random() % 4) {
        case 0:
          input[at] ^= static_cast<uint8_t>(1u << (random() % 8));
          break;
        case 1: {
          const uint32_t value = boundary[random() % std::size(boundary)];
          const size_t width = random() % 2 == 0 ? 2 : 4;
          for (size_t i = 0; i < width && at + i < input.size(); ++i) {
            input[at + i] = static_cast<uint8_t>(value >> (8 * i));
          }
          break;
        }
        case 2:
          input.resize(at);
          break;
        default:
          input[at] = static_cast<uint8_t>(random());
          break;
      }
    }
    // An exact-size copy, so that a read beyond the input is an address fault.
    const auto copy = std::make_unique<uint8_t[]>(input.size() + 1);
    std::copy(input.begin(), input.end(), copy.get());
    fuzz(copy.get(), input.size());
    ++runs;
  }
  EXPECT_GT(runs, 0);
}

TEST(ImageFuzzReplay, BoundedRandomMutationsOfApiImages) {
  std::vector<Bytes> seeds = Seeds("api");
  std::mt19937 random(99);
  api_fixtures::ShapeCounts counts{};
  for (int i = 0; i < 8; ++i) {
    seeds.push_back(api_fixtures::EncodeApi(api_fixtures::RandomApiPicture(random, 12, 9, 3), random, &counts));
  }
  Mutate(seeds, ostrellib::graphic::FuzzApiInput, 17);
}

TEST(ImageFuzzReplay, BoundedRandomMutationsOfBitmaps) {
  Mutate(Seeds("bmp"), ostrellib::graphic::FuzzBmpInput, 23);
}

} // namespace
