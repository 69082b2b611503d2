/*
 * Builds, joins and compares the agent's strings on top of the shared buffer, and turns raw bytes
 * into text. Zero-terminated input is measured first and then handled by its count, like the rest.
 */
#include "agent/AgentString.h"

#include "platform/wince/TextConversion.h"

namespace agent {

namespace {

// Null counts as length 0, and Append returns on a zero count before touching the pointer, so null
// acts as an empty string.
uint32_t LengthOf(const char16_t* text) {
  uint32_t n = 0;
  while (text && text[n]) ++n;
  return n;
}

} // namespace

AgentString::AgentString(const char16_t* text) : AgentBuffer(text, LengthOf(text)) {}

AgentString::AgentString(std::u16string_view text)
    : AgentBuffer(text.data(), static_cast<uint32_t>(text.size())) {}

AgentString& AgentString::operator=(const char16_t* text) {
  Assign(text, LengthOf(text));
  return *this;
}

AgentString& AgentString::operator+=(char16_t unit) {
  Append(unit);
  return *this;
}

AgentString& AgentString::operator+=(const AgentString& other) {
  // The copy keeps the old units alive and unchanged while Append writes to a record of this
  // string's own.
  if (&other == this) {
    const AgentString copy(*this);
    Append(copy.Data(), copy.Length());
  } else {
    Append(other.Data(), other.Length());
  }
  return *this;
}

AgentString& AgentString::operator+=(const char16_t* text) {
  Append(text, LengthOf(text));
  return *this;
}

bool AgentString::operator==(const char16_t* text) const {
  return Compare(AgentString(text)) == 0;
}

AgentString operator+(const AgentString& left, const char16_t* right) {
  AgentString result(left);
  result += right;
  return result;
}

AgentString operator+(const AgentString& left, const AgentString& right) {
  AgentString result(left);
  result += right;
  return result;
}

AgentString Utf8ToWide(const AgentBytes& bytes) {
  if (bytes.IsEmpty()) return {};
  const std::u16string wide = platform::wince::Utf8ToUtf16(
      std::string_view(reinterpret_cast<const char*>(bytes.Data()), bytes.Length()));
  return AgentString(std::u16string_view(wide));
}

// Zero bytes become zero units and do not end the text, so the length equals count.
AgentString WidenSignedBytes(const uint8_t* bytes, uint32_t count) {
  AgentString result;
  for (uint32_t i = 0; i < count; ++i) {
    result += static_cast<char16_t>(static_cast<int16_t>(static_cast<int8_t>(bytes[i])));
  }
  return result;
}

} // namespace agent
