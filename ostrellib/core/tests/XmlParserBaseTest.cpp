#include "ostrellib/core/XmlParserBase.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "ostrellib/core/tests/XmlFuzzHarness.h"
#include "tests/support/TempFolder.h"

namespace ostrellib::core {
namespace {

using testing::MemoryXmlParser;

std::string Fixture(const char* name) {
  const char* source = std::getenv("LMV_SOURCE_DIR");
  return std::string(source != nullptr ? source : ".") + "/ostrellib/core/tests/data/xml/" + name;
}

std::string ReadWhole(const std::string& path) { return lmv::testing::ReadWholeFile(path); }

// Records what a derived parser sees through ParseFile.
class RecordingParser : public XmlParserBase {
public:
  void StartElement(const char* name, const char** attributes) override {
    if (std::string(name) == "item") {
      itemName = GetAttribute(attributes, "name");
    }
    XmlParserBase::StartElement(name, attributes);
  }
  void EndElement(const char* name) override {
    if (std::string(name) == "item") {
      itemText = Text();
    }
    XmlParserBase::EndElement(name);
  }
  std::string itemName;
  std::string itemText;
};

const char* const kPolish = "Za\u017C\u00F3\u0142\u0107 g\u0119\u015Bl\u0105 ja\u017A\u0144";

TEST(XmlParserBaseTest, SingleByteDocumentsAreMappedThroughTheRegistry) {
  for (const char* name : {"windows-1250.xml", "iso-8859-2.xml"}) {
    SCOPED_TRACE(name);
    RecordingParser parser;
    ASSERT_TRUE(parser.ParseFile(Fixture(name).c_str()));
    EXPECT_TRUE(parser.Succeeded());
    EXPECT_EQ(parser.Status(), XmlParserBase::kStatusOk);
    EXPECT_EQ(parser.itemName, kPolish);
    EXPECT_EQ(parser.itemText, kPolish);
    EXPECT_TRUE(parser.ElementStack().empty());
  }
}

TEST(XmlParserBaseTest, UnknownEncodingEmptyFileAndMissingFile) {
  struct Case {
    const char* file;
    int32_t status;
    XML_Error error;
  };
  const Case cases[] = {
      {"unknown-encoding.xml", XmlParserBase::kStatusNotWellFormed, XML_ERROR_UNKNOWN_ENCODING},
      {"empty.xml", XmlParserBase::kStatusNotWellFormed, XML_ERROR_NO_ELEMENTS},
      {"no-such-file.xml", XmlParserBase::kStatusNoFile, XML_ERROR_NONE},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.file);
    RecordingParser parser;
    EXPECT_FALSE(parser.ParseFile(Fixture(test.file).c_str()));
    EXPECT_EQ(parser.Status(), test.status);
    EXPECT_EQ(XML_GetErrorCode(parser.Parser()), test.error);
    EXPECT_FALSE(parser.Succeeded());
  }
  RecordingParser parser;
  EXPECT_FALSE(parser.ParseFile(nullptr));
  EXPECT_EQ(parser.Status(), XmlParserBase::kStatusNoFile);
}

TEST(XmlParserBaseTest, BrokenDocumentGivesStatus8) {
  MemoryXmlParser parser;
  EXPECT_FALSE(parser.Parse("<a><b></a>", {}));
  EXPECT_EQ(parser.Status(), XmlParserBase::kStatusNotWellFormed);
  EXPECT_EQ(XML_GetErrorCode(parser.Parser()), XML_ERROR_TAG_MISMATCH);
  MemoryXmlParser truncated;
  EXPECT_FALSE(truncated.Parse("<a>text", {}));
  EXPECT_EQ(truncated.Status(), XmlParserBase::kStatusNotWellFormed);
}

TEST(XmlParserBaseTest, ElementsSplitAcrossReadsArriveWhole) {
  const std::string document = ReadWhole(Fixture("split.xml"));
  ASSERT_GT(document.size(), 6u * XmlParserBase::kReadSize);
  const std::string longName = "package_description_" + std::string(150, 'x');
  MemoryXmlParser whole;
  ASSERT_TRUE(whole.Parse(document, {XmlParserBase::kReadSize}));
  ASSERT_EQ(whole.started.size(), 5u);
  EXPECT_EQ(whole.started[1], longName + " id=17 url=http://127.0.0.1/" + std::string(200, 'v') + " mandatory=true");
  EXPECT_EQ(whole.ended[1], longName);
  EXPECT_TRUE(whole.violation.empty()) << whole.violation;
  // 300 bytes of text cross at least two reads: several calls, one text.
  EXPECT_GE(whole.characterDataCalls, 3);

  for (const std::vector<int>& sizes : std::vector<std::vector<int>>{{1}, {7, 128, 3}, {127}}) {
    MemoryXmlParser split;
    ASSERT_TRUE(split.Parse(document, sizes));
    EXPECT_EQ(split.started, whole.started);
    EXPECT_EQ(split.ended, whole.ended);
    EXPECT_TRUE(split.violation.empty()) << split.violation;
  }

  // Through a real file, read 128 bytes at a time.
  RecordingParser file;
  ASSERT_TRUE(file.ParseFile(Fixture("split.xml").c_str()));
  EXPECT_EQ(file.Text(), "\n");  // the text since the last start tag, <empty/>
}

// Keeps the text of every element at its end.
class TextParser : public XmlParserBase {
public:
  void EndElement(const char* name) override {
    texts.push_back(std::string(name) + ":" + Text() + (InCdata() ? "!" : ""));
    XmlParserBase::EndElement(name);
  }
  void CharacterData(const char* data, int32_t length) override {
    cdataSeen = cdataSeen || InCdata();
    XmlParserBase::CharacterData(data, length);
  }
  bool Feed(const std::string& document) {
    struct Source : ByteSource {
      explicit Source(const std::string& text) : text(text) {}
      bool Read(char* buffer, int count, int* bytesRead) override {
        *bytesRead = static_cast<int>(text.copy(buffer, static_cast<size_t>(count), offset));
        offset += static_cast<size_t>(*bytesRead);
        return true;
      }
      const std::string& text;
      size_t offset = 0;
    } source(document);
    return ParseSource(source);
  }
  std::vector<std::string> texts;
  bool cdataSeen = false;
};

TEST(XmlParserBaseTest, TextIsEmptiedOnlyByTheNextStartTag) {
  TextParser parser;
  ASSERT_TRUE(parser.Feed("<a>one<b>two</b>three<![CDATA[<four>]]></a>"));
  const std::vector<std::string> expected = {"b:two", "a:twothree<four>"};
  EXPECT_EQ(parser.texts, expected);
  EXPECT_TRUE(parser.cdataSeen);
  EXPECT_FALSE(parser.InCdata());
}

TEST(XmlParserBaseTest, EveryByteDecodesToOneCharacter) {
  struct Case {
    const char* encoding;
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"windows-1252", "\x80\x81", "\u20AC\uFFFD"},   // 0x81 is unassigned
      {"cp-932", "\x83\x41\xB1", "\uFFFDA\uFF71"},  // a double-byte character byte by byte
      {"ISO-8859-15", "\xA4", "\u20AC"},
      {"koi8-r", "\xC1", "\u0430"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.encoding);
    TextParser parser;
    ASSERT_TRUE(parser.Feed(std::string("<?xml version=\"1.0\" encoding=\"") + test.encoding + "\"?><a>" +
                            test.bytes + "</a>"));
    ASSERT_EQ(parser.texts.size(), 1u);
    EXPECT_EQ(parser.texts[0], "a:" + test.text);
  }
}

TEST(XmlParserBaseTest, EndTagWithAnEmptyStackLeavesItEmpty) {
  TextParser parser;
  parser.EndElement("a");
  EXPECT_TRUE(parser.ElementStack().empty());
  const char* attributes[] = {nullptr};
  parser.StartElement("x", attributes);
  parser.CharacterData("abc", 3);
  parser.EndElement("not-x");  // the name is not compared
  EXPECT_TRUE(parser.ElementStack().empty());
  EXPECT_EQ(parser.Text(), "abc");
}

TEST(XmlParserBaseTest, AttributeHelpers) {
  const char* attributes[] = {"id", "7", "Id", "8", "id", "9", "empty", "", nullptr};
  EXPECT_STREQ(XmlParserBase::FindAttribute(attributes, "id"), "7");
  EXPECT_STREQ(XmlParserBase::FindAttribute(attributes, "Id"), "8");
  EXPECT_EQ(XmlParserBase::FindAttribute(attributes, "ID"), nullptr);
  EXPECT_EQ(XmlParserBase::GetAttribute(attributes, "missing"), "");
  EXPECT_EQ(XmlParserBase::GetAttribute(attributes, "empty"), "");
  EXPECT_EQ(XmlParserBase::GetAttribute(attributes, "id"), "7");

  for (const char* yes : {"true", "1", "True", "TRUE"}) {
    EXPECT_TRUE(XmlParserBase::GetBoolAttribute(yes)) << yes;
  }
  for (const char* no : {"yes", "TRUE ", "tRUE", "TrUe", "0", "", "false", " 1"}) {
    EXPECT_FALSE(XmlParserBase::GetBoolAttribute(no)) << no;
  }
  EXPECT_FALSE(XmlParserBase::GetBoolAttribute(nullptr));
}

} // namespace
} // namespace ostrellib::core
