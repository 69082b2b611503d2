// Reading update descriptions written by the tests.
#include <gtest/gtest.h>

#include <fstream>

#include "updaterlib/PackageParser.h"
#include "updaterlib/tests/PackageDbTestSupport.h"

namespace updaterlib {
namespace {

using testing::CaptureSink;
using testing::TempFolder;

// Feeds PackageParser small XML documents and checks the groups, packages, error details and
// rejections it collects. FileXml and Doc build the text, and Parsed writes it to a temporary file
// and parses it in its constructor, so a test can inspect the parser at once. A successful parse
// says only that the document was well formed: an error element or a rejected package still gives
// success and has to be looked up separately. ParseUnsigned is also tested directly, without a
// document.
const std::string kMd5 = "d41d8cd98f00b204e9800998ecf8427e";

std::string FileXml(const std::string& path, const std::string& dstdir = "Maps", const std::string& md5 = kMd5) {
  return "<file><path dstdir=\"" + dstdir + "\">" + path + "</path><checksum>" + md5 +
         "</checksum><url>http://127.0.0.1/" + path + "</url></file>";
}

// Parses the document from a file, as the synchronisation does.
struct Parsed {
  explicit Parsed(const std::string& document) {
    // The stream is a temporary that is destroyed at the end of this statement, which flushes and
    // closes the file before the parser opens it. Binary mode keeps the bytes as given.
    std::ofstream(folder.File("updates.xml"), std::ios::binary) << document;
    ok = parser.ParseFile(folder.File("updates.xml").c_str());
  }
  // Members are built in this order before the constructor body runs, so the folder exists when
  // the document is written, and it outlives the parser.
  TempFolder folder;
  PackageParser parser;
  bool ok = false;
};

// The fixed version "3" is the one the parser must report, and the header before the body is 60
// characters long, which the truncation cases build on.
std::string Doc(const std::string& body) { return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<updates version=\"3\">" + body + "</updates>"; }

TEST(PackageParserTest, FullDescription) {
  // Besides the known elements, the first package holds expires and icon, which must not disturb
  // the values around them.
  Parsed p(Doc(
      "<groups>"
      "<group name=\"maps\" type=\"map\" required=\"one\"><display-name xml:lang=\"en\">Maps</display-name>"
      "<description>All maps</description></group>"
      "<group name=\"europe\" type=\"map\" required=\"One\"><display-name>Europe</display-name>"
      "<in-group>maps</in-group></group>"
      "</groups><packages>"
      "<package name=\"lumavika\" version=\"2.0\" type=\"application\" required=\"true\" recommended=\"TRUE\">"
      "<display-name xml:lang=\"en\">Lumavika</display-name><display-name xml:lang=\"cs\">Lumavika CZ</display-name>"
      "<description>Navigation</description><size> 1048576 </size><baseurl>http://127.0.0.1/</baseurl>"
      "<brand>1</brand><platform>wince</platform><expires>2030</expires><icon>x</icon>" +
      FileXml("lmv.exe", "bin") +
      "<in-group>maps</in-group></package>"
      "<package name=\"cz\" version=\"2024.1\" type=\"map\" required=\"yes\"><map format=\"1f\"/><country>CZ</country>"
      "<in-group>europe</in-group><in-group>maps</in-group>" +
      FileXml("cz.lmm") + FileXml("cz.idx") +
      "</package></packages>"));
  ASSERT_TRUE(p.ok);
  EXPECT_TRUE(p.parser.Succeeded());
  EXPECT_EQ(p.parser.Version(), "3");
  EXPECT_EQ(p.parser.GetErrorText(), "");

  const auto& groups = p.parser.Groups();
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].name, "maps");
  EXPECT_EQ(groups[0].type, kTypeMap);
  EXPECT_EQ(groups[0].required, 1);
  EXPECT_EQ(groups[0].translation, "Maps");
  EXPECT_EQ(groups[0].description, "All maps");
  // In a group, in-group names the single parent; in a package the same element adds to a list of
  // memberships.
  EXPECT_EQ(groups[1].parent_name, "maps");
  EXPECT_EQ(groups[1].required, 0) << "only \"one\" makes a group required";

  const auto& packages = p.parser.Packages();
  ASSERT_EQ(packages.size(), 2u);
  const Package& app = packages[0];
  EXPECT_EQ(app.name, "lumavika");
  EXPECT_EQ(app.version, "2.0");
  EXPECT_EQ(app.type, kTypeApplication);
  // The package flags accept "true" in either case, unlike a group's "one", where "One" does not
  // count.
  EXPECT_TRUE(app.mandatory);
  EXPECT_TRUE(app.recommended);
  EXPECT_EQ(app.status, kStatusNotInstalled);
  EXPECT_EQ(app.operation, kOperationNone);
  EXPECT_EQ(app.translation, "Lumavika CZ") << "the last display name wins";
  EXPECT_EQ(app.description, "Navigation");
  // The spaces around the number in the document are skipped.
  EXPECT_EQ(app.size, 1048576u);
  EXPECT_EQ(app.base_url, "http://127.0.0.1/");
  EXPECT_EQ(app.brand, "1");
  EXPECT_EQ(app.group_names, std::vector<std::string>{"maps"});
  ASSERT_EQ(app.files.size(), 1u);
  EXPECT_EQ(app.files[0].file_path, "lmv.exe");
  EXPECT_EQ(app.files[0].target_dir, "bin");
  // The checksum is kept as bytes, so this compares the hex text made from them with the text that
  // was read.
  EXPECT_EQ(app.files[0].GetMd5Hex(), kMd5);
  EXPECT_EQ(app.files[0].source_path, "http://127.0.0.1/lmv.exe");
  EXPECT_EQ(app.files[0].mode, kFileNotPresent);

  const Package& map = packages[1];
  EXPECT_EQ(map.type, kTypeMap);
  // The document says "yes" here, which is not taken as true.
  EXPECT_FALSE(map.mandatory);
  // The format is read as hexadecimal: "1f" is 1 * 16 + 15 = 31.
  EXPECT_EQ(map.map_format, 31);
  EXPECT_EQ(map.country_code, "CZ");
  // The memberships keep the order of the document, with "europe" before "maps".
  EXPECT_EQ(map.group_names, (std::vector<std::string>{"europe", "maps"}));
  EXPECT_EQ(map.files.size(), 2u);
}

TEST(PackageParserTest, NumbersAndTypes) {
  // Reading stops at the first character that is no digit, so "+12kB" gives 12 and "abc" gives 0.
  // A minus sign wraps modulo 2^32, so "-5" gives 4294967296 - 5 = 4294967291, while a number that
  // is too large stops at 4294967295.
  const std::pair<const char*, uint32_t> sizes[] = {
      {" 1048576 ", 1048576u}, {"-1", 4294967295u}, {"abc", 0u}, {"+12kB", 12u}, {"99999999999", 4294967295u},
      {"-5", 4294967291u},
  };
  for (const auto& [text, value] : sizes) EXPECT_EQ(PackageParser::ParseUnsigned(text, 10), value) << text;
  EXPECT_EQ(PackageParser::ParseUnsigned("1f", 16), 31u);
  // Base 16 also takes a "0x" prefix, after leading spaces.
  EXPECT_EQ(PackageParser::ParseUnsigned(" 0x1F", 16), 31u);
  EXPECT_EQ(PackageParser::ParseUnsigned("zz", 16), 0u);

  Parsed p(Doc("<packages><package name=\"a\" version=\"1\" type=\"Skin\">" + FileXml("a") +
               "</package><package name=\"b\" version=\"1\" type=\"skin\">" + FileXml("b") +
               "</package><package name=\"c\" version=\"1\">" + FileXml("c") + "</package></packages>"));
  ASSERT_TRUE(p.ok);
  ASSERT_EQ(p.parser.Packages().size(), 3u);
  // Type names are case-sensitive: "Skin" gives 0, the same as a missing type attribute, and
  // neither rejects the package.
  EXPECT_EQ(p.parser.Packages()[0].type, 0);
  EXPECT_EQ(p.parser.Packages()[1].type, kTypeSkin);
  EXPECT_EQ(p.parser.Packages()[2].type, 0);
}

TEST(PackageParserTest, ErrorElement) {
  Parsed p(Doc("<error code=\"503\" title=\"Closed\" xml:lang=\"en\">Service closed</error>"));
  // A document that carries an error still parses, with empty lists, so callers have to look at
  // GetErrorText to tell it from an empty update.
  ASSERT_TRUE(p.ok);
  EXPECT_TRUE(p.parser.Packages().empty());
  EXPECT_TRUE(p.parser.Groups().empty());
  EXPECT_EQ(p.parser.GetErrorText(), "Service closed");
  EXPECT_EQ(p.parser.ErrorCode(), 503);
  EXPECT_EQ(p.parser.ErrorTitle(), "Closed");
}

// Elements outside the record they need change nothing; the parse succeeds.
TEST(PackageParserTest, MisplacedAndUnknownElements) {
  // The stray elements come before any package is open, so the parser has no record to put them
  // in.
  Parsed p(Doc("<packages><size>5</size><checksum>" + kMd5 + "</checksum><map format=\"1\"/>" + FileXml("lost") +
               "<display-name>nobody</display-name>"
               "<package name=\"a\" version=\"1\"><future-element attr=\"x\">text</future-element>" +
               FileXml("a") + "</package></packages>"));
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.parser.Status(), PackageParser::kStatusOk);
  ASSERT_EQ(p.parser.Packages().size(), 1u);
  // The stray size of 5 must not be held back and given to the package that opens next; the same
  // goes for the map format below.
  EXPECT_EQ(p.parser.Packages()[0].size, 0u);
  EXPECT_EQ(p.parser.Packages()[0].map_format, 0);
  // The file "lost" stood outside a package and is dropped, leaving the package's own file.
  ASSERT_EQ(p.parser.Packages()[0].files.size(), 1u);
  EXPECT_EQ(p.parser.Packages()[0].files[0].file_path, "a");
}

TEST(PackageParserTest, DocumentsThatAreNotDescriptions) {
  struct Case {
    const char* label;
    std::string document;
  };
  // The cuts are counted in characters. With 60 for the header, 70 ends right after the opening
  // packages tag, and 120 ends inside the file's path tag, just after the opening quote of dstdir.
  const Case cases[] = {
      {"not XML", "this is not XML"},
      {"empty", ""},
      {"truncated", Doc("<packages><package name=\"a\" version=\"1\">" + FileXml("a")).substr(0, 120)},
      {"unclosed root", Doc("<packages></packages>").substr(0, 70)},
  };
  for (const Case& c : cases) {
    Parsed p(c.document);
    EXPECT_FALSE(p.ok) << c.label;
    // An empty file counts as not well formed, since it exists and can be opened; kStatusNoFile is
    // kept for the missing path below.
    EXPECT_EQ(p.parser.Status(), PackageParser::kStatusNotWellFormed) << c.label;
  }
  PackageParser missing;
  EXPECT_FALSE(missing.ParseFile("/nonexistent/updates.xml"));
  EXPECT_EQ(missing.Status(), PackageParser::kStatusNoFile);
}

// A file that could be written outside its folder, or whose checksum is not a
// full MD5, takes its package out of the description; the rest is kept.
TEST(PackageParserTest, UnsafeFilesRejectTheirPackage) {
  struct Case {
    const char* label;
    std::string file;
    FileRejection reason;
  };
  // The target "Maps\..\..\Windows" goes down one level and up two, so it leaves the folder, and
  // backslashes count as separators. The checksum cases vary one thing at a time: 31 and 33 digits
  // have the wrong length, while "g" plus 31 digits has the right length but a character that is
  // not hex.
  const Case cases[] = {
      {"dot-dot path", FileXml("../../etc/passwd"), FileRejection::kUnsafePath},
      {"dot-dot target", FileXml("a.bin", "Maps\\..\\..\\Windows"), FileRejection::kUnsafePath},
      {"absolute path", FileXml("/etc/passwd"), FileRejection::kUnsafePath},
      {"absolute target", FileXml("a.bin", "/tmp"), FileRejection::kUnsafePath},
      {"drive", FileXml("C:\\autoexec.bat", ""), FileRejection::kUnsafePath},
      {"empty path", FileXml(""), FileRejection::kUnsafePath},
      {"31 digits", FileXml("a.bin", "Maps", kMd5.substr(1)), FileRejection::kBadChecksum},
      {"33 digits", FileXml("a.bin", "Maps", kMd5 + "0"), FileRejection::kBadChecksum},
      {"not hex", FileXml("a.bin", "Maps", "g" + kMd5.substr(1)), FileRejection::kBadChecksum},
      {"empty checksum", FileXml("a.bin", "Maps", ""), FileRejection::kBadChecksum},
      {"no checksum", "<file><path>a.bin</path><url>http://127.0.0.1/a</url></file>", FileRejection::kBadChecksum},
  };
  for (const Case& c : cases) {
    // Must exist before Parsed is built, because the parsing, and with it the log line, happens in
    // that constructor.
    CaptureSink sink;
    // The bad file follows a good one, so the whole package has to go, including the file already
    // accepted. The package after it shows that parsing continues.
    Parsed p(Doc("<packages><package name=\"bad\" version=\"1\">" + FileXml("good.bin") + c.file +
                 "</package><package name=\"good\" version=\"1\">" + FileXml("good.bin") + "</package></packages>"));
    // A rejection does not fail the parse; it appears only in Rejections() and in the log.
    ASSERT_TRUE(p.ok) << c.label;
    ASSERT_EQ(p.parser.Packages().size(), 1u) << c.label;
    EXPECT_EQ(p.parser.Packages()[0].name, "good") << c.label;
    ASSERT_EQ(p.parser.Rejections().size(), 1u) << c.label;
    EXPECT_EQ(p.parser.Rejections()[0].package, "bad");
    EXPECT_EQ(p.parser.Rejections()[0].reason, c.reason) << c.label;
    EXPECT_TRUE(sink.Contains("Package \"bad\" \"1\" rejected")) << c.label;
  }
}

TEST(PackageParserTest, PackageWithoutFilesIsKept) {
  // Having no file is no reason for rejection, so a package that only belongs to a group stays in
  // the description.
  Parsed p(Doc("<packages><package name=\"meta\" version=\"1\"><in-group>g</in-group></package></packages>"));
  ASSERT_TRUE(p.ok);
  ASSERT_EQ(p.parser.Packages().size(), 1u);
  EXPECT_TRUE(p.parser.Packages()[0].files.empty());
}

} // namespace
} // namespace updaterlib
