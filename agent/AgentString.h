// The agent's wide (UTF-16) string and byte buffer.
#pragma once

#include "agent/AgentBuffer.h"

#include <string>
#include <string_view>

namespace agent {

class AgentString : public AgentBuffer<char16_t> {
 public:
  AgentString() = default;
  AgentString(const char16_t* text);  // NOLINT: implicit like a string literal
  AgentString(const char16_t* units, uint32_t count) : AgentBuffer(units, count) {}
  explicit AgentString(std::u16string_view text);

  AgentString& operator=(const char16_t* text);
  AgentString& operator+=(char16_t unit);
  AgentString& operator+=(const AgentString& other);
  AgentString& operator+=(const char16_t* text);

  bool operator==(const char16_t* text) const;
  bool operator==(const AgentString& other) const { return Compare(other) == 0; }

  std::u16string_view View() const { return {Data(), Length()}; }
};

AgentString operator+(const AgentString& left, const char16_t* right);
AgentString operator+(const AgentString& left, const AgentString& right);

using AgentBytes = AgentBuffer<uint8_t>;

// The UTF-8 bytes converted to UTF-16 by the system's conversion.
AgentString Utf8ToWide(const AgentBytes& bytes);

// Each byte widened to one unit as a signed byte (0x80..0xFF become
// 0xFF80..0xFFFF).
AgentString WidenSignedBytes(const uint8_t* bytes, uint32_t count);

} // namespace agent
