// Test-only: decodes single bytes with the C library's iconv, as an
// independent reference for the character-set tables.
#pragma once

#include <optional>

namespace ostrellib::core::testing {

class IconvDecoder {
public:
  // Converts from the named character set to UTF-32; Valid() is false when
  // iconv does not know the name.
  explicit IconvDecoder(const char* charset);
  ~IconvDecoder();
  IconvDecoder(const IconvDecoder&) = delete;
  IconvDecoder& operator=(const IconvDecoder&) = delete;

  bool Valid() const { return handle_ != nullptr; }
  // The code point of the byte on its own, or nothing when iconv leaves it
  // unassigned (or takes it for the start of a longer sequence).
  std::optional<char32_t> Decode(unsigned char byte);

private:
  void* handle_ = nullptr;
};

} // namespace ostrellib::core::testing
