/*
 * Checks text lookup in gettext .mo catalogues, the fallbacks without one, the choice of language
 * and the unit texts. Catalogue builds the file's bytes, and the tests write them under /tmp with
 * the process id in the name, load them and remove the file. A source text may carry a context
 * before a \x04 byte: TranslateText removes it when there is no translation, Translate returns the
 * text as it came.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>
#include <utility>
#include <vector>

#include "ostrellib/core/Translator.h"

namespace {

// Appends the value low byte first whatever the host's byte order: 28 becomes 1C 00 00 00.
void Put(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    out.push_back(static_cast<char>(value >> (8 * i)));
  }
}

// A .mo catalogue of sorted pairs.
std::string Catalogue(const std::vector<std::pair<std::string, std::string>>& pairs) {
  const uint32_t n = static_cast<uint32_t>(pairs.size());
  // The header is seven 32-bit words, 28 bytes. Two tables follow with 8 bytes an entry, a length
  // and an offset, and then the strings: three pairs give o = 28, t = 52 and at = 76.
  const uint32_t o = 28;
  const uint32_t t = o + n * 8;
  uint32_t at = t + n * 8;
  std::string head, strings;
  Put(head, 0x950412DE);
  Put(head, 0);
  Put(head, n);
  Put(head, o);
  Put(head, t);
  // The last two words are the size and offset of the hash table; zeros mean there is none.
  Put(head, 0);
  Put(head, 0);
  std::string sources, translations;
  for (const auto& [source, translation] : pairs) {
    Put(sources, static_cast<uint32_t>(source.size()));
    Put(sources, at + static_cast<uint32_t>(strings.size()));
    // The closing zero is stored but not counted in the length. "Cancel" has length 6 and takes 7
    // bytes, so with three pairs the next string starts at 83.
    strings += source + '\0';
  }
  for (const auto& [source, translation] : pairs) {
    Put(translations, static_cast<uint32_t>(translation.size()));
    Put(translations, at + static_cast<uint32_t>(strings.size()));
    strings += translation + '\0';
  }
  return head + sources + translations + strings;
}

TEST(TranslateText, WithoutACatalogueRemovesTheContextOnly) {
  EXPECT_STREQ(TranslateText(nullptr, "Menu\x04Open"), "Open");
  const char* plain = "Open";
  // Compares pointers: a text without a context comes back as the caller's own, not as a copy.
  EXPECT_EQ(TranslateText(nullptr, plain), plain);
  EXPECT_STREQ(TranslateText(nullptr, nullptr), "");
  Translator empty;
  EXPECT_STREQ(TranslateText(&empty, "Menu\x04Open"), "Open");
}

TEST(Translator, LooksTextsUpInAMappedCatalogue) {
  const std::string path = "/tmp/lmv_catalogue_" + std::to_string(getpid()) + ".mo";
  // The temporary stream closes the file at the end of this statement, before it is loaded. A \x
  // escape takes in every hex digit that follows, so a text beginning with a to f would need its
  // literal split after \x04.
  std::ofstream(path, std::ios::binary) << Catalogue({{"Cancel", "Zrusit"}, {"Menu\x04Open", "Otevrit"}, {"Yes", "Ano"}});
  Translator translator;
  ASSERT_TRUE(translator.LoadCatalogue(path.c_str()));
  EXPECT_STREQ(translator.Translate("Yes"), "Ano");
  EXPECT_STREQ(TranslateText(&translator, "Menu\x04Open"), "Otevrit");
  const char* missing = "Ctx\x04No";
  EXPECT_EQ(translator.Translate(missing), missing);
  EXPECT_STREQ(TranslateText(&translator, missing), "No");
  EXPECT_STREQ(translator.Translate(nullptr), "");
  // 0 and 2 are the first and last of the three sorted entries.
  EXPECT_EQ(translator.FindSourceText("Cancel", 0, 2), 0);
  EXPECT_EQ(translator.FindSourceText("Zzz", 0, 2), -1);
  std::remove(path.c_str());
}

TEST(Translator, ACatalogueWhoseTablesLeaveTheFileIsRefused) {
  const std::string path = "/tmp/lmv_catalogue_bad_" + std::to_string(getpid()) + ".mo";
  std::string bytes = Catalogue({{"a", "b"}});
  // Byte 8 is the low byte of the count, which becomes 127. Each table would then need 1016 bytes,
  // and the file has 48.
  bytes[8] = static_cast<char>(0x7F);  // a string count far beyond the file
  std::ofstream(path, std::ios::binary) << bytes;
  Translator translator;
  EXPECT_FALSE(translator.LoadCatalogue(path.c_str()));
  std::remove(path.c_str());
}

TEST(Translator, SetLanguagesNormalisesNamesAndTheLastMatchWins) {
  Translator translator;
  translator.AddAvailableCatalogue("cs_CZ", "");
  translator.AddAvailableCatalogue("de", "");
  // The match ignores case and the ".UTF-8" ending; "xx" is not available and has no effect.
  translator.SetLanguages({"CS_cz.UTF-8", "xx"});
  EXPECT_EQ(translator.CurrentLanguage(), "cs_CZ");
  translator.SetLanguages({"cs_cz", "DE"});
  EXPECT_EQ(translator.CurrentLanguage(), "de");
  translator.SetLanguages({"sr_rs.utf8@latin"});  // kept whole, and made available
  EXPECT_EQ(translator.CurrentLanguage(), "de");
  // The call before only added the name, so this one can select it, with the region now in
  // capitals.
  translator.SetLanguages({"sr_rs.utf8@latin"});
  EXPECT_EQ(translator.CurrentLanguage(), "sr_RS.utf8@latin");
}

} // namespace

TEST(Translator, UnitTextsComeFromTheCatalogueOrTheDefaults) {
  const UnitText units[] = {UnitText::kMetres, UnitText::kKilometres, UnitText::kPounds, UnitText::kTonnes};
  const char* defaults[] = {"m", "km", "lb", "t"};
  // The translator is global, so this holds only if no earlier test left one set.
  ASSERT_EQ(GetTranslator(), nullptr);
  for (int i = 0; i < kUnitTextCount; ++i) EXPECT_STREQ(UnitTextOf(units[i]), defaults[i]);

  // Keys sorted by their bytes; pounds left out of this catalogue.
  const std::string path = "/tmp/lmv_catalogue_units_" + std::to_string(getpid()) + ".mo";
  std::ofstream(path, std::ios::binary) << Catalogue(
      {{"unit\x04km", " Kilometer"}, {"unit\x04m", " Meter"}, {"unit\x04t", " Tonnen"}});
  Translator translator;
  ASSERT_TRUE(translator.LoadCatalogue(path.c_str()));
  SetTranslator(&translator);
  // The leading spaces belong to the translations and must be kept; the missing pounds fall back
  // to the default.
  const char* loaded[] = {" Meter", " Kilometer", "lb", " Tonnen"};
  for (int i = 0; i < kUnitTextCount; ++i) EXPECT_STREQ(UnitTextOf(units[i]), loaded[i]);
  // The translator stays set, yet the defaults must return, so no text from the closed catalogue
  // may still be handed out.
  translator.CloseCatalogue();
  for (int i = 0; i < kUnitTextCount; ++i) EXPECT_STREQ(UnitTextOf(units[i]), defaults[i]);
  // The global must not keep pointing at a local object that is about to go.
  SetTranslator(nullptr);
  std::remove(path.c_str());
}
