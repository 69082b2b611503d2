// The check made when the wizard reads a target's package database: an
// installed package is shown as installed only while its files are on the
// target, with the sizes its record gives.
#pragma once

#include "ostrellib/core/Astring.h"
#include "ostrellib/debug/Log.h"
#include "tools/lumavika_wizard/targets/TargetFiles.h"

// Opens the package database at the PC path (a copy of the target's) and
// marks as not installed (status 1, files not present) every installed
// package of which a file is missing on the target, or whose files' sizes do
// not add up to the package's size; each is logged to the module. A file
// row whose place would leave the product folder (a target's database is
// not to be trusted) is logged and never looked for: its package is not
// whole. False when the file is no whole SQLite database (an empty one
// included); a database without packages passes.
bool CheckInstalledPackages(const Astring& database, TargetFiles& files, const Astring& targetFolder,
                            ostrellib::debug::LogModule& log);
