// The PC files of the targets' work: the working folder's downloads and
// database, "package.dat" beside the program.
#pragma once

#include <cstdint>

#include "ostrellib/core/Astring.h"

// Deletes the file when it exists (read-only ones too). False, with the
// system's last error, when it exists and cannot be deleted.
bool DeleteExistingFile(const Astring& path);

// Whether anything exists at the PC path.
bool PcFileExists(const Astring& path);

// The size of the PC file; 0 when there is none.
uint64_t PcFileSize(const Astring& path);
