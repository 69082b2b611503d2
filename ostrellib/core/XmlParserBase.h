// The base of the library's event-driven XML readers over Expat. It owns one
// Expat parser, forwards element and character-data callbacks to virtual
// operations, keeps the stack of open element names and the character data
// since the last start tag, reads documents in the single-byte character sets
// of the character-set registry, and reads a whole file in small pieces.
// One object parses one document.
#pragma once

#include <expat.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ostrellib::core {

class CharsetRegistry;

class XmlParserBase {
public:
  // Status values; derived parsers add values of their own for documents they reject.
  static constexpr int32_t kStatusOk = 1;
  static constexpr int32_t kStatusNotWellFormed = 8;
  static constexpr int32_t kStatusNoFile = 16;
  // The size of the pieces a file is handed to Expat in.
  static constexpr int kReadSize = 128;

  // Where a document's bytes come from.
  class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // Up to `count` bytes into `buffer`; *bytesRead 0 at the end. False on a read failure.
    virtual bool Read(char* buffer, int count, int* bytesRead) = 0;
  };

  XmlParserBase();
  virtual ~XmlParserBase();
  XmlParserBase(const XmlParserBase&) = delete;
  XmlParserBase& operator=(const XmlParserBase&) = delete;

  // Pushes the name onto the element stack, then empties the text.
  // attributes: name and value pointers in pairs, ending with a null name.
  virtual void StartElement(const char* name, const char** attributes);
  // Pops the top of the element stack when there is one (the name is not compared).
  virtual void EndElement(const char* name);
  // Appends the UTF-8 bytes to the text.
  virtual void CharacterData(const char* data, int32_t length);
  // Whether Expat reported no error and the status is still kStatusOk.
  virtual bool Succeeded() const;

  // Parses the whole file. False with kStatusNoFile when it does not open,
  // kStatusNotWellFormed when Expat rejects the document.
  bool ParseFile(const char* path);

  // The value of the first attribute of that name (exact bytes), or null.
  static const char* FindAttribute(const char** attributes, const char* name);
  // That value as a string; empty when the attribute is absent.
  static std::string GetAttribute(const char** attributes, const char* name);
  // True for exactly "true", "1", "True" or "TRUE"; false for anything else and null.
  static bool GetBoolAttribute(const char* value);

  int32_t Status() const { return status_; }
  const std::string& Text() const { return text_; }
  const std::vector<std::string>& ElementStack() const { return elementStack_; }
  bool InCdata() const { return inCdata_; }
  // Expat's parser, for its error code and position (null when Expat had no memory).
  XML_Parser Parser() const { return parser_; }

protected:
  // Hands the source's bytes to Expat piece by piece (each read as it comes),
  // then the final empty piece; sets the status as ParseFile does.
  bool ParseSource(ByteSource& source);

  void SetStatus(int32_t status) { status_ = status; }
  std::string& MutableText() { return text_; }
  std::vector<std::string>& MutableElementStack() { return elementStack_; }

private:
  static void XMLCALL OnStartElement(void* userData, const XML_Char* name, const XML_Char** attributes);
  static void XMLCALL OnEndElement(void* userData, const XML_Char* name);
  static void XMLCALL OnCharacterData(void* userData, const XML_Char* data, int length);
  static void XMLCALL OnStartCdata(void* userData);
  static void XMLCALL OnEndCdata(void* userData);
  static int XMLCALL OnUnknownEncoding(void* handlerData, const XML_Char* name, XML_Encoding* info);

  XML_Parser parser_ = nullptr;
  std::string text_;
  std::vector<std::string> elementStack_;
  bool inCdata_ = false;
  int32_t status_ = kStatusOk;
  const CharsetRegistry* registry_ = nullptr;
};

} // namespace ostrellib::core
