/*
 * Checks how a folder of XML translation files becomes the texts the wizard shows. The fixture
 * writes small files into a temporary folder, a LocaleManager reads them when it is constructed,
 * and SetLanguage then picks the table named by the global RequestedLanguage. The tests follow a
 * key through the fallbacks, the replacement of entities and macros, and the handling of files
 * that cannot be used. The last test calls the two text helpers directly.
 */
#include "tools/lumavika_wizard/ui/LocaleManager.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "ostrellib/debug/Log.h"
#include "tests/support/CaptureSink.h"
#include "tests/support/TempFolder.h"
#include "tools/lumavika_wizard/ui/LocaleFileText.h"
#include "tools/lumavika_wizard/ui/WizardGlobals.h"

namespace {

namespace fs = std::filesystem;

using lmv::testing::CaptureSink;
using lmv::testing::LoggedLine;
using lmv::testing::TempFolder;

// The strings go in unescaped, so entities and raw line breaks reach the reader just as a test
// wrote them.
std::string LocaleFile(int code, const std::string& strings) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ostrel>\n  <languagecode>" + std::to_string(code) +
         "</languagecode>\n  <translations>\n" + strings + "  </translations>\n</ostrel>\n";
}

class LocaleManagerTest : public ::testing::Test {
protected:
  // RequestedLanguage is global and would otherwise carry over from the test before.
  void SetUp() override {
    folder_ = temp_.Path();
    ResetWizardGlobals();
  }

  // The temporary stream is closed at the end of the statement, so the file is complete before a
  // manager reads the folder.
  void Write(const std::string& name, const std::string& text) { std::ofstream(folder_ / name) << text; }

  // English, two German files (the later one overriding), Czech, French, and bad files.
  void WriteTestSet() {
    Write("a_english.xml", LocaleFile(1033, R"(    <string code="HELLO">Hello</string>
    <string code="ONLY_EN">English only</string>
    <string code="ENTITIES">a&n;b&t;c&nbsp;d &amp; e&lt;f</string>
    <string code="RAW">line one
        line two</string>
    <string code="MACROS">$W for $A, $$B, cost $5, end$</string>
    <string code="EMPTY"></string>
    <string>no key</string>
    <other code="IGNORED">ignored</other>
)"));
    Write("b_german.xml", LocaleFile(1031, R"(    <string code="HELLO">Hallo</string>
    <string code="DE_CS">Deutsch</string>
    <string code="KEEP">bleibt</string>
)"));
    Write("c_german_more.xml", LocaleFile(1031, R"(    <string code="HELLO">Guten Tag</string>
)"));
    Write("d_czech.xml", LocaleFile(1029, R"(    <string code="DE_CS">Česky</string>
)"));
    Write("e_french.xml", LocaleFile(1036, R"(    <string code="HELLO">Bonjour</string>
)"));
    // The string element is not closed, so parsing fails after the language code was already seen;
    // 1045 must still not become a language.
    Write("f_broken.xml", "<ostrel><languagecode>1045</languagecode><translations><string code=\"X\">x</translations>");
    Write("g_empty.xml", "");
    Write("h_no_language.xml", "<ostrel><translations><string code=\"HELLO\">nope</string></translations></ostrel>");
    Write("i_no_texts.xml", "<ostrel><languagecode>1051</languagecode></ostrel>");
    // The content is a valid translation, so the file name alone has to keep language 1038 out.
    Write("readme.txt", LocaleFile(1038, "    <string code=\"HELLO\">not a locale file</string>\n"));
    // A file whose root is not "ostrel" adds nothing.
    Write("j_wrong_root.xml", "<other><languagecode>1055</languagecode></other>");
  }

  std::u16string Text(LocaleManager& manager, const char* key) { return manager.GetText(key); }

  TempFolder temp_;
  fs::path folder_;
};

TEST_F(LocaleManagerTest, LanguagesFallbacksAndOverridingFiles) {
  WriteTestSet();
  LocaleManager manager(folder_.string());
  EXPECT_EQ(LocaleManager::Instance(), &manager);
  EXPECT_FALSE(manager.HasLanguage(1045));  // broken
  EXPECT_FALSE(manager.HasLanguage(1055));  // wrong root
  EXPECT_FALSE(manager.HasLanguage(1038));  // not *.xml
  EXPECT_TRUE(manager.HasLanguage(1051));   // a file without texts adds an empty table

  struct Case {
    int requested;
    uint32_t language;
    const char* name;
    uint32_t codePage;
    const char* idText;
    std::u16string hello;
  };
  const Case cases[] = {
      {1031, 1031, "german", 1252, "1031", u"Guten Tag"},
      {1033, 1033, "english", 1250, "1033", u"Hello"},
      {1036, 1036, "", 0, "1033", u"Bonjour"},       // a file but not in the list of names
      {1049, 1033, "english", 1250, "1033", u"Hello"},  // no file: English
      {-1, 1033, "english", 1250, "1033", u"Hello"},
  };
  for (const Case& c : cases) {
    // SetLanguage takes no argument: the request goes in through the global, and the return value
    // tells which language was really chosen, for example 1033 for a request of 1049.
    RequestedLanguage = c.requested;
    EXPECT_EQ(manager.SetLanguage(), c.language) << c.requested;
    EXPECT_EQ(manager.Language(), c.language) << c.requested;
    EXPECT_STREQ(manager.GetLanguageName(), c.name) << c.requested;
    EXPECT_EQ(manager.CodePage(), c.codePage) << c.requested;
    EXPECT_STREQ(manager.GetLanguageId(), c.idText) << c.requested;
    EXPECT_EQ(Text(manager, "HELLO"), c.hello) << c.requested;
  }

  RequestedLanguage = 1031;
  manager.SetLanguage();
  EXPECT_EQ(Text(manager, "KEEP"), u"bleibt");           // the earlier German file's other keys stay
  EXPECT_EQ(Text(manager, "ONLY_EN"), u"English only");  // missing in German: English
  EXPECT_EQ(Text(manager, "DE_CS"), u"Deutsch");

  RequestedLanguage = 1033;
  manager.SetLanguage();
  EXPECT_EQ(Text(manager, "DE_CS"), u"\u010cesky");  // not in English: the lowest language id, Czech
  EXPECT_EQ(Text(manager, "NOWHERE"), u"");
  // An unknown key gives a pointer to an empty text, not null, so callers can use the result
  // without a check.
  EXPECT_NE(manager.GetText("NOWHERE"), nullptr);
  // The literal is split because a hex escape takes in as many hex digits as follow, and the e of
  // "esky" is one.
  EXPECT_STREQ(manager.GetTextUtf8("DE_CS"), "\xc4\x8c" "esky");
  // This compares the two pointers, not the characters: the second call has to hand out the same
  // stored text.
  EXPECT_EQ(manager.GetText("HELLO"), manager.GetText("HELLO"));  // the UTF-16 form is kept
}

TEST_F(LocaleManagerTest, EntitiesMacrosAndEmptyTexts) {
  WriteTestSet();
  LocaleManager manager(folder_.string());
  RequestedLanguage = 1033;
  manager.SetLanguage();
  EXPECT_EQ(Text(manager, "ENTITIES"), u"a\nb\tc d & e<f");
  EXPECT_EQ(Text(manager, "RAW"), u"line one line two");  // raw white space is condensed
  // In $$B the first dollar is followed by no macro letter and stays, then $B is replaced. $5 and
  // the dollar at the end stay for the same reason.
  EXPECT_EQ(Text(manager, "MACROS"), u"Lumavika Wizard for Lumavika, $Lumavika, cost $5, end$");
  EXPECT_EQ(Text(manager, "EMPTY"), u"");
  EXPECT_EQ(Text(manager, ""), u"no key");
  EXPECT_EQ(Text(manager, "IGNORED"), u"");
}

TEST_F(LocaleManagerTest, BrokenAndEmptyFilesAreSkippedWithALogLine) {
  WriteTestSet();
  CaptureSink sink;
  // The sink is attached before the manager exists because the files are read, and the bad ones
  // logged, during construction. The inner block ends the manager at once, which the check for a
  // null Instance further down relies on.
  ostrellib::debug::AttachSink("LocaleManager", ostrellib::debug::kDebug, &sink);
  { LocaleManager manager(folder_.string()); }
  auto count = [&](const std::string& needle) {
    return std::count_if(sink.lines.begin(), sink.lines.end(),
                         [&](const LoggedLine& line) { return line.message.find(needle) != std::string::npos; });
  };
  EXPECT_EQ(count("f_broken.xml"), 1);
  EXPECT_EQ(count("g_empty.xml"), 1);
  EXPECT_EQ(count("h_no_language.xml"), 1);
  EXPECT_EQ(count("j_wrong_root.xml"), 1);
  EXPECT_EQ(count("a_english.xml"), 0);
  EXPECT_EQ(LocaleManager::Instance(), nullptr);
}

// A folder that does not exist is no error: SetLanguage still answers 1033, although there is no
// English table either.
TEST_F(LocaleManagerTest, WithoutFilesEveryTextIsEmpty) {
  LocaleManager manager((folder_ / "missing").string());
  RequestedLanguage = 1031;
  EXPECT_EQ(manager.SetLanguage(), 1033u);
  EXPECT_EQ(Text(manager, "MB_CAP_ERROR"), u"");
  EXPECT_STREQ(manager.GetLanguageId(), "1033");
}

TEST(LocaleFileTextTest, MacrosAndEntities) {
  struct Case { const char* in; const char* out; bool changed; };
  const Case cases[] = {
      {"no macro", "no macro", false},  {"$W", "Lumavika Wizard", true}, {"$A$B$D", "LumavikaLumavikaLumavika", true},
      {"$$A", "$Lumavika", true},       {"end$", "end$", true},          {"$x $", "$x $", true},
      {"", "", false},
  };
  for (const Case& c : cases) {
    Astring text(c.in);
    // The return value tells whether a dollar sign was found, not whether the text differs: "end$"
    // comes back unchanged with true.
    EXPECT_EQ(ExpandMacros(text), c.changed) << c.in;
    EXPECT_STREQ(text.c_str(), c.out) << c.in;
  }
  // The extra entities become numeric references, which an XML parser knows without a declaration.
  // The n; after &amp; and the unfinished &nb stay, since neither is a complete entity.
  EXPECT_EQ(ReplaceExtraEntities("a&n;b&t;c&nbsp;d&amp;n;&nb"), "a&#10;b&#9;c&#32;d&amp;n;&nb");
}

} // namespace
