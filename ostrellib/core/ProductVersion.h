// The running program's product version and the platform name it reports.
#pragma once

#include "ostrellib/core/Astring.h"

// The product version text; false, and `out` unchanged, when the program has none.
bool GetProductVersion(Astring& out);

// Variant for tests and for programs that carry another version text: false
// and `out` unchanged for an empty text.
bool GetProductVersionFrom(const char* versionText, Astring& out);

// The platform name the update request reports, filled on first use.
const Astring* GetPlatformInfo();
