// Replays well-formed archives and a bounded stream of random mutations of
// them through the container and archive readers (the libFuzzer target runs
// the same function with coverage guidance in the clang fuzzing build).
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "ostrellib/files/fuzz/ArchiveFuzzInput.h"
#include "tests/maps/ArchiveFixtures.h"

using namespace archive_fixtures;

namespace {

std::vector<Bytes> Fixtures() {
  std::vector<Bytes> fixtures;
  ArchiveBuilder both;
  both.AddStored(Tag("GRAF"), PatternBytes(300, 3));
  both.AddCompressed(Tag("TREE"), PatternBytes(2500, 4), 1000);
  fixtures.push_back(both.Build());
  ArchiveBuilder packed;
  packed.AddCompressed(Tag("TREE"), PatternBytes(700, 5), 256);
  fixtures.push_back(packed.Build());
  ContainerBuilder resources(true);
  resources.AddNamed("a.wav", Bytes{1, 2, 3, 4, 5, 6});
  resources.AddNumbered(1, 2, 3, Bytes{9, 9});
  fixtures.push_back(resources.Build());
  return fixtures;
}

TEST(ArchiveFuzzReplay, WellFormedFixturesReadFully) {
  const std::vector<Bytes> fixtures = Fixtures();
  EXPECT_GE(ostrellib::files::FuzzArchiveInput(fixtures[0].data(), fixtures[0].size()), 2 * (300u + 2500u));
  for (const Bytes& fixture : fixtures) {
    ostrellib::files::FuzzArchiveInput(fixture.data(), fixture.size());
  }
  ostrellib::files::FuzzArchiveInput(nullptr, 0);
}

// Random byte flips, word overwrites with boundary values and truncations, for
// a bounded time; a failure is any crash or sanitizer report.
TEST(ArchiveFuzzReplay, BoundedRandomMutationsNeverReadOutside) {
  const std::vector<Bytes> fixtures = Fixtures();
  std::mt19937 random(12345);
  const uint32_t boundary[] = {0, 1, 4, 5, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu, 0xFFFFFFF0u, 12, 16, 28, 100};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  int runs = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    Bytes input = fixtures[random() % fixtures.size()];
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits && !input.empty(); ++e) {
      const size_t at = random() % input.size();
      switch (random() % 4) {
        case 0:
          input[at] ^= static_cast<uint8_t>(1u << (random() % 8));
          break;
        case 1:
          if (at + 4 <= input.size()) {
            const uint32_t value = boundary[random() % std::size(boundary)];
            for (int i = 0; i < 4; ++i) {
              input[at + i] = static_cast<uint8_t>(value >> (8 * i));
            }
          }
          break;
        case 2:
          input.resize(at);
          break;
        default:
          input[at] = static_cast<uint8_t>(random());
          break;
      }
    }
    ostrellib::files::FuzzArchiveInput(input.data(), input.size());
    ++runs;
  }
  EXPECT_GT(runs, 0);
}

} // namespace
