// Plain PC file operations of the wizard: copying one file with progress,
// listing the files of a folder and emptying a folder of its files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ostrellib/core/Astring.h"
#include "tools/lumavika_wizard/device/CopyProgress.h"

// The size of one block of a PC copy.
inline constexpr uint32_t kLocalCopyBlockSize = 1048576;

// Copies a PC file in blocks of 1 MiB, creating the target's folders first
// ('\' in the target count as '/'). A read-only target is replaced; the copy
// keeps normal attributes. The callback gets the target's folder as passed
// (the text before its last separator) and the context after every block.
// When source and target are the same file nothing is copied: the callback
// is called once with the whole size (also as extra) and its answer returned.
// False when the source cannot be opened or read, the target cannot be
// created or written whole, or the callback cancels; a partial target stays.
bool CopyLocalFile(const std::u16string& source, const std::u16string& target, CopyProgressCallback callback,
                   void* context);

// The plain files of a folder that match a pattern ('*', '?'), sub-folders
// skipped, in the folder's order: their names (namesOnly) or the folder with
// a separator followed by the name. Empty when nothing matches.
std::vector<Astring> ListLocalFolder(bool namesOnly, const Astring& folder, const Astring& pattern);

// Deletes every file of a folder, read-only ones too; sub-folders and their
// contents stay. Stops at the first file that cannot be deleted (false);
// what was deleted before stays deleted. A missing folder gives false; a
// folder that is a symbolic link gives true with its target untouched.
bool DeleteFolderFiles(const std::u16string& folder);
