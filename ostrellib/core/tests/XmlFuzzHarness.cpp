/*
 * Parses documents from memory and checks inside the callbacks that the parser base keeps its
 * element stack in order. RunXmlFuzzInput splits its input into piece sizes and a document, and
 * Parse passes them to ParseSource through a PieceSource. The overrides record each callback,
 * compare it with the stack and call the base version. A later broken rule does not replace the
 * one already in violation.
 */
#include "ostrellib/core/tests/XmlFuzzHarness.h"

#include <algorithm>

namespace ostrellib::core::testing {

namespace {

// Holds references to the document and the sizes, so both must outlive it; in Parse they belong to
// the caller.
class PieceSource : public XmlParserBase::ByteSource {
public:
  PieceSource(const std::string& document, const std::vector<int>& sizes) : document_(document), sizes_(sizes) {}

  bool Read(char* buffer, int count, int* bytesRead) override {
    // The list is used in a circle: 128 and 5 give pieces of 128, 5, 128, 5.
    int size = sizes_.empty() ? count : sizes_[next_++ % sizes_.size()];
    // At least 1, because a piece of zero bytes would look like the end of the document, which
    // Read reports as true with nothing read.
    size = std::clamp(size, 1, count);
    const size_t left = document_.size() - offset_;
    const size_t taken = std::min(left, static_cast<size_t>(size));
    std::copy_n(document_.data() + offset_, taken, buffer);
    offset_ += taken;
    *bytesRead = static_cast<int>(taken);
    return true;
  }

private:
  const std::string& document_;
  const std::vector<int>& sizes_;
  size_t offset_ = 0;
  size_t next_ = 0;
};

} // namespace

// The result tells whether the document was accepted. A malformed one gives false without being a
// violation.
bool MemoryXmlParser::Parse(const std::string& document, const std::vector<int>& pieceSizes) {
  PieceSource source(document, pieceSizes);
  const bool parsed = ParseSource(source);
  if (parsed != Succeeded() && violation.empty()) {
    violation = "ParseSource and Succeeded disagree";
  }
  if (parsed && !ElementStack().empty() && violation.empty()) {
    violation = "elements left open after a successful parse";
  }
  if (parsed && started.empty() && violation.empty()) {
    violation = "a document without a root element was accepted";
  }
  return parsed;
}

void MemoryXmlParser::StartElement(const char* name, const char** attributes) {
  std::string line = name;
  // The attributes are name and value pointers in turn, closed by a null name.
  for (const char** pair = attributes; pair[0] != nullptr; pair += 2) {
    line += std::string(" ") + pair[0] + "=" + pair[1];
  }
  started.push_back(line);
  // Taken before the base call, which is expected to push the name; the check below needs both
  // depths.
  const size_t depth = ElementStack().size();
  XmlParserBase::StartElement(name, attributes);
  if ((ElementStack().size() != depth + 1 || !Text().empty()) && violation.empty()) {
    violation = "a start tag did not push its name and empty the text";
  }
}

void MemoryXmlParser::EndElement(const char* name) {
  ended.emplace_back(name);
  // Checked before the base call, while the element being closed should still be on the stack.
  if ((ElementStack().empty() || ElementStack().back() != name) && violation.empty()) {
    violation = std::string("end tag ") + name + " does not close the innermost open element";
  }
  XmlParserBase::EndElement(name);
}

void MemoryXmlParser::CharacterData(const char* data, int32_t length) {
  ++characterDataCalls;
  if ((length <= 0 || ElementStack().empty()) && violation.empty()) {
    violation = "character data outside an element or without bytes";
  }
  XmlParserBase::CharacterData(data, length);
}

std::string RunXmlFuzzInput(const uint8_t* data, size_t size) {
  // Up to four leading bytes give the piece sizes (1..128); a zero byte ends the list.
  std::vector<int> sizes;
  size_t used = 0;
  while (used < size && used < 4 && data[used] != 0) {
    // With kReadSize at 128, 0x05 gives 5, 0x80 gives 128 and 0x81 starts again at 1.
    sizes.push_back(1 + (data[used] - 1) % XmlParserBase::kReadSize);
    ++used;
  }
  // With fewer than four sizes and bytes left, the loop stopped at a zero. After four sizes
  // nothing is skipped, and even a zero belongs to the document.
  if (used < size && used < 4) {
    ++used;  // the zero byte
  }
  const std::string document(reinterpret_cast<const char*>(data) + used, size - used);
  MemoryXmlParser parser;
  // The result is not used: a rejected document is a normal outcome, and only a broken rule
  // counts.
  parser.Parse(document, sizes);
  return parser.violation;
}

} // namespace ostrellib::core::testing
