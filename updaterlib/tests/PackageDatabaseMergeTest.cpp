// Merging descriptions into the package database.
#include <gtest/gtest.h>

#include <fstream>

#include "updaterlib/PackageDatabase.h"
#include "updaterlib/PackageParser.h"
#include "updaterlib/tests/PackageDbTestSupport.h"

namespace updaterlib {
namespace {

using testing::CaptureSink;
using testing::MakeFile;
using testing::MakeGroup;
using testing::MakePackage;
using testing::TempFolder;

// GoogleTest builds a new object of this class for each test, so every test starts with its own
// folder and an empty database.
class PackageDatabaseMergeTest : public ::testing::Test {
protected:
  // A failed ASSERT here keeps the test body from running on a database that is not open.
  void SetUp() override { ASSERT_EQ(db.Init(folder.Path().c_str(), nullptr), 0); }

  // Queries go through the connection of db itself, so rows of a transaction left open by mistake
  // would be visible here too.
  std::vector<std::string> Rows(const std::string& sql) const {
    return testing::RawDb::QueryRows(db.Handle(), sql);
  }
  std::string Text(const std::string& sql) const {
    return testing::RawDb::QueryText(db.Handle(), sql);
  }
  // Every table's content, to show that a failed merge changed nothing.
  std::vector<std::string> Snapshot() const {
    return testing::RawDb::Snapshot(db.Handle());
  }
  // The row must exist, since std::stoi throws on text that is not a number. The values are pasted
  // into the SQL, so they must not contain quotes.
  int32_t IdOf(const std::string& name, const std::string& version) const {
    return std::stoi(Text("SELECT id FROM lmv_packages WHERE name='" + name + "' AND version='" + version + "'"));
  }

  // The order of these two members matters: members are destroyed in reverse, so db goes before
  // the folder that holds its file.
  TempFolder folder;
  PackageDatabase db;
};

TEST_F(PackageDatabaseMergeTest, ParsedFixtureIsMergedIntoANewDatabase) {
  const std::string md5 = "d41d8cd98f00b204e9800998ecf8427e";
  // The unnamed stream is closed at the end of the statement, which puts the whole document on
  // disk before the parser opens it.
  std::ofstream(folder.File("updates.xml"))
      << "<?xml version=\"1.0\"?><updates><groups>"
         "<group name=\"maps\" type=\"map\" required=\"one\"><display-name>Maps</display-name></group>"
         "<group name=\"europe\" type=\"map\"><display-name>Europe</display-name><in-group>maps</in-group></group>"
         "<group name=\"unused\"><display-name>Unused</display-name></group>"
         "</groups><packages>"
         "<package name=\"cz\" version=\"2\" type=\"map\" recommended=\"1\"><display-name xml:lang=\"en\">Czechia"
         "</display-name><display-name xml:lang=\"cs\">Česko</display-name><size>300</size><map format=\"a\"/>"
         "<country>CZ</country><in-group>europe</in-group><in-group>maps</in-group>"
         "<file><path dstdir=\"Maps\">cz.lmm</path><checksum>" << md5 << "</checksum><url>http://127.0.0.1/cz</url>"
         "</file></package></packages></updates>";
  PackageParser parser;
  ASSERT_TRUE(parser.ParseFile(folder.File("updates.xml").c_str()));
  // The parser's groups and packages go to the merge as they are, so the rows below check both
  // classes together.
  ASSERT_EQ(db.UpdateDatabase(parser.Groups(), parser.Packages()), 0);

  // Of the two display names the cs one is stored. The type "map" becomes 3, and the format "a"
  // comes out as 10, like a hexadecimal digit. skin_width is not described and gets -1. A new
  // package starts with status 1 and operation 1.
  EXPECT_EQ(Rows("SELECT name, mandatory, translation, version, type, status, operation, size, skin_width,"
                 " outdated, country_code, map_format, recommended FROM lmv_packages"),
            std::vector<std::string>{"cz|0|Česko|2|3|1|1|300|-1|0|CZ|10|1"});
  // dstdir goes to target_dir and the url to source_path. A new file starts in mode 1.
  EXPECT_EQ(Rows("SELECT file_path, md5, target_dir, source_path, mode FROM lmv_package_files"),
            std::vector<std::string>{"cz.lmm|" + md5 + "|Maps|http://127.0.0.1/cz|1"});
  // The LEFT JOIN keeps groups without a parent, so maps shows NULL here. required="one" is stored
  // as 1, and a missing attribute as 0.
  EXPECT_EQ(Rows("SELECT g.name, ifnull(p.name, 'NULL'), g.translation, g.type, g.required FROM lmv_groups g"
                 " LEFT JOIN lmv_groups p ON p.id = g.parent ORDER BY g.name"),
            (std::vector<std::string>{"europe|maps|Europe|3|0", "maps|NULL|Maps|3|1"}))
      << "the group without packages is deleted";
  EXPECT_EQ(Rows("SELECT g.name FROM lmv_grouped_packages gp JOIN lmv_groups g ON g.id = gp.gid ORDER BY g.name"),
            (std::vector<std::string>{"europe", "maps"}))
      << "a package in two groups";
  // lmv_recursive_groups holds a pair for every group with itself and with each group below it.
  // europe lies in maps, so there is maps>europe but no europe>maps.
  EXPECT_EQ(Rows("SELECT a.name, b.name FROM lmv_recursive_groups r JOIN lmv_groups a ON a.id = r.gid"
                 " JOIN lmv_groups b ON b.id = r.contains ORDER BY 1, 2"),
            (std::vector<std::string>{"europe|europe", "maps|europe", "maps|maps"}));
  // cz is not installed, so each group that reaches it is listed. maps holds cz both directly and
  // through europe, yet appears once.
  EXPECT_EQ(Rows("SELECT g.name FROM lmv_group_contain_package_to_install v JOIN lmv_groups g ON g.id = v.id"
                 " ORDER BY 1"),
            (std::vector<std::string>{"europe", "maps"}));
  // Nothing is installed yet, so no group has anything to uninstall.
  EXPECT_TRUE(Rows("SELECT id FROM lmv_group_contain_package_to_uninstall").empty());
}

// One row of the merge table: what is stored before, what is described, and
// what the packages table holds afterwards ("name version status operation outdated").
struct MergeCase {
  const char* label;
  std::vector<Package> before;
  // May not be longer than before, since both are read with the same index.
  std::vector<int32_t> statusBefore;  // set after the first merge, by position
  std::vector<Package> described;
  std::vector<std::string> after;
};

// Puts the package in the group "maps", so each merge that uses it must describe that group too.
Package Described(const std::string& name, const std::string& version, int32_t type = kTypeMap) {
  return MakePackage(name, version, type, {"maps"});
}

TEST_F(PackageDatabaseMergeTest, MergeCases) {
  // In the expected rows status 1 is not installed, 3 is prepared and 4 is installed. So
  // "cz|1|4|1|1" is version 1 of cz, installed, operation 1, outdated. The rule behind the cases:
  // a package missing from the description stays only if it is prepared or installed, and it
  // becomes outdated only if another version of the same name and type is described.
  const MergeCase cases[] = {
      {"installed 1 with 2 described: 1 stays outdated, 2 is new",
       {Described("cz", "1")}, {kStatusInstalled}, {Described("cz", "2")},
       {"cz|1|4|1|1", "cz|2|1|1|0"}},
      {"known 1 with 2 described: 1 goes",
       {Described("cz", "1")}, {kStatusNotInstalled}, {Described("cz", "2")}, {"cz|2|1|1|0"}},
      {"prepared 1 with 2 described: 1 stays outdated",
       {Described("cz", "1")}, {kStatusPrepared}, {Described("cz", "2")}, {"cz|1|3|1|1", "cz|2|1|1|0"}},
      {"unknown package no longer described and not installed: deleted",
       {Described("cz", "1"), Described("de", "1")}, {kStatusNotInstalled, kStatusNotInstalled},
       {Described("cz", "1")}, {"cz|1|1|1|0"}},
      {"unknown installed package is kept",
       {Described("cz", "1"), Described("de", "1")}, {kStatusNotInstalled, kStatusInstalled},
       {Described("cz", "1")}, {"cz|1|1|1|0", "de|1|4|1|0"}},
      {"same version installed: status kept, not outdated",
       {Described("cz", "1")}, {kStatusInstalled}, {Described("cz", "1")}, {"cz|1|4|1|0"}},
      {"another type of the same name is not another version",
       {Described("cz", "1", kTypeVoice)}, {kStatusInstalled}, {Described("cz", "2", kTypeMap)},
       {"cz|1|4|1|0", "cz|2|1|1|0"}},
      {"empty description: only installed and prepared packages stay",
       {Described("a", "1"), Described("b", "1"), Described("c", "1")},
       {kStatusNotInstalled, kStatusPrepared, kStatusInstalled}, {}, {"b|1|3|1|0", "c|1|4|1|0"}},
  };
  // Each case gets its own folder and database, so rows of one case cannot reach the next; the
  // fixture's db is not used.
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.label);
    TempFolder caseFolder;
    PackageDatabase caseDb;
    ASSERT_EQ(caseDb.Init(caseFolder.Path().c_str(), nullptr), 0);
    // A merge stores new packages as not installed, so the wanted starting state takes two steps:
    // merge first, then set each status by id.
    ASSERT_EQ(caseDb.UpdateDatabase({MakeGroup("maps")}, c.before), 0);
    for (size_t i = 0; i < c.statusBefore.size(); ++i) {
      const auto id = testing::RawDb::QueryRows(caseDb.Handle(), "SELECT id FROM lmv_packages WHERE name='" +
                                                                     c.before[i].name + "' AND version='" +
                                                                     c.before[i].version + "'");
      // at() throws if the package was not stored, where [] would read past the end.
      ASSERT_EQ(caseDb.SetPackageStatus(std::stoi(id.at(0)), c.statusBefore[i]), 0);
    }
    // This second merge is the one under test.
    ASSERT_EQ(caseDb.UpdateDatabase({MakeGroup("maps")}, c.described), 0);
    EXPECT_EQ(testing::RawDb::QueryRows(caseDb.Handle(), "SELECT name, version, status, operation, outdated"
                                                         " FROM lmv_packages ORDER BY name, version"),
              c.after);
    // No file or membership rows remain of deleted packages.
    EXPECT_EQ(testing::RawDb::QueryRows(caseDb.Handle(),
                                        "SELECT count(*) FROM lmv_package_files WHERE pkgid NOT IN"
                                        " (SELECT id FROM lmv_packages)")[0],
              "0");
    EXPECT_EQ(testing::RawDb::QueryRows(caseDb.Handle(),
                                        "SELECT count(*) FROM lmv_grouped_packages WHERE pkgid NOT IN"
                                        " (SELECT id FROM lmv_packages)")[0],
              "0");
  }
}

TEST_F(PackageDatabaseMergeTest, KnownVersionIsUpdatedButKeepsItsProgress) {
  Package original = Described("cz", "1");
  // A second file beside the one Described() gives, so that one file can change its mode while the
  // other keeps the initial 1.
  original.files.push_back(MakeFile("cz.idx"));
  ASSERT_EQ(db.UpdateDatabase({MakeGroup("maps")}, {original}), 0);
  const int32_t id = IdOf("cz", "1");
  ASSERT_EQ(db.SetPackageStatus(id, kStatusInstalled), 0);
  ASSERT_EQ(db.SetPackageOperation(id, kOperationNone), 0);
  // 5 differs from the initial mode 1, so a merge that reset the mode would be noticed.
  ASSERT_EQ(db.SetFileMode(std::stoi(Text("SELECT id FROM lmv_package_files WHERE file_path='cz.idx'")), 5), 0);

  // The copy has no database id, because the first merge left the caller's record alone. The
  // stored row must therefore be found by name, version and type.
  Package again = original;
  again.translation = "Czechia";
  again.description = "new text";
  again.mandatory = true;
  again.recommended = true;
  again.skin_width = 480;
  again.voice_lang = "cs";
  again.country_code = "CZ";
  again.map_format = 7;
  again.size = 999;
  // The description says not installed, but the progress in the database must win.
  again.status = kStatusNotInstalled;
  for (PackageFile& file : again.files) {
    file.source_path = "http://127.0.0.1/new/" + file.file_path;
    // A different checksum for a version already known. It must not replace the stored one.
    file.SetMd5FromHex("ffffffffffffffffffffffffffffffff");
  }
  again.files.push_back(MakeFile("cz.extra"));
  ASSERT_EQ(db.UpdateDatabase({MakeGroup("maps")}, {again}), 0);

  // The same id shows that the row was updated, not deleted and inserted again. The descriptive
  // fields take the new values, while the described size of 999 does not reach the row and status
  // stays 4.
  EXPECT_EQ(Text("SELECT id, translation, description, mandatory, recommended, skin_width, voice_lang,"
                 " country_code, map_format, size, status, outdated FROM lmv_packages"),
            std::to_string(id) + "|Czechia|new text|1|1|480|cs|CZ|7|0|4|0");
  // cz.idx keeps mode 5 and both files keep their old checksum, though all f was described.
  EXPECT_EQ(Rows("SELECT file_path, md5, source_path, mode FROM lmv_package_files ORDER BY file_path"),
            (std::vector<std::string>{
                "cz.idx|0123456789abcdef0123456789abcdef|http://127.0.0.1/new/cz.idx|5",
                "cz/1/0.bin|0123456789abcdef0123456789abcdef|http://127.0.0.1/new/cz/1/0.bin|1"}))
      << "only URLs change; an extra described file is not added";
}

TEST_F(PackageDatabaseMergeTest, GroupTreeChanges) {
  // The child comes before its parent in the description.
  std::vector<Group> groups = {MakeGroup("europe", "maps"), MakeGroup("maps"), MakeGroup("asia", "maps")};
  std::vector<Package> packages = {MakePackage("cz", "1", kTypeMap, {"europe"}),
                                   MakePackage("jp", "1", kTypeMap, {"asia"})};
  ASSERT_EQ(db.UpdateDatabase(groups, packages), 0);
  // Lists the closure by name, so "maps>europe" reads as maps contains europe. It runs the query
  // anew on each call, so it can be used after every merge.
  const auto closure = [&] {
    return Rows("SELECT a.name || '>' || b.name FROM lmv_recursive_groups r JOIN lmv_groups a ON a.id = r.gid"
                " JOIN lmv_groups b ON b.id = r.contains ORDER BY 1");
  };
  // Three pairs of a group with itself and two from maps to its children. europe gets its parent
  // although maps is described after it.
  EXPECT_EQ(closure(), (std::vector<std::string>{"asia>asia", "europe>europe", "maps>asia", "maps>europe",
                                                 "maps>maps"}));

  // europe moves below asia; asia loses its own package but keeps europe's.
  groups = {MakeGroup("maps"), MakeGroup("asia", "maps"), MakeGroup("europe", "asia")};
  // jp is no longer described and was never installed, so it is deleted, leaving asia without a
  // package of its own.
  packages = {MakePackage("cz", "1", kTypeMap, {"europe"})};
  ASSERT_EQ(db.UpdateDatabase(groups, packages), 0);
  // The closure is brought up to date with the move: asia>europe is new, and maps>europe remains
  // because maps now reaches europe through asia. With maps>asia and three self pairs that makes
  // six.
  EXPECT_EQ(closure(), (std::vector<std::string>{"asia>asia", "asia>europe", "europe>europe", "maps>asia",
                                                 "maps>europe", "maps>maps"}));
  EXPECT_EQ(Text("SELECT p.name FROM lmv_groups g JOIN lmv_groups p ON p.id = g.parent WHERE g.name='europe'"),
            "asia");

  // A group not described and left without packages goes.
  ASSERT_EQ(db.UpdateDatabase({MakeGroup("maps")}, {MakePackage("cz", "1", kTypeMap, {"maps"})}), 0);
  // europe and asia are gone. The parent of a top group is stored as -1, not NULL, so queries for
  // top groups must test for -1.
  EXPECT_EQ(Rows("SELECT name, ifnull(parent, 'NULL') FROM lmv_groups"), std::vector<std::string>{"maps|-1"});
}

TEST_F(PackageDatabaseMergeTest, FailedMergeLeavesNothingBehind) {
  ASSERT_EQ(db.UpdateDatabase({MakeGroup("maps")}, {Described("cz", "1")}), 0);
  // Gives app_info content of its own, so the snapshot covers more than the merged tables.
  ASSERT_EQ(db.SetPlatform("wince"), 0);
  const auto before = Snapshot();

  CaptureSink sink;
  // The second package names a group the description does not define.
  EXPECT_EQ(db.UpdateDatabase({MakeGroup("maps"), MakeGroup("new")},
                              {Described("cz", "2"), MakePackage("de", "1", kTypeMap, {"missing"})}),
            4);
  // The name is logged with double quotes inside the single ones.
  EXPECT_TRUE(sink.Contains("Failed to find group id, group '\"missing\"'"));
  // Version 2 of cz and the group "new" were valid by themselves, but must not remain once the
  // later package fails.
  EXPECT_EQ(Snapshot(), before);

  // A cycle in the group tree also fails whole.
  EXPECT_EQ(db.UpdateDatabase({MakeGroup("a", "b"), MakeGroup("b", "a")}, {Described("cz", "2")}), 4);
  EXPECT_EQ(Snapshot(), before);

  // The database still opens and works.
  db.Close();
  // A new object on the same file shows that the failures left no open transaction or lock behind,
  // and that a correct merge still works.
  PackageDatabase reopened;
  ASSERT_EQ(reopened.Init(folder.Path().c_str(), nullptr), 0);
  EXPECT_EQ(reopened.UpdateDatabase({MakeGroup("maps")}, {Described("cz", "2")}), 0);
}

// Each bad description either fails to parse (and is never merged) or loses
// only the bad package; the database keeps its content otherwise and opens again.
TEST_F(PackageDatabaseMergeTest, BadDescriptionsNeverHalfMerge) {
  const std::string md5 = "d41d8cd98f00b204e9800998ecf8427e";
  // Builds one file element. The cases vary only path and checksum.
  const auto file = [&](const std::string& path, const std::string& sum) {
    return "<file><path dstdir=\"Maps\">" + path + "</path><checksum>" + sum + "</checksum><url>u</url></file>";
  };
  // Places the given text inside version 2 of cz. The correct package de follows it, to show that
  // one bad package does not take the next with it.
  const auto doc = [&](const std::string& cz2) {
    return "<?xml version=\"1.0\"?><updates><groups><group name=\"maps\"/></groups><packages>"
           "<package name=\"cz\" version=\"2\" type=\"map\"><in-group>maps</in-group>" + cz2 +
           "</package><package name=\"de\" version=\"1\" type=\"map\"><in-group>maps</in-group>" +
           file("de.lmm", md5) + "</package></packages></updates>";
  };
  struct Case {
    const char* label;
    std::string document;
    int32_t status;                 // the parser's status
    std::vector<std::string> rows;  // name|version|outdated afterwards
  };
  // The content before the merge: cz 1, not outdated. It stays like this when the document is not
  // parsed.
  const std::vector<std::string> unchanged = {"cz|1|0"};
  // When cz 2 is accepted, the installed cz 1 becomes outdated; when it is dropped, cz 1 stays
  // current and only de is added. Cutting the text at 150 bytes ends it inside the first package,
  // with elements still open. substr(1) leaves 31 of the 32 digits, and adding "0" makes 33.
  const Case cases[] = {
      {"not XML", "packages: cz 2", PackageParser::kStatusNotWellFormed, unchanged},
      {"truncated", doc(file("cz.lmm", md5)).substr(0, 150), PackageParser::kStatusNotWellFormed, unchanged},
      {"unknown elements", doc("<shiny>new</shiny>" + file("cz.lmm", md5)), PackageParser::kStatusOk,
       {"cz|1|1", "cz|2|0", "de|1|0"}},
      {"package without files", doc(""), PackageParser::kStatusOk, {"cz|1|1", "cz|2|0", "de|1|0"}},
      {"path with ..", doc(file("../cz.lmm", md5)), PackageParser::kStatusOk, {"cz|1|0", "de|1|0"}},
      {"checksum of 31 digits", doc(file("cz.lmm", md5.substr(1))), PackageParser::kStatusOk, {"cz|1|0", "de|1|0"}},
      {"checksum of 33 digits", doc(file("cz.lmm", md5 + "0")), PackageParser::kStatusOk, {"cz|1|0", "de|1|0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempFolder caseFolder;
    PackageDatabase caseDb;
    ASSERT_EQ(caseDb.Init(caseFolder.Path().c_str(), nullptr), 0);
    ASSERT_EQ(caseDb.UpdateDatabase({MakeGroup("maps")}, {Described("cz", "1")}), 0);
    // The id is 1 because this is the first row of a new table. Being installed, cz 1 survives the
    // arrival of version 2 and can show whether it was marked outdated.
    ASSERT_EQ(caseDb.SetPackageStatus(1, kStatusInstalled), 0);
    std::ofstream(caseFolder.File("updates.xml")) << c.document;
    PackageParser parser;
    const bool parsed = parser.ParseFile(caseFolder.File("updates.xml").c_str());
    EXPECT_EQ(parser.Status(), c.status);
    // Follows the rule for callers: what did not parse is not merged.
    if (parsed) {
      EXPECT_EQ(caseDb.UpdateDatabase(parser.Groups(), parser.Packages()), 0);
    }
    // Closing and opening again makes the rows below come from the file, and shows that it can
    // still be opened.
    caseDb.Close();
    PackageDatabase reopened;
    ASSERT_EQ(reopened.Init(caseFolder.Path().c_str(), nullptr), 0);
    EXPECT_EQ(testing::RawDb::QueryRows(reopened.Handle(), "SELECT name, version, outdated FROM lmv_packages"
                                                            " ORDER BY name, version"),
              c.rows);
  }
}

// The records go straight to UpdateDatabase without the parser, so this tests the check that the
// merge makes itself.
TEST_F(PackageDatabaseMergeTest, UnsafeRecordsAreLeftOutOfTheMerge) {
  struct Case {
    const char* label;
    PackageFile file;
  };
  // The arguments are path, target folder and checksum. Two hexadecimal digits make a byte, so 30
  // digits give 15 bytes and 34 give 17, one on either side of the 16 of an MD5.
  const Case cases[] = {
      {"dot-dot", MakeFile("../../x.bin")},
      {"absolute target", MakeFile("x.bin", "/etc")},
      {"15-byte digest", MakeFile("x.bin", "Maps", "0123456789abcdef0123456789abcd")},
      {"17-byte digest", MakeFile("x.bin", "Maps", "0123456789abcdef0123456789abcdef01")},
      {"empty checksum", MakeFile("x.bin", "Maps", "")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempFolder caseFolder;
    PackageDatabase caseDb;
    ASSERT_EQ(caseDb.Init(caseFolder.Path().c_str(), nullptr), 0);
    ASSERT_EQ(caseDb.UpdateDatabase({MakeGroup("maps")}, {Described("cz", "1")}), 0);
    ASSERT_EQ(caseDb.SetPackageStatus(1, kStatusInstalled), 0);
    Package bad = Described("cz", "2");
    // The package already has a correct file; one bad file is enough to reject it as a whole.
    bad.files.push_back(c.file);
    CaptureSink sink;
    // Leaving out a package is no failure: the merge returns 0 and stores de. A package naming an
    // unknown group, by contrast, makes the whole merge fail with 4.
    EXPECT_EQ(caseDb.UpdateDatabase({MakeGroup("maps")}, {bad, Described("de", "1")}), 0);
    EXPECT_TRUE(sink.Contains("left out of the merge"));
    EXPECT_EQ(testing::RawDb::QueryRows(caseDb.Handle(), "SELECT name, version, outdated FROM lmv_packages"
                                                         " ORDER BY name"),
              (std::vector<std::string>{"cz|1|0", "de|1|0"}))
        << "the rejected version neither enters nor outdates the installed one";
  }
}

TEST_F(PackageDatabaseMergeTest, PackageWithoutFilesIsStored) {
  // The last argument is the number of files to make, here none. Such a package is stored like
  // others.
  Package meta = MakePackage("meta", "1", kTypeAppData, {"maps"}, 0);
  ASSERT_EQ(db.UpdateDatabase({MakeGroup("maps")}, {meta}), 0);
  EXPECT_EQ(Text("SELECT count(*) FROM lmv_packages"), "1");
  EXPECT_EQ(Text("SELECT count(*) FROM lmv_package_files"), "0");
}

TEST_F(PackageDatabaseMergeTest, CallersRecordsStayUnchanged) {
  std::vector<Group> groups = {MakeGroup("maps")};
  std::vector<Package> packages = {Described("cz", "1")};
  ASSERT_EQ(db.UpdateDatabase(groups, packages), 0);
  // The ids assigned in the database are not written back, so callers must look them up there, and
  // the same records can be merged again.
  EXPECT_EQ(groups[0].id, -1);
  EXPECT_EQ(packages[0].id, -1);
}

} // namespace
} // namespace updaterlib
