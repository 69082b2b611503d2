/*
 * Pins down the plain package, file and group records and the checks that guard them, with no
 * database, server or file on disk. The checksum tests pass hex text through SetMd5FromHex into
 * the md5 bytes and then compare those bytes, which shows where lenient reading ends and strict
 * matching begins. The path and type tests run tables against free functions, and the last test
 * combines path and checksum in one PackageFile. The tests share no state.
 */
#include <gtest/gtest.h>

#include "updaterlib/Group.h"
#include "updaterlib/Package.h"
#include "updaterlib/PackageFileChecks.h"

namespace updaterlib {
namespace {

TEST(PackageRecordsTest, DefaultsMatchAnUnstoredRecord) {
  const Package package;
  EXPECT_EQ(package.skin_width, -1);
  EXPECT_EQ(package.skin_height, -1);
  EXPECT_EQ(package.skin_density, -1);
  EXPECT_EQ(package.id, -1);
  EXPECT_EQ(package.size, 0u);
  EXPECT_FALSE(package.outdated);
  const PackageFile file;
  EXPECT_EQ(file.mode, kFileNotPresent);
  EXPECT_EQ(file.id, -1);
  EXPECT_EQ(file.pkgid, -1);
  const Group group("maps");
  EXPECT_EQ(group.name, "maps");
  EXPECT_EQ(group.id, -1);
  EXPECT_EQ(group.required, 0);
  EXPECT_STREQ(group.GetTranslation(), "");
}

TEST(PackageRecordsTest, Md5HexRoundTrip) {
  PackageFile file;
  file.md5 = {0x00, 0xAB, 0x0F};
  EXPECT_EQ(file.GetMd5Hex(), "00ab0f");

  struct Case {
    const char* hex;
    std::vector<uint8_t> bytes;
  };
  // The reader is lenient: with an odd count the first digit stands alone, so "ABC" gives 0x0A and
  // 0xBC, and "zz" still gives one zero byte. One file object serves the whole table, so the empty
  // text also shows that the bytes of the case before are cleared.
  const Case cases[] = {
      {"ABC", {0x0A, 0xBC}},
      {"zz", {0x00}},
      {"", {}},
      {"d41d8cd98f00b204e9800998ecf8427e",
       {0xd4, 0x1d, 0x8c, 0xd9, 0x8f, 0x00, 0xb2, 0x04, 0xe9, 0x80, 0x09, 0x98, 0xec, 0xf8, 0x42, 0x7e}},
  };
  for (const Case& c : cases) {
    file.SetMd5FromHex(c.hex);
    EXPECT_EQ(file.md5, c.bytes) << c.hex;
  }
  // Reads back the digest left by the last row of the table, so that row has to stay last.
  EXPECT_EQ(file.GetMd5Hex(), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(PackageRecordsTest, OnlyAFullDigestCanMatch) {
  // With a digest of zeros the stored zero bytes agree wherever they overlap, so length alone
  // decides the first four checks: 0, 1 and 20 bytes fail, 16 pass.
  uint8_t computed[16] = {};
  PackageFile file;
  EXPECT_FALSE(file.Md5Matches(computed)) << "an empty checksum must never pass";
  file.SetMd5FromHex("00");
  EXPECT_FALSE(file.Md5Matches(computed)) << "a prefix must not pass";
  file.SetMd5FromHex(std::string(40, '0'));
  EXPECT_FALSE(file.Md5Matches(computed)) << "a longer digest must not pass";
  file.SetMd5FromHex(std::string(32, '0'));
  EXPECT_TRUE(file.Md5Matches(computed));
  computed[15] = 1;
  EXPECT_FALSE(file.Md5Matches(computed));

  EXPECT_TRUE(PackageFile::IsWellFormedMd5Hex("D41D8cd98f00b204e9800998ecf8427e"));
  EXPECT_FALSE(PackageFile::IsWellFormedMd5Hex(std::string(31, 'a')));
  EXPECT_FALSE(PackageFile::IsWellFormedMd5Hex(std::string(33, 'a')));
  EXPECT_FALSE(PackageFile::IsWellFormedMd5Hex(std::string(31, 'a') + "g"));
}

TEST(PackageRecordsTest, CopiesAreIndependent) {
  Package original("cz", "1.0", kTypeMap, true);
  original.files.resize(2);
  original.files[0].file_path = "a.map";
  original.group_names = {"maps", "europe", "central"};
  Package copy = original;
  copy.files[0].file_path = "b.map";
  copy.group_names.pop_back();
  EXPECT_EQ(original.files[0].file_path, "a.map");
  EXPECT_EQ(original.group_names.size(), 3u);
  EXPECT_EQ(copy.files.size(), 2u);
  EXPECT_TRUE(copy.mandatory);
}

TEST(PackageRecordsTest, TypeNames) {
  const std::pair<const char*, int32_t> cases[] = {
      {"app", 1}, {"application", 1}, {"skin", 2}, {"Skin", 0},  {"map", 3},  {"voice", 4},
      {"font", 5}, {"app-data", 6},   {"l10n", 8}, {"l18n", 8},  {"", 0},     {"maps", 0},
  };
  for (const auto& [name, type] : cases) EXPECT_EQ(PackageTypeFromName(name), type) << name;
  EXPECT_EQ(PackageTypeFromName(nullptr), 0);
}

TEST(PackageRecordsTest, ContainedPaths) {
  // Dots beside other characters form an ordinary name, as in "..a/b", but a segment such as ".. "
  // or "..." is refused. "a/../../x" fails because it climbs one level above its start.
  const std::pair<const char*, bool> cases[] = {
      {"maps/cz.lmm", true},       {"lmvvars.bin", true},       {"a/./b", true},
      {"..", false},               {"../x", false},             {"a/../../x", false},
      {"a\\..\\x", false},         {"/etc/passwd", false},      {"\\Windows\\x", false},
      {"C:/x", false},             {"c:x", false},              {"a/.. /x", false},
      {"a/.../x", false},          {"..a/b", true},             {"a..b", true},
  };
  for (const auto& [path, safe] : cases) EXPECT_EQ(IsContainedRelativePath(path, false), safe) << path;
  EXPECT_FALSE(IsContainedRelativePath("", false));
  EXPECT_TRUE(IsContainedRelativePath("", true));
}

TEST(PackageRecordsTest, FileChecks) {
  PackageFile file;
  file.file_path = "maps/cz.lmm";
  file.target_dir = "Maps";
  file.SetMd5FromHex(std::string(32, 'a'));
  EXPECT_EQ(CheckPackageFile(file), FileRejection::kNone);
  file.target_dir = "../Windows";
  EXPECT_EQ(CheckPackageFile(file), FileRejection::kUnsafePath);
  file.target_dir = "";
  file.SetMd5FromHex(std::string(31, 'a'));  // reads as 16 bytes, but the parser rejects the text
  // The 31 digits gave 16 bytes, the first from a single digit; dropping one leaves 15, too short
  // for a digest.
  file.md5.pop_back();
  EXPECT_EQ(CheckPackageFile(file), FileRejection::kBadChecksum);
  file.md5.clear();
  EXPECT_EQ(CheckPackageFile(file), FileRejection::kBadChecksum);
}

} // namespace
} // namespace updaterlib
