/*
 * Pins down how a command line is split into items and how a language id is read from an item,
 * with tables of inputs and expected results.
 */
#include "tools/lumavika_wizard/ui/CommandLine.h"

#include <gtest/gtest.h>

namespace {

using Items = std::vector<std::u16string>;

TEST(CommandLineTest, SplitsLikeTheWizardExpects) {
  struct Case { std::u16string line; Items items; };
  const Case cases[] = {
      {u"", {}},
      {u"   ", {}},
      {u"wizard.exe", {u"wizard.exe"}},
      {u"\"C:/Program Files/lmv_wizard.exe\"  only_install  x", {u"C:/Program Files/lmv_wizard.exe", u"only_install", u"x"}},
      {u"a   b", {u"a", u"b"}},
      {u"a \"\" b", {u"a", u"b"}},                  // an empty quoted argument adds nothing
      {u"pre\"fix part\"rest", {u"prefix part", u"rest"}},  // the closing quote adds the item at once
      {u"\"unterminated quote", {u"unterminated quote"}},
      {u"prog only_install x 1031", {u"prog", u"only_install", u"x", u"1031"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.items);
}

TEST(CommandLineTest, ArgvItemsBecomeUtf16WithoutEmptyOnes) {
  // The count of 4 leaves out the closing null pointer; the empty second argument is dropped, so
  // three items come back.
  const char* argv[] = {"/opt/lmv_wizard", "", "Gerät", "only_install", nullptr};
  EXPECT_EQ(ArgumentsFromArgv(4, argv), (Items{u"/opt/lmv_wizard", u"Ger\u00e4t", u"only_install"}));
}

// Reading stops at the first character that is not a digit. 2147483648 is one above the largest
// int and gives 2147483647, while leading zeros do not count towards the limit.
TEST(CommandLineTest, LanguageIdsSaturateInsteadOfOverflowing) {
  struct Case { const char* text; int value; };
  const Case cases[] = {
      {"", 0},
      {"abc", 0},
      {"1031", 1031},
      {"1031x7", 1031},
      {"2147483647", 2147483647},
      {"2147483648", 2147483647},
      {"99999999999999999999999", 2147483647},
      {"0002147483647", 2147483647},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LeadingNumber(std::string_view(c.text)), c.value) << c.text;
    // Widening character by character is enough for these ASCII texts and lets the UTF-16 overload
    // run through the same table.
    const std::u16string wide(c.text, c.text + std::char_traits<char>::length(c.text));
    EXPECT_EQ(LeadingNumber(std::u16string_view(wide)), c.value) << c.text;
  }
}

} // namespace
