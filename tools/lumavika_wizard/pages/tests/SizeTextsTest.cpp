/*
 * Checks the size wording shown by the wizard by comparing finished strings with literals, so
 * rounding, unit choice, spacing and decimal separator are all pinned at once. The caller passes
 * the separator as a character, and a second test switches the process's numeric locale to show
 * that only this argument counts.
 */
#include <clocale>

#include <gtest/gtest.h>

#include "tools/lumavika_wizard/pages/SizeTexts.h"

namespace {

// 64 bits wide, so products such as 4096 * kMiB do not wrap at 4 GiB.
constexpr uint64_t kMiB = 1024ull * 1024ull;

TEST(SizeTextsTest, MegabytesAndGigabytesWithTheLanguagesSeparator) {
  struct Case {
    const char* what;
    std::string text;
    const char* expected;
  };
  // The change to GB comes strictly above 1024 MiB: 1073741824 bytes reads 1024.00 MB, one byte
  // more reads 1.00 GB. MegabytesText never changes unit, so 3 GiB stays 3072.00 MB. Negative
  // changes are cast to signed before the minus, because negating the unsigned product would wrap
  // to a huge positive number.
  const Case cases[] = {
      {"package of 1 572 864 bytes", MegabytesText(1572864, '.'), "1.50 MB"},
      {"package of 3 GiB", MegabytesText(3 * 1024 * kMiB, '.'), "3072.00 MB"},
      {"nothing", MegabytesText(0, '.'), "0.00 MB"},
      {"rounded to two decimals", MegabytesText(10486, '.'), "0.01 MB"},
      {"above 4 GiB, in full", MegabytesText(uint64_t{1} << 60, '.'), "1099511627776.00 MB"},
      {"exactly 1024 MiB", SummaryText("Size:", 1024 * kMiB, '.'), "Size: 1024.00 MB"},
      {"1536 MiB", SummaryText("Size:", 1536 * kMiB, '.'), "Size: 1.50 GB"},
      {"4 GiB", SummaryText("Size:", 4096 * kMiB, '.'), "Size: 4.00 GB"},
      {"10 MiB freed", SummaryText("Change:", -static_cast<int64_t>(10 * kMiB), '.'), "Change: -10.00 MB"},
      {"no prefix", SummaryText("", 0, '.'), " 0.00 MB"},
      {"1024 MiB free", TargetLabelText("Target:", "/media/card/", 1073741824ull, '.'),
       "Target: /media/card/ (1024.00 MB)"},
      {"one byte more", TargetLabelText("Target:", "\\Storage Card", 1073741825ull, '.'),
       "Target: \\Storage Card (1.00 GB)"},
      // German: the comma, in every one of them.
      {"German package", MegabytesText(1572864, ','), "1,50 MB"},
      {"German summary", SummaryText("Größe:", 1536 * kMiB, ','), "Größe: 1,50 GB"},
      {"German change", SummaryText("Änderung:", -static_cast<int64_t>(10 * kMiB), ','), "Änderung: -10,00 MB"},
      {"German target", TargetLabelText("Ziel:", "\\", 79793156915ull, ','), "Ziel: \\ (74,31 GB)"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, c.expected) << c.what;
}

// The process's C locale (which the toolkit takes from the environment) has
// no say: an English wizard under a German environment writes points.
TEST(SizeTextsTest, TheProcessLocaleDoesNotChooseTheSeparator) {
  const char* german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  if (german == nullptr) GTEST_SKIP() << "no German locale on this machine";
  const std::string english = MegabytesText(1572864, '.');
  // Put back before the check, since the locale is shared by the whole process and later tests
  // would inherit it.
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_EQ(english, "1.50 MB");
}

} // namespace
