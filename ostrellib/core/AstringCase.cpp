// Astring's case mapping and search form, through the generated tables.
#include <string>

#include "ostrellib/core/Astring.h"
#include "ostrellib/core/AstringTables.h"
#include "ostrellib/core/AstringUtf8Internal.h"

namespace {

int MapThroughPages(int codepoint, const uint16_t (*pages)[256]) {
  // The limit keeps the page index below 0x110; codepoints outside the range map to themselves.
  if (codepoint < 0 || codepoint >= 0x11000) return codepoint;
  const int page = astring_tables::kCasePageIndex[codepoint >> 8];
  if (page < 0) return codepoint;
  // Table entries hold only the low 16 bits, so the higher ones come from the input: 0x10428 takes
  // entry 0x28 of its page and keeps 0x10000.
  return (codepoint & ~0xFFFF) | pages[page][codepoint & 0xFF];
}

// Binary search, so the rows must be sorted by ascending from. A unit without a row is returned
// unchanged.
char16_t SearchFormOf(char16_t unit) {
  const astring_tables::SearchFormRow* rows = astring_tables::kSearchFormRows;
  int low = 0;
  int high = astring_tables::kSearchFormRowCount - 1;
  while (low <= high) {
    const int middle = low + (high - low) / 2;
    if (rows[middle].from == unit) return rows[middle].to;
    if (rows[middle].from < unit) {
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  return unit;
}

} // namespace

Astring& Astring::MapCase(const uint16_t (*pages)[256]) {
  // Walks by byte offset instead of re-walking from the start for each index;
  // a replaced character may change its byte length.
  size_t offset = 0;
  for (int index = 0; index < length_ && text_ != nullptr && text_[offset] != '\0'; ++index) {
    const char* at = text_ + offset;
    const char* next = astring_internal::NextChar(at);
    int n = 0;
    const int codepoint = Utf8DecodeChar(at, &n);
    // A length of 0 marks a byte that cannot be decoded; it is stepped over unchanged.
    const int mapped = n > 0 ? MapThroughPages(codepoint, pages) : codepoint;
    if (mapped != codepoint) {
      char encoded[8];
      const int bytes = Utf8EncodeChar(mapped, encoded);
      // This may move the buffer, so at and next are stale afterwards and the next round starts
      // from the offset. length_ stays, as one character replaces one.
      SpliceBytes(offset, static_cast<size_t>(next - at), encoded, static_cast<size_t>(bytes));
      offset += static_cast<size_t>(bytes);
    } else {
      offset += static_cast<size_t>(next - at);
    }
  }
  return *this;
}

Astring& Astring::MakeUpper() { return MapCase(astring_tables::kUpperCasePages); }

Astring& Astring::MakeLower() { return MapCase(astring_tables::kLowerCasePages); }

Astring& Astring::ToSearchForm() {
  const char16_t* units = WStr();
  if (units == nullptr) return *this;
  // Copied out because the assignment below rewrites the buffer that units points into. Characters
  // above 0xFFFF already arrive from WStr as '_', so the result does not keep them.
  std::u16string mapped(units);
  for (char16_t& unit : mapped) unit = SearchFormOf(unit);
  return *this = mapped.c_str();
}
