/*
 * Checks that the version record is found by searching a file's bytes, wherever it starts, and
 * that incomplete or missing records are refused.
 */
#include "agent/FileVersionReader.h"

#include "platform/wince/FixedFileVersion.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using lmv::testing::TempFolder;

// The raw bytes of a record as they lie in a program file.
std::string Record(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
  const auto record = platform::wince::MakeFixedFileVersion(a, b, c, d);
  std::string bytes(sizeof record, '\0');
  std::memcpy(bytes.data(), &record, sizeof record);
  return bytes;
}

TEST(FileVersionReader, FindsTheRecordAnywhereInTheFile) {
  TempFolder folder;
  // In the chunk case the record starts at 65516, so its first 20 bytes end the first 64 KiB. The
  // filler repeats the signature's first byte, so the search meets many false starts just before
  // the real one. The cut record keeps its signature but only 40 bytes.
  struct Case {
    std::string content;
    const char* expected;  // nullptr: no version
  } cases[] = {
      {Record(1, 1, 0, 0), "1.1.0.0"},
      {std::string(100, 'x') + Record(65535, 2, 300, 4) + "tail", "65535.2.300.4"},
      // Across the reader's 64 KiB chunks.
      {std::string(65536 - 20, '\xBD') + Record(3, 4, 5, 6), "3.4.5.6"},
      // A signature without the record's version word is not a record.
      {"\xBD\x04\xEF\xFE" + std::string(60, '\0'), nullptr},
      {Record(1, 2, 3, 4).substr(0, 40), nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    // Each case overwrites the same file.
    const std::string path = folder.Write("program.exe", c.content);
    agent::AgentString version;
    if (c.expected) {
      ASSERT_TRUE(agent::ReadFileVersion(path, version));
      std::string text;
      for (const char16_t unit : version.View()) text += static_cast<char>(unit);
      EXPECT_EQ(text, c.expected);
    } else {
      EXPECT_FALSE(agent::ReadFileVersion(path, version));
    }
  }
  agent::AgentString version;
  EXPECT_FALSE(agent::ReadFileVersion(folder.Path() + "/missing.exe", version));
}

} // namespace
