// The wizard's start-up registrations, in one explicit order: the log module
// registry rebuilt in the order the wizard's log configuration relies on, and
// the process-wide statics of the display engine set up.
//
// Call it first thing in main (before the settings file is used, which
// attaches the log sinks). Calling it again rebuilds the same order.
#pragma once

#include <cstddef>

// The order of registration by module name (the first entry ends up last in
// the registry). The modules live in their components, in every layer of the
// program, and are found by name; a name whose component is not part of the
// program is skipped.
const char* const* StartupLogModuleNames(size_t* count);

void RegisterLibraryStatics();
