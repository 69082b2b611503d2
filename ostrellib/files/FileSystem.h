// File-system utilities shared by the library, the updater and the device
// layer. Paths are UTF-8 with '/' separators. None of these operations logs;
// failures show in the boolean result. The members of Afile that belong here
// (Delete, DeleteDirectoryContents, Exists, IsDirectory) are in Afile.h.
#pragma once

#include <cstdint>

#include "ostrellib/core/Astring.h"

// Creates one folder level. Null: false. An existing path (file or folder): true.
// A missing parent makes it fail.
bool MakeDirectory(const char* path);
// Whether anything exists at the path (files, folders, symbolic links).
bool FileExists(const Astring& path);
// Whether the path is an existing folder (a link to a folder counts).
bool IsDirectory(const Astring& path);
// The user's documents folder with a trailing '/'; false (out untouched) when unknown.
bool GetDocumentsFolder(Astring& out);
// Bytes free for the user on the file system of the path (null: the current
// folder); all bits set when the path cannot be examined.
uint64_t GetFreeDiskSpace(const char* path);
// Deletes a file (a read-only file is not deleted).
bool RemoveFile(const Astring& path);
// Moves `from` to `to` (destination first), replacing an existing file; an
// existing folder at the destination makes it fail.
bool MoveFileReplace(const Astring& to, const Astring& from);

// Fill the process-wide program folder ('/' separated, no trailing '/') and
// program name (the file name without folder; Linux programs carry no
// extension, so nothing is cut from it). False when the program path is unknown.
bool GetProgramDirectory();
bool GetProgramName();
// The values the two calls above filled (empty before).
const Astring& ProgramDirectory();
const Astring& ProgramName();

// Test seam: the program path the two calls use instead of the running
// program's (null restores the real one).
void SetProgramPathForTesting(const char* path);
