// The process-wide registry of single-byte character sets: maps a character-set
// name, in any of its usual spellings, to a table of one code point per byte,
// and fills Expat's byte map for documents in those character sets.
#pragma once

#include <map>
#include <string>

#include "ostrellib/core/CharsetTables.h"

namespace ostrellib::core {

class CharsetRegistry {
public:
  // Registers every built-in character set.
  CharsetRegistry();
  ~CharsetRegistry();
  CharsetRegistry(const CharsetRegistry&) = delete;
  CharsetRegistry& operator=(const CharsetRegistry&) = delete;

  // The one registry of the process.
  static CharsetRegistry& Instance();

  void RegisterAll();
  // Adds the entry under its normalised name; a name present already keeps its first entry.
  void Register(const CharsetEntry& entry);
  // Upper case (the library string's case mapping), every '-' removed; "" for null.
  static std::string NormalizeName(const char* name);
  // The entry of the name (normalised first), or null.
  const CharsetEntry* Find(const char* name) const;
  // What a byte above 127 whose table entry is an ASCII character reads as.
  static constexpr int kReplacementCharacter = 0xFFFD;

  // Fills a 256-entry byte map (Expat's XML_Encoding::map) from the entry;
  // bytes above 127 that the table maps to ASCII get kReplacementCharacter.
  static void FillEncoding(const CharsetEntry& entry, int* map);

  size_t Size() const { return entries_.size(); }

private:
  std::map<std::string, const CharsetEntry*> entries_;
};

} // namespace ostrellib::core
