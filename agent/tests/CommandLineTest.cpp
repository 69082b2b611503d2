/*
 * Checks how a command line is cut into tokens, comparing the whole list for each line.
 */
#include "agent/AgentEntry.h"

#include <gtest/gtest.h>

namespace {

// Quotes are removed and may open inside a token, where they only keep blanks from splitting it:
// a"b c"d e gives "ab cd" and "e". An empty pair of quotes yields no token.
TEST(CommandLine, SplitsOnBlanksOutsideQuotes) {
  struct Case {
    std::u16string line;
    std::vector<std::u16string> tokens;
  } cases[] = {
      {u"", {}},
      {u"   ", {}},
      {u"GetMountPoints", {u"GetMountPoints"}},
      {u"GetMountPoints ", {u"GetMountPoints"}},
      {u"  GetVersions  a   b ", {u"GetVersions", u"a", u"b"}},
      {u"GetFileVersion \"\\Storage Card\\Program Files\\x.exe\"", {u"GetFileVersion", u"\\Storage Card\\Program Files\\x.exe"}},
      {u"a\"b c\"d e", {u"ab cd", u"e"}},
      {u"cmd \"\" x", {u"cmd", u"x"}},
      // A token of a single blank is dropped, except as the very last token.
      {u"cmd \" \" x", {u"cmd", u"x"}},
      {u"cmd \" \"", {u"cmd", u" "}},
      {u"cmd \"  \" x", {u"cmd", u"  ", u"x"}},
      {u"cmd\ta b", {u"cmd\ta", u"b"}},  // tabs are ordinary characters
      {u"cmd \"open quote to the end", {u"cmd", u"open quote to the end"}},
  };
  for (const auto& c : cases) {
    const auto tokens = agent::SplitCommandLine(agent::AgentString(std::u16string_view(c.line)));
    // Copied into standard strings so that whole lists can be compared, order and count included.
    std::vector<std::u16string> got;
    for (const auto& t : tokens) got.emplace_back(t.View());
    EXPECT_EQ(got, c.tokens);
  }
}

} // namespace
