/*
 * Feeds a document to Expat in small pieces and turns Expat's C callbacks into virtual calls on
 * the parser object. The constructor registers the static handlers with this as their user data;
 * ParseFile opens the file and ParseSource runs the read loop, during which the handlers fire
 * inside XML_Parse. The element stack, the text and the CDATA flag are the state the handlers
 * share. The outcome is kept in the status as well as returned.
 */
#include "ostrellib/core/XmlParserBase.h"

#include <cstring>

#include "ostrellib/core/CharsetRegistry.h"
#include "ostrellib/files/Afile.h"

namespace ostrellib::core {

namespace {

// Reads the document through the library's file.
class FileByteSource : public XmlParserBase::ByteSource {
public:
  // A null path counts as a file that does not open, so ParseFile reports kStatusNoFile for it.
  bool Open(const char* path) { return path != nullptr && file_.OpenRead(path); }
  bool Read(char* buffer, int count, int* bytesRead) override { return file_.Read(buffer, count, bytesRead); }
  void Close() { file_.Close(); }

private:
  Afile file_;
};

} // namespace

XmlParserBase::XmlParserBase() : registry_(&CharsetRegistry::Instance()) {
  // No encoding override: the document's declaration decides.
  parser_ = XML_ParserCreate(nullptr);
  if (parser_ == nullptr) {
    return;  // ParseFile then fails as for a document Expat rejects
  }
  XML_SetUserData(parser_, this);
  XML_SetElementHandler(parser_, &XmlParserBase::OnStartElement, &XmlParserBase::OnEndElement);
  XML_SetCharacterDataHandler(parser_, &XmlParserBase::OnCharacterData);
  XML_SetCdataSectionHandler(parser_, &XmlParserBase::OnStartCdata, &XmlParserBase::OnEndCdata);
  XML_SetUnknownEncodingHandler(parser_, &XmlParserBase::OnUnknownEncoding, this);
}

XmlParserBase::~XmlParserBase() {
  if (parser_ != nullptr) {
    XML_ParserFree(parser_);
  }
}

void XmlParserBase::StartElement(const char* name, const char**) {
  elementStack_.emplace_back(name);
  // Text is emptied at a start tag but not at an end tag, so an EndElement override can still read
  // it. For <a>x<b>y</b>z</a> the text at the end of a is "yz": the start of b dropped the x.
  text_.clear();
}

void XmlParserBase::EndElement(const char*) {
  if (!elementStack_.empty()) {
    elementStack_.pop_back();
  }
}

void XmlParserBase::CharacterData(const char* data, int32_t length) {
  // Expat's data has no terminating NUL, and one run of text may arrive in several calls, so the
  // length is needed and the bytes are appended.
  text_.append(data, static_cast<size_t>(length));
}

bool XmlParserBase::Succeeded() const {
  return parser_ != nullptr && XML_GetErrorCode(parser_) == XML_ERROR_NONE && status_ == kStatusOk;
}

bool XmlParserBase::ParseFile(const char* path) {
  FileByteSource file;
  if (!file.Open(path)) {
    status_ = kStatusNoFile;
    return false;
  }
  const bool parsed = ParseSource(file);
  file.Close();
  return parsed;
}

bool XmlParserBase::ParseSource(ByteSource& source) {
  if (parser_ == nullptr) {
    status_ = kStatusNotWellFormed;
    return false;
  }
  char buffer[kReadSize];
  bool rejected = false;
  for (;;) {
    int count = 0;
    // A failed read leaves the loop just as the end of the data does; the closing call below then
    // rejects a document that was cut off before its root element ended.
    if (!source.Read(buffer, kReadSize, &count) || count <= 0) {
      break;
    }
    if (XML_Parse(parser_, buffer, count, XML_FALSE) == XML_STATUS_ERROR) {
      rejected = true;
      break;
    }
  }
  // The empty final piece tells Expat that no more bytes follow, which is when it reports unclosed
  // elements or an empty document. It is skipped once a piece has been rejected.
  if (rejected || XML_Parse(parser_, buffer, 0, XML_TRUE) == XML_STATUS_ERROR) {
    status_ = kStatusNotWellFormed;
    return false;
  }
  status_ = kStatusOk;
  return true;
}

const char* XmlParserBase::FindAttribute(const char** attributes, const char* name) {
  if (attributes == nullptr || name == nullptr) {
    return nullptr;
  }
  // Steps by two so that values are not compared with the name: in {"id", "x", "x", "1", null} a
  // search for "x" returns "1".
  for (const char** pair = attributes; pair[0] != nullptr; pair += 2) {
    if (std::strcmp(pair[0], name) == 0) {
      return pair[1];
    }
  }
  return nullptr;
}

std::string XmlParserBase::GetAttribute(const char** attributes, const char* name) {
  const char* value = FindAttribute(attributes, name);
  // Constructing a std::string from a null pointer is undefined, hence the test.
  return value != nullptr ? std::string(value) : std::string();
}

bool XmlParserBase::GetBoolAttribute(const char* value) {
  if (value == nullptr) {
    return false;
  }
  for (const char* accepted : {"true", "1", "True", "TRUE"}) {
    if (std::strcmp(value, accepted) == 0) {
      return true;
    }
  }
  return false;
}

void XMLCALL XmlParserBase::OnStartElement(void* userData, const XML_Char* name, const XML_Char** attributes) {
  // The call is virtual, so an override in a derived parser receives the event and must call the
  // base version if it wants the stack and text kept up.
  static_cast<XmlParserBase*>(userData)->StartElement(name, attributes);
}

void XMLCALL XmlParserBase::OnEndElement(void* userData, const XML_Char* name) {
  static_cast<XmlParserBase*>(userData)->EndElement(name);
}

void XMLCALL XmlParserBase::OnCharacterData(void* userData, const XML_Char* data, int length) {
  static_cast<XmlParserBase*>(userData)->CharacterData(data, length);
}

void XMLCALL XmlParserBase::OnStartCdata(void* userData) {
  static_cast<XmlParserBase*>(userData)->inCdata_ = true;
}

void XMLCALL XmlParserBase::OnEndCdata(void* userData) {
  static_cast<XmlParserBase*>(userData)->inCdata_ = false;
}

int XMLCALL XmlParserBase::OnUnknownEncoding(void* handlerData, const XML_Char* name, XML_Encoding* info) {
  const auto* self = static_cast<const XmlParserBase*>(handlerData);
  const CharsetEntry* entry = self->registry_ != nullptr ? self->registry_->Find(name) : nullptr;
  // The error return makes Expat stop with an unknown-encoding error, which ParseSource turns into
  // kStatusNotWellFormed.
  if (entry == nullptr) {
    return XML_STATUS_ERROR;
  }
  CharsetRegistry::FillEncoding(*entry, info->map);
  info->data = nullptr;
  // Expat needs convert just for multi-byte sequences; a single-byte set is described by the map
  // alone, and with no data there is nothing to release.
  info->convert = nullptr;
  info->release = nullptr;
  return XML_STATUS_OK;
}

} // namespace ostrellib::core
