// Replays the fixture documents split and truncated at every position, then
// mutates them at random for a bounded time, through the fuzz target's harness,
// so that builds without libFuzzer (gcc, the sanitizer build) exercise it too.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "ostrellib/core/tests/XmlFuzzHarness.h"

namespace ostrellib::core {
namespace {

using testing::MemoryXmlParser;
using testing::RunXmlFuzzInput;

std::vector<std::string> FixtureDocuments() {
  const char* source = std::getenv("LMV_SOURCE_DIR");
  const std::string folder = std::string(source != nullptr ? source : ".") + "/ostrellib/core/tests/data/xml/";
  std::vector<std::string> documents;
  for (const char* name : {"windows-1250.xml", "iso-8859-2.xml", "unknown-encoding.xml", "split.xml"}) {
    std::ifstream in(folder + name, std::ios::binary);
    documents.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    EXPECT_FALSE(documents.back().empty()) << name;
  }
  return documents;
}

TEST(XmlParserFuzzReplayTest, SplitAtEveryPositionGivesTheSameEvents) {
  for (const std::string& document : FixtureDocuments()) {
    MemoryXmlParser whole;
    const bool accepted = whole.Parse(document, {});
    ASSERT_TRUE(whole.violation.empty()) << whole.violation;
    for (size_t first = 1; first <= static_cast<size_t>(XmlParserBase::kReadSize) && first < document.size();
         ++first) {
      MemoryXmlParser split;
      EXPECT_EQ(split.Parse(document, {static_cast<int>(first), XmlParserBase::kReadSize}), accepted) << first;
      EXPECT_EQ(split.started, whole.started) << first;
      EXPECT_EQ(split.ended, whole.ended) << first;
      ASSERT_TRUE(split.violation.empty()) << first << ": " << split.violation;
    }
  }
}

TEST(XmlParserFuzzReplayTest, TruncatedAtEveryPositionIsRejectedCleanly) {
  for (const std::string& document : FixtureDocuments()) {
    const size_t rootEnd = document.rfind('>');
    for (size_t length = 0; length < document.size(); ++length) {
      MemoryXmlParser truncated;
      const bool accepted = truncated.Parse(document.substr(0, length), {5, 128});
      ASSERT_TRUE(truncated.violation.empty()) << length << ": " << truncated.violation;
      if (length <= rootEnd) {
        EXPECT_FALSE(accepted) << length;  // the root element is not closed yet
        EXPECT_EQ(truncated.Status(), XmlParserBase::kStatusNotWellFormed);
      }
    }
  }
}

TEST(XmlParserFuzzReplayTest, RandomMutationsForABoundedTime) {
  const std::vector<std::string> documents = FixtureDocuments();
  std::mt19937 random(20240611);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  const unsigned char interesting[] = {'<', '>', '/', '&', ';', '"', '=', '?', '!', '[', ']', 0, 0x80, 0xC3, 0xFF};
  int runs = 0;
  while (std::chrono::steady_clock::now() < deadline && runs < 200000) {
    std::string input(1 + random() % 4, '\0');
    for (char& size : input) {
      size = static_cast<char>(1 + random() % 255);
    }
    input.back() = '\0';
    std::string document = documents[random() % documents.size()];
    const int edits = 1 + static_cast<int>(random() % 8);
    for (int edit = 0; edit < edits && !document.empty(); ++edit) {
      const size_t at = random() % document.size();
      switch (random() % 4) {
        case 0:
          document[at] = static_cast<char>(interesting[random() % sizeof(interesting)]);
          break;
        case 1:
          document[at] = static_cast<char>(random());
          break;
        case 2:
          document.erase(at, 1 + random() % 16);
          break;
        default:
          document.insert(at, document.substr(random() % document.size(), 1 + random() % 32));
          break;
      }
    }
    input += document;
    const std::string violation = RunXmlFuzzInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    ASSERT_TRUE(violation.empty()) << violation << " for input of " << input.size() << " bytes";
    ++runs;
  }
  EXPECT_GT(runs, 100);
}

} // namespace
} // namespace ostrellib::core
