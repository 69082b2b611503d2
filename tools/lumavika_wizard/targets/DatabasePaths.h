// Where the package database and "package.dat" lie in the working folder and
// beside the program.
#pragma once

#include "ostrellib/core/Astring.h"

// The working folder followed by "packages".
Astring WorkingDatabase();
// "package.dat" in the program's folder.
Astring ProgramPackageDat();
