/*
 * Checks the mapping between locale names and numeric language ids in both directions, and which
 * environment variable decides the user's language. The unknown, empty, C and POSIX names give
 * 1033, while an unknown id gives an empty name.
 */
#include "platform/system/UserLocale.h"

#include <cstdlib>

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(UserLocaleTest, LanguageIdsOfLocaleNames) {
  struct Case { const char* name; uint32_t id; };
  const Case cases[] = {
      {"de_DE.UTF-8", 1031}, {"cs_CZ", 1029}, {"en_US.UTF-8", 1033}, {"PL", 1045}, {"ru_RU.KOI8-R", 1049},
      {"C", 1033},           {"POSIX", 1033}, {"", 1033},            {"xx_YY", 1033}, {"sk_SK@euro", 1051},
  };
  for (const Case& c : cases) EXPECT_EQ(LanguageIdOfLocaleName(c.name), c.id) << c.name;
}

TEST(UserLocaleTest, LocaleNamesOfLanguageIds) {
  struct Case { uint32_t id; const char* name; };
  const Case cases[] = {{1031, "de"}, {1033, "en"}, {3082, "es"}, {1044, "nb"}, {0, ""}, {2147483647, ""}};
  for (const Case& c : cases) EXPECT_EQ(LocaleNameOfLanguageId(c.id), c.name) << c.id;
}

TEST(UserLocaleTest, FirstSetVariableDecides) {
  ::setenv("LC_ALL", "", 1);
  ::setenv("LC_MESSAGES", "hu_HU.UTF-8", 1);
  ::setenv("LANG", "de_DE.UTF-8", 1);
  // An empty LC_ALL counts as unset, so LC_MESSAGES decides and hu_HU gives 1038; LANG would have
  // given 1031.
  EXPECT_EQ(GetUserDefaultLanguageId(), 1038u);
  ::setenv("LC_ALL", "tr_TR", 1);
  EXPECT_EQ(GetUserDefaultLanguageId(), 1055u);
  ::unsetenv("LC_ALL");
  ::unsetenv("LC_MESSAGES");
  ::unsetenv("LANG");
  EXPECT_EQ(GetUserDefaultLanguageId(), 1033u);
}

} // namespace
} // namespace platform
