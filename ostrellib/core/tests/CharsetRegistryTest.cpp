/*
 * Checks the character set tables from three sides: lookup by spelling, the rules for special
 * bytes, and a byte-by-byte comparison with iconv. An entry splits its mapping into a low table
 * for bytes 0 to 127 and a high one for 128 to 255, so a high byte is looked up at its value minus
 * 128. Tests that only read use the shared registry, while the one that registers an entry builds
 * its own.
 */
#include "ostrellib/core/CharsetRegistry.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ostrellib/core/tests/IconvDecoder.h"

namespace ostrellib::core {
namespace {

const CharsetRegistry& Registry() {
  return CharsetRegistry::Instance();
}

TEST(CharsetRegistryTest, HoldsFiftySixNamesOverTwentyNineTables) {
  EXPECT_EQ(Registry().Size(), 56u);
  // Tables are told apart by address, so names that share one high table count once.
  std::set<const int32_t*> tables;
  for (const CharsetEntry& entry : kCharsetEntries) {
    // Compares addresses, not contents: Find has to return the array element itself. It would also
    // fail if two entries had the same normalized name, because the first registration wins.
    EXPECT_EQ(Registry().Find(entry.name), &entry) << entry.name;
    EXPECT_EQ(CharsetRegistry::NormalizeName(entry.name), entry.name);
    tables.insert(entry.high);
  }
  EXPECT_EQ(tables.size(), 29u);
}

TEST(CharsetRegistryTest, NamesInTheirUsualSpellings) {
  struct Case {
    const char* name;
    const char* registered;  // nullptr: not found
  };
  // Case and hyphens do not matter, but an underscore does, so "ISO_8859-2" is not found. Short
  // forms work only where they have an entry of their own: "8859-2" has one, "latin2" does not.
  const Case cases[] = {
      {"iso-8859-2", "ISO88592"}, {"ISO-8859-2", "ISO88592"}, {"Iso8859-2", "ISO88592"},
      {"8859-2", "88592"},        {"windows-1251", "WINDOWS1251"}, {"cp-1251", "CP1251"},
      {"koi8-r", "KOI8R"},        {"ISO_8859-2", nullptr},     {"latin2", nullptr},
      {"ISO-8859-12", nullptr},   {"", nullptr},               {nullptr, nullptr},
  };
  for (const Case& test : cases) {
    const CharsetEntry* entry = Registry().Find(test.name);
    if (test.registered == nullptr) {
      EXPECT_EQ(entry, nullptr) << (test.name ? test.name : "(null)");
    } else {
      ASSERT_NE(entry, nullptr) << test.name;
      EXPECT_STREQ(entry->name, test.registered);
    }
  }
  EXPECT_EQ(CharsetRegistry::NormalizeName(nullptr), "");
  // 8-bit text that is not UTF-8 is taken as Latin-1, then upper-cased.
  EXPECT_EQ(CharsetRegistry::NormalizeName("\xe9-a"), "\xc3\x89" "A");
}

TEST(CharsetRegistryTest, FirstRegistrationStays) {
  CharsetRegistry registry;
  static const int32_t otherHigh[128] = {};
  // Its name normalizes to CP1252, which is already taken. The registry hands out the addresses of
  // its entries, so an entry and its tables must outlive it, as static storage ensures here.
  static const CharsetEntry duplicate = {"cp-1252", nullptr, otherHigh};
  registry.Register(duplicate);
  EXPECT_EQ(registry.Size(), 56u);
  EXPECT_NE(registry.Find("CP1252")->high, otherHigh);
}

TEST(CharsetRegistryTest, FillsExpatsByteMap) {
  int map[256];
  CharsetRegistry::FillEncoding(*Registry().Find("iso-8859-15"), map);
  for (int byte = 0; byte < 128; ++byte) {
    ASSERT_EQ(map[byte], byte);
  }
  EXPECT_EQ(map[0xA4], 0x20AC);
  // Expat takes no high byte for ASCII: the '?' of unassigned bytes is replaced.
  CharsetRegistry::FillEncoding(*Registry().Find("windows-1252"), map);
  EXPECT_EQ(map[0x80], 0x20AC);
  EXPECT_EQ(map[0x81], CharsetRegistry::kReplacementCharacter);
  // Only the first element is given, and it belongs to byte 0x80; the others are zero.
  static const int32_t high[128] = {0x2500};
  CharsetRegistry::FillEncoding(CharsetEntry{"X", nullptr, high}, map);  // no low table: identity
  EXPECT_EQ(map[0x41], 'A');
  EXPECT_EQ(map[0x80], 0x2500);
}

TEST(CharsetRegistryTest, RulesForUnassignedAndSpecialBytes) {
  struct Case {
    const char* name;
    int byte;
    int32_t codePoint;
  };
  // Bytes that only begin a two-byte character, such as 0x81 in CP932 or 0xB0 in CP936, map to
  // '?', as does the unassigned 0x81 of CP1252. ISO-8859-3 instead passes its gap 0xA5 through
  // unchanged. The half-width katakana of CP932 lie at the byte plus 0xFEC0: 0xA1 gives 0xFF61 and
  // 0xDF gives 0xFF9F.
  const Case cases[] = {
      {"CP1252", 0x81, '?'},       {"CP1252", 0x80, 0x20AC},    {"ISO-8859-3", 0xA5, 0xA5},
      {"ISO-8859-1", 0x85, 0x85},  {"ISO-8859-7", 0xA4, 0x20AC}, {"ISO-8859-7", 0xA5, 0x20AF},
      {"ISO-8859-7", 0xAA, 0x37A}, {"ISO-8859-8", 0xDF, 0x2017}, {"ISO-8859-8", 0xFD, 0x200E},
      {"ISO-8859-8", 0xFE, 0x200F}, {"CP932", 0xA1, 0xFF61},     {"CP932", 0xDF, 0xFF9F},
      {"CP932", 0x81, '?'},        {"CP932", 0xE0, '?'},        {"CP936", 0x80, 0x20AC},
      {"CP936", 0xB0, '?'},        {"CP874", 0x81, '?'},        {"KOI8-U", 0xA4, 0x0454},
  };
  for (const Case& test : cases) {
    const CharsetEntry* entry = Registry().Find(test.name);
    ASSERT_NE(entry, nullptr) << test.name;
    // Only the high table is read, so a case needs a byte of 128 or more; a smaller one would give
    // a negative index.
    EXPECT_EQ(entry->high[test.byte - 128], test.codePoint) << test.name << " byte " << test.byte;
  }
}

// The iconv name of each registered table.
struct IconvName {
  const char* registered;
  const char* iconv;
};
// Holds 29 rows, as many as there are distinct tables. A new table is compared with iconv only
// once it has a row here.
const IconvName kIconvNames[] = {
    {"ISO88591", "ISO-8859-1"},   {"ISO88592", "ISO-8859-2"},   {"ISO88593", "ISO-8859-3"},
    {"ISO88594", "ISO-8859-4"},   {"ISO88595", "ISO-8859-5"},   {"ISO88596", "ISO-8859-6"},
    {"ISO88597", "ISO-8859-7"},   {"ISO88598", "ISO-8859-8"},   {"ISO88599", "ISO-8859-9"},
    {"ISO885910", "ISO-8859-10"}, {"ISO885911", "ISO-8859-11"}, {"ISO885913", "ISO-8859-13"},
    {"ISO885914", "ISO-8859-14"}, {"ISO885915", "ISO-8859-15"}, {"ISO885916", "ISO-8859-16"},
    {"CP1250", "CP1250"},         {"CP1251", "CP1251"},         {"CP1252", "CP1252"},
    {"CP1253", "CP1253"},         {"CP1254", "CP1254"},         {"CP1255", "CP1255"},
    {"CP1256", "CP1256"},         {"CP1257", "CP1257"},         {"CP1258", "CP1258"},
    {"CP874", "CP874"},           {"CP932", "CP932"},           {"CP936", "CP936"},
    {"KOI8R", "KOI8-R"},          {"KOI8U", "KOI8-U"},
};

TEST(CharsetRegistryTest, TablesAgreeWithIconvOnEveryAssignedByte) {
  for (const IconvName& names : kIconvNames) {
    SCOPED_TRACE(names.registered);
    const CharsetEntry* entry = Registry().Find(names.registered);
    ASSERT_NE(entry, nullptr);
    testing::IconvDecoder iconv(names.iconv);
    ASSERT_TRUE(iconv.Valid()) << names.iconv;
    int compared = 0;
    for (int byte = 0; byte < 256; ++byte) {
      const std::optional<char32_t> expected = iconv.Decode(static_cast<unsigned char>(byte));
      if (!expected) {
        continue;  // unassigned in iconv: the table's own rule applies
      }
      // The low table is read without a null check, so the entries listed above must have one,
      // although FillEncoding accepts null as identity.
      const int32_t actual = byte < 128 ? entry->low[byte] : entry->high[byte - 128];
      EXPECT_EQ(actual, static_cast<int32_t>(*expected)) << "byte 0x" << std::hex << byte;
      ++compared;
    }
    // Demands the 128 ASCII bytes and at least one high byte. Without this floor, a decoder that
    // rejected every byte would let the test pass with nothing compared.
    EXPECT_GE(compared, 128 + 1);
  }
}

} // namespace
} // namespace ostrellib::core
