#include <gtest/gtest.h>

#include "tools/lumavika_wizard/agentclient/AgentClient.h"

namespace {

struct Expected {
  std::string name;
  uint64_t free;
  uint64_t total;
};

struct ParseCase {
  const char* text;
  std::vector<Expected> points;
};

class MountPointParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(MountPointParseTest, Entries) {
  const std::vector<MountPoint> points = ParseMountPoints(GetParam().text);
  ASSERT_EQ(points.size(), GetParam().points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    EXPECT_EQ(std::string(points[i].name.c_str()), GetParam().points[i].name) << i;
    EXPECT_EQ(points[i].free, GetParam().points[i].free) << i;
    EXPECT_EQ(points[i].total, GetParam().points[i].total) << i;
    EXPECT_EQ(points[i].kind, 2);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, MountPointParseTest,
    ::testing::Values(
        ParseCase{"", {}},
        ParseCase{"\"\\\":100/200;", {{"\\", 100, 200}}},
        // The agent's order is kept.
        ParseCase{"\"\\\":1/2;\"\\SD Card\\\":30/40;\"\\Storage Card\\\":5/6;",
                  {{"\\", 1, 2}, {"\\SD Card\\", 30, 40}, {"\\Storage Card\\", 5, 6}}},
        // Quoted names may hold the separators.
        ParseCase{"\"a:b/c;d\":7/8;", {{"a:b/c;d", 7, 8}}},
        // Numbers: leading blanks and a sign, reading stops at a non-digit,
        // no digits give 0, 64-bit values.
        ParseCase{"\"x\": 12abc/+34;\"y\":/;\"z\":17179869184/34359738368;",
                  {{"x", 12, 34}, {"y", 0, 0}, {"z", 17179869184ull, 34359738368ull}}},
        // An entry without its closing semicolon is not taken.
        ParseCase{"\"x\":1/2;\"y\":3/4", {{"x", 1, 2}}},
        // Non-ASCII names come through whole.
        ParseCase{"\"\\Karta \xc4\x8d\\\":1/2;", {{"\\Karta \xc4\x8d\\", 1, 2}}}));

} // namespace
