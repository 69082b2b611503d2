// The wizard's PC-side paths: trailing separators, its program folder, its
// working folder and folder chains. Paths are UTF-8 '/'-separated Astrings.
#pragma once

#include "ostrellib/core/Astring.h"

// The product's name, and the maker's folder name in settings paths.
inline constexpr const char* kProductName = "Lumavika";
inline constexpr const char* kMakerFolderName = "Ostrel Software";

// A non-empty path that ends in '/' or '\' unchanged; any other non-empty
// path with "/" appended; an empty path "/" when slashForEmpty, else empty.
Astring EnsureTrailingSlash(Astring path, bool slashForEmpty);

// "Software\Ostrel Software\LumavikaWizard": the wizard's per-user settings
// (the section [LumavikaWizard] of its per-user settings file).
const Astring& GetWizardRegistryKey();

// The program's folder, '/'-separated, without a trailing '/'.
Astring GetAppFolder();

// The wizard's working folder, with a trailing separator, computed once per
// run: the per-user setting "TempDir" when it names an existing path, else
// the program's folder + "/inst_data/". The folder chain is created (its
// failure is not reported here).
const char* GetTempDataFolder();

// Creates a '/'-separated folder and every missing parent, outermost first.
// True when the path ends up an existing folder; false when a part of it is a
// file or cannot be created. A path without any '/' must exist already.
bool CreateFolderChain(const char* path);

// Test seam: forget the working folder, so the next call computes it again.
void ResetTempDataFolderForTesting();
