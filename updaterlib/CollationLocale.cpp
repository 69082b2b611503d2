/*
 * Finds a UTF-8 locale for a language name and compares two UTF-16 texts under such a locale. The
 * comparison copies both texts into code units, compares those directly in the C or POSIX locale,
 * and otherwise converts them to UTF-8 for the locale's collate facet. A null result of the lookup
 * can be handed straight to the comparison, which then uses the global locale.
 */
#include "platform/system/UnicodeText.h"
#include "updaterlib/CollationLocale.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace updaterlib {
namespace {

struct LanguageLocale {
  const char* language;
  const char* locale;
};

// The language names the localisation manager sets, with the locale whose
// sorting rules they use.
const LanguageLocale kLanguageLocales[] = {
    {"czech", "cs_CZ"},      {"slovak", "sk_SK"},      {"english", "en_US"},   {"german", "de_DE"},
    {"russian", "ru_RU"},    {"polish", "pl_PL"},      {"hungarian", "hu_HU"}, {"french", "fr_FR"},
    {"italian", "it_IT"},    {"spanish", "es_ES"},     {"portuguese", "pt_PT"}, {"dutch", "nl_NL"},
    {"danish", "da_DK"},     {"swedish", "sv_SE"},     {"norwegian", "nb_NO"}, {"finnish", "fi_FI"},
    {"croatian", "hr_HR"},   {"slovenian", "sl_SI"},   {"romanian", "ro_RO"},  {"bulgarian", "bg_BG"},
    {"ukrainian", "uk_UA"},  {"greek", "el_GR"},       {"turkish", "tr_TR"},   {"estonian", "et_EE"},
    {"latvian", "lv_LV"},    {"lithuanian", "lt_LT"},  {"serbian", "sr_RS"},
};

// The std::locale constructor throws for a name the system does not know; null in its place lets
// the caller try the next spelling.
std::unique_ptr<std::locale> TryLocale(const std::string& name) {
  try {
    return std::make_unique<std::locale>(name.c_str());
  } catch (const std::runtime_error&) {
    return nullptr;
  }
}

// The length is in bytes: 7 bytes give 3 units, and the odd byte is dropped. A zero or negative
// length gives no units, and the text pointer is then not read.
std::vector<char16_t> Units(int length, const void* text) {
  // SQLite hands over aligned UTF-16; copying keeps the reads well defined.
  std::vector<char16_t> units(length > 0 ? static_cast<size_t>(length) / 2 : 0);
  if (!units.empty()) std::memcpy(units.data(), text, units.size() * sizeof(char16_t));
  return units;
}

int CompareUnits(const std::vector<char16_t>& a, const std::vector<char16_t>& b) {
  const bool less = std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
  if (less) return -1;
  return a == b ? 0 : 1;
}

} // namespace

std::unique_ptr<std::locale> MakeCollationLocale(const std::string& languageName) {
  if (languageName.empty()) return nullptr;
  std::string base = languageName;
  // The match is exact: "czech" becomes "cs_CZ", tried as "cs_CZ.UTF-8" and then "cs_CZ.utf8". A
  // name that is not in the table, such as "cs_CZ" itself, is used as it stands.
  for (const LanguageLocale& entry : kLanguageLocales) {
    if (languageName == entry.language) {
      base = entry.locale;
      break;
    }
  }
  // Only UTF-8 locales: the comparison hands the collation UTF-8 bytes.
  for (const char* suffix : {".UTF-8", ".utf8"}) {
    if (auto locale = TryLocale(base + suffix)) return locale;
  }
  return nullptr;
}

int CompareUtf16Collated(const std::locale* locale, int length1, const void* text1, int length2,
                         const void* text2) {
  const std::vector<char16_t> units1 = Units(length1, text1);
  const std::vector<char16_t> units2 = Units(length2, text2);
  const std::locale current = locale ? *locale : std::locale();
  const std::string name = current.name();
  if (name == "C" || name == "POSIX") return CompareUnits(units1, units2);

  std::string utf8a;
  std::string utf8b;
  utf8a = platform::Utf16ToUtf8(std::u16string_view(units1.data(), units1.size()));
  utf8b = platform::Utf16ToUtf8(std::u16string_view(units2.data(), units2.size()));
  const auto& collate = std::use_facet<std::collate<char>>(current);
  const int result = collate.compare(utf8a.data(), utf8a.data() + utf8a.size(), utf8b.data(),
                                     utf8b.data() + utf8b.size());
  if (result != 0) return result;
  // The tie-break keeps different texts apart when the locale ranks them equal, so zero means
  // identical code units.
  return CompareUnits(units1, units2);
}

} // namespace updaterlib
