/*
 * Turns a command line, given as one UTF-16 string or as argv, into a list of non-empty items, and
 * reads the number at the start of a text.
 */
#include "tools/lumavika_wizard/ui/CommandLine.h"

#include <limits>

#include "ostrellib/core/Astring.h"

// A closing quote ends the item, an opening one does not: ab"c d"e gives "abc d" and "e". Empty
// quotes give nothing, and an unclosed quote runs to the end.
std::vector<std::u16string> SplitCommandLine(std::u16string_view commandLine) {
  std::vector<std::u16string> items;
  std::u16string item;
  bool quoted = false;
  for (char16_t c : commandLine) {
    if (quoted) {
      if (c == u'"') {
        quoted = false;
        if (!item.empty()) {
          items.push_back(item);
          item.clear();
        }
      } else {
        item.push_back(c);
      }
    } else if (c == u' ') {
      if (!item.empty()) {
        items.push_back(item);
        item.clear();
      }
    } else if (c == u'"') {
      quoted = true;
    } else {
      item.push_back(c);
    }
  }
  if (!item.empty()) items.push_back(item);
  return items;
}

std::vector<std::u16string> ArgumentsFromArgv(int argc, const char* const* argv) {
  std::vector<std::u16string> items;
  for (int i = 0; i < argc && argv[i] != nullptr; ++i) {
    Astring text(argv[i]);
    const char16_t* wide = text.WStr();
    if (wide != nullptr && wide[0] != u'\0') items.emplace_back(wide);
  }
  return items;
}

namespace {

template <typename Char>
int SaturatedLeadingNumber(std::basic_string_view<Char> text) {
  constexpr int kMax = std::numeric_limits<int>::max();
  int value = 0;
  for (Char c : text) {
    if (c < Char('0') || c > Char('9')) break;
    const int digit = static_cast<int>(c - Char('0'));
    // Tests before multiplying, so the int cannot overflow: 214748364 followed by 7 still fits
    // exactly, followed by 8 it becomes kMax and stays there.
    value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
  }
  return value;
}

} // namespace

int LeadingNumber(std::u16string_view text) { return SaturatedLeadingNumber(text); }

int LeadingNumber(std::string_view text) { return SaturatedLeadingNumber(text); }
