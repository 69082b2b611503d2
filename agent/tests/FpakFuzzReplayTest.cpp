// Replays the archive corpus through the reader, then a bounded run of
// random mutations of it, so that every build (also the sanitizer build)
// exercises the reader on malformed input.
#include "agent/fuzz/FpakFuzzTarget.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<std::string> LoadCorpus() {
  std::vector<std::string> corpus;
  const char* folder = std::getenv("LMV_FPAK_CORPUS");
  if (!folder) return corpus;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return corpus;
}

void Feed(const std::string& input) {
  agent::FuzzFpakArchive(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

TEST(FpakFuzzReplay, CorpusAndMutations) {
  const std::vector<std::string> corpus = LoadCorpus();
  ASSERT_GE(corpus.size(), 5u);
  for (const std::string& input : corpus) Feed(input);
  Feed({});

  std::mt19937 random(20240131);  // fixed seed: a failure can be replayed
  constexpr int kMutations = 15000;
  for (int i = 0; i < kMutations; ++i) {
    std::string input = corpus[random() % corpus.size()];
    const int edits = 1 + static_cast<int>(random() % 8);
    for (int e = 0; e < edits; ++e) {
      const unsigned kind = random() % 4;
      if (input.empty() || kind == 0) {
        input.insert(input.begin() + static_cast<std::ptrdiff_t>(input.empty() ? 0 : random() % input.size()),
                     static_cast<char>(random()));
      } else if (kind == 1) {
        input[random() % input.size()] = static_cast<char>(random());
      } else if (kind == 2) {
        input.resize(random() % input.size());
      } else {
        const char small[] = {0, 1, 2, 3, '\x7f', '\xff'};
        input[random() % input.size()] = small[random() % sizeof small];
      }
    }
    Feed(input);
  }
}

} // namespace
