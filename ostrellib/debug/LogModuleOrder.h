// Rebuilds the log module registry in an order the program names.
//
// C++ does not order the static initialisation of different source files, so
// the registry's order after start-up is an accident of linking. A program
// whose settings rely on the order (the registry lists the modules
// last-registered first) calls this first thing in main with its own table of
// module names; the modules themselves stay defined in their components, and
// are found here by name.
#pragma once

#include <cstddef>

namespace ostrellib::debug {

// Registers the named modules in the table's order (the first entry ends up
// last in the registry), behind every registered module that the table does
// not name (those keep their relative order: dropping them would leave them
// without sinks for good). A name no registered module has is skipped.
// Calling it again with the same table gives the same order.
void RegisterLogModulesInOrder(const char* const* names, size_t count);

} // namespace ostrellib::debug
