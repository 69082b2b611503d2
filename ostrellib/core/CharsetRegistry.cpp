#include "ostrellib/core/CharsetRegistry.h"

#include "ostrellib/core/Astring.h"

namespace ostrellib::core {

namespace {
// Built during static initialisation, so that the registry is complete before
// the program runs; Instance() also serves users from other static initialisers.
[[maybe_unused]] CharsetRegistry& g_registryAtStartUp = CharsetRegistry::Instance();
} // namespace

CharsetRegistry::CharsetRegistry() {
  RegisterAll();
}

CharsetRegistry::~CharsetRegistry() {
  entries_.clear();
}

CharsetRegistry& CharsetRegistry::Instance() {
  static CharsetRegistry registry;
  return registry;
}

void CharsetRegistry::RegisterAll() {
  for (const CharsetEntry& entry : kCharsetEntries) {
    Register(entry);
  }
}

void CharsetRegistry::Register(const CharsetEntry& entry) {
  entries_.emplace(NormalizeName(entry.name), &entry);
}

std::string CharsetRegistry::NormalizeName(const char* name) {
  if (name == nullptr) {
    return std::string();
  }
  Astring text(name);
  text.MakeUpper();
  text.RemoveDashes();
  return std::string(text.c_str());
}

const CharsetEntry* CharsetRegistry::Find(const char* name) const {
  const auto found = entries_.find(NormalizeName(name));
  return found != entries_.end() ? found->second : nullptr;
}

void CharsetRegistry::FillEncoding(const CharsetEntry& entry, int* map) {
  for (int byte = 0; byte < 128; ++byte) {
    map[byte] = entry.low != nullptr ? entry.low[byte] : byte;
  }
  for (int byte = 128; byte < 256; ++byte) {
    const int32_t codePoint = entry.high[byte - 128];
    // Expat refuses the whole map when a byte above 127 stands for an ASCII
    // character (it could pose as markup), so such bytes, the '?' of the
    // positions a code page leaves unassigned, read as the replacement character.
    map[byte] = codePoint < 0x80 ? kReplacementCharacter : codePoint;
  }
}

} // namespace ostrellib::core
