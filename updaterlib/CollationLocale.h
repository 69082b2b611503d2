// The language-aware comparison behind the "WCSCOLL" collation of the
// package database: display names sort as the user's language sorts them.
#pragma once

#include <locale>
#include <memory>
#include <string>

namespace updaterlib {

// A collation locale for a language name of the localisation manager
// ("czech", "german", ...) or for a locale name ("cs_CZ"); null when the
// C++ library has no such UTF-8 locale here.
std::unique_ptr<std::locale> MakeCollationLocale(const std::string& languageName);

// Compares two UTF-16 texts (native byte order, lengths in bytes) under the
// locale's collation, case-sensitive; texts that collate equal but differ are
// ordered by their code units. Without a locale the process's global locale
// is used, which in the default "C" locale compares code units.
int CompareUtf16Collated(const std::locale* locale, int length1, const void* text1, int length2,
                         const void* text2);

} // namespace updaterlib
