// The library's start-up registrations, in one explicit order: C++ does not
// order the static initialisation of different source files, so the log
// module registry is rebuilt here in the order the configuration relies on
// (the registry then lists the modules last-registered first), and the
// process-wide statics of the display engine are set up.
//
// Call it first thing in a program's main (before the settings file is used,
// which attaches the log sinks). Calling it again rebuilds the same order.
#pragma once

#include <cstddef>

namespace ostrellib::debug {
class LogModule;
}

namespace ostrellib::core {

// One place in the registration order: the module's configuration name and
// the module, or null while its component is not part of the build yet.
struct StartupLogModule {
  const char* name;
  debug::LogModule* module;
};

// The order of registration (the first entry ends up last in the registry).
const StartupLogModule* StartupLogModules(size_t* count);

void RegisterLibraryStatics();

} // namespace ostrellib::core
