/*
 * Checks the CRC-32 of strings and how a map's code and side flag are read from raw property
 * values, with the entries attached by pointer so that no archive has to be loaded.
 */
#include <gtest/gtest.h>

#include "ostrellib/core/Crc32OfString.h"
#include "ostrellib/address/MapArchive.h"

namespace {

TEST(Crc32OfString, IsTheStandardCrcAndZeroForNothing) {
  EXPECT_EQ(Crc32OfString("123456789"), 0xCBF43926u);
  EXPECT_EQ(Crc32OfString(""), 0u);
  EXPECT_EQ(Crc32OfString(nullptr), 0u);
}

struct Entries {
  MapPropertyEntry code;
  MapPropertyEntry side;
};

TEST(MapProperties, CodeNeedsFourBytesAndTheSideFlagIsByteOne) {
  // Three letters alone give no code: the fourth byte must be present, although its value is
  // replaced by 0.
  const struct {
    std::string value;
    std::array<char, 4> code;
  } codes[] = {
      {"CZE", {0, 0, 0, 0}},
      {std::string("CZE\x07", 4), {'C', 'Z', 'E', 0}},
      {"SVK_and_a_long_value", {'S', 'V', 'K', 0}},
      {std::string("\0\0\0X", 4), {0, 0, 0, 0}},
  };
  for (const auto& c : codes) {
    MapArchive map;
    Entries entries{{0, c.value}, {0, ""}};
    map.Properties().code = &entries.code;
    map.Properties().sideFlag = &entries.side;
    EXPECT_EQ(map.GetCode(), c.code) << c.value;
  }
  const struct {
    // Only the byte value 1 sets the flag; 2 and the digit '1', which is 0x31, do not.
    std::string value;
    bool set;
  } flags[] = {{"\x01", true}, {"\x01\x00\x05", true}, {std::string("\0", 1), false}, {"\x02", false},
               {"1", false}, {"", false}};
  for (const auto& f : flags) {
    MapPropertyEntry entry{0, f.value};
    MapProperties properties;
    properties.sideFlag = &entry;
    EXPECT_EQ(properties.IsSideFlagSet(), f.set);
  }
}

} // namespace
