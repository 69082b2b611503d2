// What a package file from the update description must satisfy before the
// updater stores it: a path that stays inside the folder it is written to,
// and a real MD5 checksum.
#pragma once

#include <string>

#include "updaterlib/Package.h"

namespace updaterlib {

enum class FileRejection {
  kNone = 0,
  kUnsafePath,       // the file path or target folder could leave its base folder
  kBadChecksum,      // the checksum is not 32 hexadecimal digits
};

// True for a relative path that stays below its base folder: not absolute
// (no leading '/' or '\'), no drive or stream (':'), no ".." component (nor
// one that Windows would read as ".."). An empty text is allowed only when
// `allowEmpty` is set (the target folder may be the base folder itself).
bool IsContainedRelativePath(const std::string& path, bool allowEmpty);

// Why the file cannot be stored, or kNone. The checksum is judged on the
// digest: a well-formed text gives exactly 16 bytes.
FileRejection CheckPackageFile(const PackageFile& file);

// The first rejection among the package's files, or kNone.
FileRejection CheckPackageFiles(const Package& package);

const char* FileRejectionText(FileRejection rejection);

} // namespace updaterlib
