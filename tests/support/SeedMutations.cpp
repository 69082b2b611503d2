/*
 * Copies a randomly picked seed, applies one to four random edits and passes the result to the
 * fuzz entry, over and over until the deadline. Every choice is drawn from one generator, so the
 * same arguments give the same sequence of inputs, while the clock decides how many of them run.
 */
#include "tests/support/SeedMutations.h"

#include <algorithm>
#include <memory>
#include <random>

namespace lmv::testing {

int MutateSeeds(const std::vector<std::vector<uint8_t>>& seeds, const FuzzEntry& fuzz, uint32_t randomSeed,
                std::chrono::milliseconds duration, const std::vector<uint32_t>& boundaryValues) {
  if (seeds.empty()) return 0;
  std::mt19937 random(randomSeed);
  const auto deadline = std::chrono::steady_clock::now() + duration;
  int runs = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    std::vector<uint8_t> input = seeds[random() % seeds.size()];
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits && !input.empty(); ++e) {
      const std::size_t at = random() % input.size();
      switch (random() % 5) {
        case 0:
          input[at] ^= static_cast<uint8_t>(1u << (random() % 8));
          break;
        case 1: {
          if (boundaryValues.empty()) break;
          const uint32_t value = boundaryValues[random() % boundaryValues.size()];
          const std::size_t width = random() % 2 == 0 ? 2 : 4;
          // Written low byte first and clipped at the end: 0x0102 with width 4 gives 02 01 00 00.
          for (std::size_t i = 0; i < width && at + i < input.size(); ++i) {
            input[at + i] = static_cast<uint8_t>(value >> (8 * i));
          }
          break;
        }
        case 2:
          // A cut at 0 empties the input, which also ends the edit loop.
          input.resize(at);
          break;
        case 3:
          input.insert(input.begin() + static_cast<std::ptrdiff_t>(at), static_cast<uint8_t>(random()));
          break;
        default:
          input[at] = static_cast<uint8_t>(random());
          break;
      }
    }
    // At least one byte is allocated even for an empty input.
    const auto copy = std::make_unique<uint8_t[]>(std::max<std::size_t>(input.size(), 1));
    std::copy(input.begin(), input.end(), copy.get());
    fuzz(copy.get(), input.size());
    ++runs;
  }
  return runs;
}

} // namespace lmv::testing
