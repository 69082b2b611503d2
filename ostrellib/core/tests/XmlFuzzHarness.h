// Feeds XML documents to the parser base in pieces of chosen sizes, and checks
// what the callbacks saw against the element stack's rules. Shared by the
// libFuzzer target and the replay-and-mutate test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ostrellib/core/XmlParserBase.h"

namespace ostrellib::core::testing {

// A parser that reads from memory, in pieces whose sizes repeat the given
// list (each at most XmlParserBase::kReadSize), and records its callbacks.
class MemoryXmlParser : public XmlParserBase {
public:
  bool Parse(const std::string& document, const std::vector<int>& pieceSizes);

  void StartElement(const char* name, const char** attributes) override;
  void EndElement(const char* name) override;
  void CharacterData(const char* data, int32_t length) override;

  // Started element names with their attributes as "name a=v b=w", in order.
  std::vector<std::string> started;
  std::vector<std::string> ended;
  int characterDataCalls = 0;
  // The first broken rule of the element stack, empty when none was.
  std::string violation;
};

// Runs one fuzz input: up to four leading non-zero bytes choose the piece
// sizes, a zero byte ends them, the rest is the document (the seeds in
// data/xml-fuzz-seeds are the fixtures behind the bytes 0x80 0x05 0x00). Returns the first broken rule, empty when none was.
std::string RunXmlFuzzInput(const uint8_t* data, size_t size);

} // namespace ostrellib::core::testing
