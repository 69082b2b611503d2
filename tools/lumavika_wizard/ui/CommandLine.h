// The wizard's command-line arguments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Splits a command line: spaces outside double quotes separate items (runs of
// spaces count as one, empty items are never added); a double quote opens a
// quoted part in which spaces belong to the item; the closing quote adds a
// non-empty item at once. The quotes themselves are dropped.
std::vector<std::u16string> SplitCommandLine(std::u16string_view commandLine);

// The program's arguments as UTF-16 items (argv[0] included); empty items are
// left out, as the splitter never yields one.
std::vector<std::u16string> ArgumentsFromArgv(int argc, const char* const* argv);

// The decimal value of the text's leading digits (a language id from the
// command line or the settings file); 0 when there are none. A value too
// large for an int stays at the largest int.
int LeadingNumber(std::u16string_view text);
int LeadingNumber(std::string_view text);
