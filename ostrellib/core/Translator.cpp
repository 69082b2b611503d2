/*
 * Looks texts up in a memory-mapped gettext catalogue and falls back to the text itself, without
 * its context prefix. LoadCatalogue checks the header and both tables before it stores their
 * offsets; Translate then finds the source text by binary search and takes the string of the same
 * index from the translation table. Returned translations point into the mapping, so they last
 * until the catalogue is closed. The unit texts are copies, refreshed on each load and close.
 */
#include "ostrellib/core/Translator.h"

#include <cctype>
#include <cstring>

#include "ostrellib/files/LittleEndian.h"

using ostrellib::files::ReadLe32;

namespace {
Translator* g_translator = nullptr;
constexpr uint32_t kMagic = 0x950412DEu;
// Catalogue keys of the unit texts, in the order of UnitText.
constexpr const char* kUnitKeys[kUnitTextCount] = {"unit\x04m", "unit\x04km", "unit\x04lb", "unit\x04t"};
} // namespace

Translator* GetTranslator() {
  return g_translator;
}

void SetTranslator(Translator* translator) {
  g_translator = translator;
}

const char* UnitTextOf(UnitText unit) {
  // This instance loads no catalogue, so its units keep the initial short forms; being static, it
  // keeps the returned pointers valid.
  static const Translator defaults;
  return (g_translator != nullptr ? g_translator : &defaults)->Unit(unit);
}

void Translator::ReadUnitTexts() {
  // Without a translation TranslateText strips the prefix, so "unit", 0x04, "km" becomes "km",
  // which is how the defaults come back after a close.
  for (int i = 0; i < kUnitTextCount; ++i) units_[i] = TranslateText(this, kUnitKeys[i]);
}

const char* StripTextContext(const char* text) {
  if (text == nullptr) {
    return "";
  }
  const char* separator = std::strchr(text, 0x04);
  return separator != nullptr ? separator + 1 : text;
}

const char* TranslateText(const Translator* translator, const char* text) {
  const char* result = translator != nullptr && translator->IsLoaded() ? translator->Translate(text)
                                                                       : (text != nullptr ? text : "");
  // Translate returns its argument when it finds nothing, so the same pointer means no translation
  // and the prefix must still go.
  if (text != nullptr && result != text) {
    return result;
  }
  return StripTextContext(text);
}

bool Translator::LoadCatalogue(const char* path) {
  CloseCatalogue();
  if (!catalogue_.Open(path)) {
    return false;
  }
  const uint32_t size = catalogue_.Size();
  const uint8_t* view = catalogue_.View();
  // The header is seven 32-bit words, 28 bytes; testing the size first keeps the reads below
  // inside the file.
  if (size < 28 || ReadLe32(view) != kMagic) {
    CloseCatalogue();
    return false;
  }
  const uint32_t count = ReadLe32(view + 8);
  const uint32_t source = ReadLe32(view + 12);
  const uint32_t translation = ReadLe32(view + 16);
  // Computed in 64 bits: a count of 0x20000000 times 8 would wrap to 0 in 32 bits and pass the
  // check below.
  const uint64_t tableBytes = uint64_t{count} * 8;
  if (source + tableBytes > size || translation + tableBytes > size) {
    CloseCatalogue();
    return false;
  }
  view_ = view;
  count_ = count;
  sourceOffset_ = source;
  translationOffset_ = translation;
  ReadUnitTexts();
  return true;
}

void Translator::CloseCatalogue() {
  catalogue_.Close();
  view_ = nullptr;
  count_ = sourceOffset_ = translationOffset_ = 0;
  // Must come after the reset, so that the lookups no longer see the old catalogue.
  ReadUnitTexts();
}

void Translator::AddAvailableCatalogue(const std::string& language, const std::string& path) {
  available_[language] = path;
}

const char* Translator::StringAt(uint32_t tableOffset, uint32_t index) const {
  const uint8_t* entry = view_ + tableOffset + uint64_t{index} * 8;
  const uint32_t length = ReadLe32(entry);
  const uint32_t offset = ReadLe32(entry + 4);
  // The string and its NUL must lie inside the file.
  if (uint64_t{offset} + length >= catalogue_.Size() || view_[offset + length] != 0) {
    return nullptr;
  }
  return reinterpret_cast<const char*>(view_ + offset);
}

// Relies on the source table being sorted in strcmp order, as gettext requires. An entry that
// StringAt rejects ends the search as not found.
int Translator::FindSourceText(const char* key, int first, int last) const {
  while (first <= last) {
    const int middle = first + (last - first) / 2;
    const char* source = StringAt(sourceOffset_, static_cast<uint32_t>(middle));
    if (source == nullptr) {
      return -1;
    }
    const int order = std::strcmp(key, source);  // compares as unsigned bytes
    if (order == 0) {
      return middle;
    }
    if (order < 0) {
      last = middle - 1;
    } else {
      first = middle + 1;
    }
  }
  return -1;
}

const char* Translator::Translate(const char* text) const {
  if (text == nullptr) {
    text = "";
  }
  if (count_ == 0 || view_ == nullptr) {
    return text;
  }
  // In a gettext catalogue the empty source text belongs to the header entry, whose metadata must
  // not appear as a translation.
  if (*text == 0) {
    return text;
  }
  const int found = FindSourceText(text, 0, static_cast<int>(count_) - 1);
  if (found < 0) {
    return text;
  }
  const char* translation = StringAt(translationOffset_, static_cast<uint32_t>(found));
  return translation != nullptr ? translation : text;
}

void Translator::SetLanguages(const std::vector<std::string>& names) {
  for (std::string name : names) {
    if (name.size() >= 3) {
      const size_t dot = name.find('.');
      if (dot != std::string::npos && name.find('@', dot) == std::string::npos) {
        name.erase(dot);
      }
    }
    for (char& c : name) {
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // Restores the capitals of the country part: "de_DE.UTF-8" was cut to "de_DE" and lowered to
    // "de_de", and now becomes "de_DE" again.
    if (name.size() > 4) {
      name[3] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[3])));
      name[4] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[4])));
    }
    if (available_.count(name) != 0 && (name != language_ || (name.empty() && language_.empty()))) {
      language_ = name;
      CloseCatalogue();
    }
    // emplace leaves a path that is already registered under this name untouched.
    available_.emplace(name, std::string());
  }
}
