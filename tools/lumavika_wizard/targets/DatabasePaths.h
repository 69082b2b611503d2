// Where the package database and "package.dat" lie on the target and in the
// working folder.
#pragma once

#include "ostrellib/core/Astring.h"

// The target's product path followed by the name.
Astring TargetProductFile(const char* name);
// The working folder followed by "packages".
Astring WorkingDatabase();
// "package.dat" in the program's folder.
Astring ProgramPackageDat();
