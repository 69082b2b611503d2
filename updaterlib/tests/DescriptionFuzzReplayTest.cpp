// Replays the seed descriptions whole and truncated, then mutates them at
// random for a bounded time, through the fuzz target's harness, so that
// builds without libFuzzer (gcc, the sanitizer build) exercise it too.
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "updaterlib/tests/DescriptionFuzzHarness.h"

namespace updaterlib {
namespace {

using testing::RunDescriptionFuzzInput;

// Puts the piece byte in front, where the harness expects it. The length is passed explicitly, so
// zero bytes in the piece or the document don't end the input.
std::string RunInput(char piece, const std::string& document) {
  const std::string input = std::string(1, piece) + document;
  return RunDescriptionFuzzInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

TEST(DescriptionFuzzReplayTest, SeedsWholeAndTruncated) {
  const auto seeds = testing::SeedDescriptions();
  ASSERT_GE(seeds.size(), 3u);
  for (const std::string& seed : seeds) {
    for (char piece : {'\x7f', '\x00', '\x10'}) ASSERT_EQ(RunInput(piece, seed), "");
    // Length 0 leaves only the piece byte, an empty document. Steps of 7 cut inside tags and texts
    // while keeping the number of runs down.
    for (size_t length = 0; length < seed.size(); length += 7) ASSERT_EQ(RunInput('\x7f', seed.substr(0, length)), "");
  }
}

TEST(DescriptionFuzzReplayTest, RandomMutationsForABoundedTime) {
  const auto seeds = testing::SeedDescriptions();
  ASSERT_FALSE(seeds.empty());
  // The fixed seed repeats the sequence of random numbers; how far a run gets through it depends
  // on the machine's speed.
  std::mt19937 random(7);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  const char* tokens[] = {"<", ">", "/", "..", "../", "\"", "</package>", "<package name=\"x\" version=\"9\">",
                          "<file>", "</file>", "<in-group>maps</in-group>", "<group name=\"g\">", "</group>",
                          "<checksum>00</checksum>", "/etc", "C:", "&amp;", "\xC3\xA9", "\xFF"};
  int runs = 0;
  while (std::chrono::steady_clock::now() < deadline && runs < 50000) {
    std::string document = seeds[random() % seeds.size()];
    const int edits = 1 + static_cast<int>(random() % 6);
    // An erase can empty the document; the edits then stop, as the remainder by its size would
    // divide by zero.
    for (int edit = 0; edit < edits && !document.empty(); ++edit) {
      const size_t at = random() % document.size();
      switch (random() % 4) {
        case 0:
          document.insert(at, tokens[random() % std::size(tokens)]);
          break;
        case 1:
          document[at] = static_cast<char>(random());
          break;
        case 2:
          // Removes 1 to 24 bytes, or fewer when the document ends first.
          document.erase(at, 1 + random() % 24);
          break;
        default:
          document.insert(at, document.substr(random() % document.size(), 1 + random() % 64));
          break;
      }
    }
    ASSERT_EQ(RunInput(static_cast<char>(random()), document), "") << document;
    ++runs;
  }
  // Fails a run that passed only because it hardly tried anything.
  EXPECT_GT(runs, 50);
}

} // namespace
} // namespace updaterlib
