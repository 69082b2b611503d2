// Where the product lives on the chosen storage. Three layouts are known,
// tried in this order; the first that exists on the target wins, and the
// first is also the default:
//   "Lumavika/"                                  a folder of its own
//   "Program Files\Ostrel Software\Lumavika\"    the standard program folder
//   "Tresvana\Tresvana\"                         the navigation program's folder
//                                                on one family of handhelds
// On a handheld the folders are looked for on the handheld itself (through
// the Remote API) and its paths keep '\'; on a card the PC's file system is
// probed and the paths use '/'.
#pragma once

#include <vector>

#include "ostrellib/core/Astring.h"

// The product folder below the selected storage's root, relative, ending in
// a separator. Every call probes again and replaces the process-wide value.
const Astring& GetProductFolder();

// The selected storage's root (with a separator, "/" when empty) followed
// by the product folder.
Astring GetTargetProductPath();

// The candidate folders of a target kind, in the order they are tried.
std::vector<Astring> ProductFolderLayouts(bool onDevice);
