// The user's default language as a Windows language id.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// The language id of a locale name such as "de_DE.UTF-8" (by its language
// part, ASCII case ignored); 1033 (English) for an unknown or empty name.
uint32_t LanguageIdOfLocaleName(std::string_view localeName);

// The language part of a locale name for a language id ("de" for 1031);
// empty for an id the table does not know.
std::string_view LocaleNameOfLanguageId(uint32_t languageId);

// The user's default language id, from the first set of LC_ALL, LC_MESSAGES
// and LANG; 1033 when none is set or the language is unknown.
uint32_t GetUserDefaultLanguageId();

} // namespace platform
