// Starting programs and telling the user, for the handheld programs.
#pragma once

#include <string>
#include <string_view>

namespace platform::wince {

// The raw command line the program was started with: argv[1] (the whole line
// as one argument), empty when there is none.
std::u16string GetCommandLine(int argc, const char* const* argv);

// Starts the handheld program `program` (a handheld path below the device
// root) with `commandLine` as its one argument, without a shell and without
// waiting for it. False when the program cannot be started.
bool CreateProcess(std::u16string_view program, std::u16string_view commandLine);

// A message box without owner and with only an OK button: a line
// "<caption>: <text>" on standard error.
void MessageBox(std::u16string_view text, std::u16string_view caption);

// Host path of the running program (at most 512 characters are kept, as the
// handheld's module-name query does); empty when unknown.
std::string GetModuleFileName();

void Sleep(unsigned milliseconds);

} // namespace platform::wince
