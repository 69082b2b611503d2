/*
 * Decides whether the files of a package may be used, judging paths as text without touching the
 * disk. A package check runs the file check on each file and stops at the first rejection, which
 * can then be turned into a message.
 */
#include "updaterlib/PackageFileChecks.h"

#include <string_view>

namespace updaterlib {
namespace {

// A component made only of dots and blanks with two dots or more: Windows
// drops trailing dots and blanks, so "..", ". ." and "... " all climb up.
bool ClimbsUp(std::string_view component) {
  int dots = 0;
  for (char c : component) {
    if (c == '.') {
      ++dots;
    } else if (c != ' ') {
      return false;
    }
  }
  return dots >= 2;
}

} // namespace

bool IsContainedRelativePath(const std::string& path, bool allowEmpty) {
  if (path.empty()) return allowEmpty;
  if (path[0] == '/' || path[0] == '\\') return false;
  size_t start = 0;
  // Runs one step past the end and treats that as a separator, so the last component is checked
  // too: in "a/.." the ".." is tested at i = 4.
  for (size_t i = 0; i <= path.size(); ++i) {
    const char c = i < path.size() ? path[i] : '/';
    if (c == ':' || c == '\0') return false;
    if (c == '/' || c == '\\') {
      if (ClimbsUp(std::string_view(path).substr(start, i - start))) return false;
      start = i + 1;
    }
  }
  return true;
}

FileRejection CheckPackageFile(const PackageFile& file) {
  // A file needs a path, but its target folder may be empty. Paths are tested before the checksum,
  // so a file failing both reports kUnsafePath.
  if (!IsContainedRelativePath(file.file_path, false) || !IsContainedRelativePath(file.target_dir, true)) {
    return FileRejection::kUnsafePath;
  }
  if (!file.HasFullMd5()) return FileRejection::kBadChecksum;
  return FileRejection::kNone;
}

FileRejection CheckPackageFiles(const Package& package) {
  for (const PackageFile& file : package.files) {
    const FileRejection rejection = CheckPackageFile(file);
    if (rejection != FileRejection::kNone) return rejection;
  }
  return FileRejection::kNone;
}

const char* FileRejectionText(FileRejection rejection) {
  switch (rejection) {
    case FileRejection::kNone:
      return "accepted";
    case FileRejection::kUnsafePath:
      return "path leaves its folder";
    case FileRejection::kBadChecksum:
      return "checksum is not 32 hexadecimal digits";
  }
  return "unknown";
}

} // namespace updaterlib
