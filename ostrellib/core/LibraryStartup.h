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

namespace ostrellib::core {

// The order of registration by module name (the first entry ends up last in
// the registry). The modules themselves live in their components, in every
// layer of the program; each links itself in during static initialisation and
// is found here by its name, so the library needs no reference to the layers
// above it. A name whose component is not part of the program is skipped.
const char* const* StartupLogModuleNames(size_t* count);

void RegisterLibraryStatics();

} // namespace ostrellib::core
