/*
 * Maps between locale names and Windows language ids by a linear search of one small table, with
 * English as the fallback for names but an empty result for unknown ids.
 */
#include "platform/system/UserLocale.h"

#include <cctype>
#include <cstdlib>
#include <string>

namespace platform {

namespace {

struct LanguageEntry {
  const char* code;
  uint32_t id;
};

constexpr LanguageEntry kLanguages[] = {
    {"bg", 1026}, {"ca", 1027}, {"cs", 1029}, {"da", 1030}, {"de", 1031}, {"el", 1032},
    {"en", 1033}, {"es", 3082}, {"fi", 1035}, {"fr", 1036}, {"hu", 1038}, {"it", 1040},
    {"nl", 1043}, {"nb", 1044}, {"no", 1044}, {"pl", 1045}, {"pt", 2070}, {"ro", 1048},
    {"ru", 1049}, {"hr", 1050}, {"sk", 1051}, {"sv", 1053}, {"tr", 1055}, {"uk", 1058},
    {"sl", 1060},
};

constexpr uint32_t kEnglish = 1033;

} // namespace

uint32_t LanguageIdOfLocaleName(std::string_view localeName) {
  std::string language;
  for (char c : localeName) {
    // Stops at the first non-letter, so "de_DE.UTF-8" is looked up as "de" and gives 1031.
    if (!std::isalpha(static_cast<unsigned char>(c))) break;
    language.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  for (const LanguageEntry& entry : kLanguages) {
    if (language == entry.code) return entry.id;
  }
  return kEnglish;
}

std::string_view LocaleNameOfLanguageId(uint32_t languageId) {
  for (const LanguageEntry& entry : kLanguages) {
    // The first entry wins where an id is listed twice: 1044 gives "nb", not "no".
    if (entry.id == languageId) return entry.code;
  }
  return {};
}

uint32_t GetUserDefaultLanguageId() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    // The first non-empty variable decides even if its language is unknown: LC_ALL=C gives 1033
    // without a look at LANG.
    if (value != nullptr && value[0] != '\0') return LanguageIdOfLocaleName(value);
  }
  return kEnglish;
}

} // namespace platform
