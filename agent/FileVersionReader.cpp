#include "agent/FileVersionReader.h"

#include "platform/wince/FixedFileVersion.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace agent {

namespace {

// The signature is rebuilt at run time so that this code itself never holds
// it as a constant next to the record's version: a scan of the agent's own
// binary must find only the real record.
volatile uint32_t gSignatureMask = 0x5A5A5A5A;
constexpr uint32_t kMaskedSignature = platform::wince::kFixedFileVersionSignature ^ 0x5A5A5A5A;
constexpr uint32_t kMaskedStrucVersion = platform::wince::kFixedFileVersionStrucVersion ^ 0x5A5A5A5A;

uint32_t Word(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

AgentString Decimal(uint32_t value) {
  const std::u16string digits(std::u16string_view(u"0123456789"));
  std::u16string text;
  do {
    text.insert(text.begin(), digits[value % 10]);
    value /= 10;
  } while (value);
  return AgentString(std::u16string_view(text));
}

} // namespace

bool ReadFileVersion(const std::string& path, AgentString& version) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) return false;
  const uint32_t signature = kMaskedSignature ^ gSignatureMask;
  const uint32_t strucVersion = kMaskedStrucVersion ^ gSignatureMask;
  constexpr size_t kRecord = sizeof(platform::wince::FixedFileVersion);
  constexpr size_t kChunk = 64 * 1024;
  std::vector<uint8_t> window;
  std::vector<uint8_t> chunk(kChunk);
  for (;;) {
    const size_t read = std::fread(chunk.data(), 1, chunk.size(), file.get());
    if (read == 0) {
      return false;
    }
    window.insert(window.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(read));
    size_t offset = 0;
    for (; offset + kRecord <= window.size(); ++offset) {
      const uint8_t* p = window.data() + offset;
      if (Word(p) == signature && Word(p + 4) == strucVersion) {
        const uint32_t high = Word(p + 8);
        const uint32_t low = Word(p + 12);
        version = Decimal(high >> 16) + u"." + Decimal(high & 0xFFFF) + u"." + Decimal(low >> 16) + u"." +
                  Decimal(low & 0xFFFF);
        return true;
      }
    }
    // Keep the tail that may hold the start of a record.
    window.erase(window.begin(), window.begin() + static_cast<std::ptrdiff_t>(offset));
  }
}

} // namespace agent
