/*
 * Implements file-system operations on top of the platform calls, some as Afile members and some
 * as free functions. Existence tests look at a link itself, while the folder tests use
 * GetFileAttributes. GetProgramDirectory and GetProgramName split the program path at its last '/'
 * and fill process-wide strings, which ProgramDirectory and ProgramName only return, so the
 * filling calls must come first. No lock guards these strings; fill them before other threads read
 * them.
 */
#include "ostrellib/files/FileSystem.h"

#include <string>

#include "ostrellib/files/Afile.h"
#include "platform/system/ErrorCodes.h"
#include "platform/system/FileApi.h"
#include "platform/system/Folders.h"
#include "platform/system/UserFolders.h"

namespace {

// A function-local static is built on first use, so it is ready even for calls made during static
// initialisation.
Astring& ProgramDirectoryStorage() {
  static Astring value;
  return value;
}

Astring& ProgramNameStorage() {
  static Astring value;
  return value;
}

std::string& ProgramPathOverride() {
  static std::string value;
  return value;
}

std::string ProgramPath() {
  return ProgramPathOverride().empty() ? platform::GetProgramPath() : ProgramPathOverride();
}

// Whether a folder text names the root of the file system (or nothing at all).
bool IsRootOrEmpty(const char* folder) {
  if (folder == nullptr) {
    return true;
  }
  // Text made only of slashes, such as "/" or "//", names the root; "/tmp" stops at the 't' and
  // does not.
  for (const char* p = folder; *p; ++p) {
    if (*p != '/') {
      return false;
    }
  }
  return true;
}

} // namespace

// ---- Afile members that work on the file system ----

bool Afile::Delete() {
  Close();
  if (name_.IsEmpty()) {
    return false;
  }
  const char* path = name_.c_str();
  // Clears a read-only attribute that would block the deletion. RemoveFile leaves out this step.
  platform::SetFileAttributes(path, platform::kFileAttributeNormal);
  const uint32_t attributes = platform::GetLinkAttributes(path);
  if (attributes != platform::kInvalidFileAttributes && (attributes & platform::kFileAttributeDirectory)) {
    return platform::RemoveDirectory(path);
  }
  return platform::DeleteFile(path);
}

bool Afile::DeleteDirectoryContents(const char* folder) {
  // An empty folder text would make the pattern "/*": the whole file system.
  if (IsRootOrEmpty(folder)) {
    return false;
  }
  // A folder that is a symbolic link holds nothing of ours: its target is left alone.
  if (platform::GetLinkAttributes(folder) == platform::kFileAttributeReparsePoint) {
    return true;
  }
  // A walk left over from an earlier call must not be continued in place of this one.
  EndEnumeration();

  // The walk and the current name live in the Afile, so subfolders need a second object; recursing
  // on this one would lose the place in the outer walk.
  Afile inner;
  const std::string pattern = std::string(folder) + "/*";
  while (FindNext(pattern.c_str())) {
    const std::string entry(name_.c_str());
    platform::SetFileAttributes(entry.c_str(), platform::kFileAttributeNormal);
    if (IsDirectoryEntry()) {
      // An empty folder goes at once. Only when this fails are the contents deleted and the
      // removal tried again.
      if (platform::RemoveDirectory(entry.c_str())) {
        continue;
      }
      if (!inner.DeleteDirectoryContents(entry.c_str())) {
        // The first failure ends the whole deletion; what was deleted before it stays deleted.
        return false;
      }
      inner.Close();
      if (!platform::RemoveDirectory(entry.c_str())) {
        return false;
      }
    } else if (!platform::DeleteFile(entry.c_str())) {
      return false;
    }
  }
  return true;
}

bool Afile::Exists(const char* path) const {
  // Null asks about this object's own name.
  const char* target = path != nullptr ? path : name_.c_str();
  return platform::GetLinkAttributes(target) != platform::kInvalidFileAttributes;
}

bool Afile::IsDirectory() const {
  const uint32_t attributes = platform::GetFileAttributes(name_.c_str());
  return attributes != platform::kInvalidFileAttributes && (attributes & platform::kFileAttributeDirectory) != 0;
}

// ---- Free functions ----

bool MakeDirectory(const char* path) {
  if (path == nullptr) {
    return false;
  }
  if (platform::GetLinkAttributes(path) != platform::kInvalidFileAttributes) {
    return true;
  }
  return platform::CreateDirectory(path);
}

bool FileExists(const Astring& path) {
  return platform::GetLinkAttributes(path.c_str()) != platform::kInvalidFileAttributes;
}

bool IsDirectory(const Astring& path) {
  const uint32_t attributes = platform::GetFileAttributes(path.c_str());
  return attributes != platform::kInvalidFileAttributes && (attributes & platform::kFileAttributeDirectory) != 0;
}

bool GetDocumentsFolder(Astring& out) {
  const std::string folder = platform::GetDocumentsFolder();
  if (folder.empty()) {
    return false;
  }
  out = (folder.back() == '/' ? folder : folder + "/").c_str();
  return true;
}

uint64_t GetFreeDiskSpace(const char* path) {
  uint64_t freeBytes = 0;
  if (!platform::GetDiskSpace(path, &freeBytes, nullptr)) {
    return ~uint64_t{0};
  }
  return freeBytes;
}

bool RemoveFile(const Astring& path) { return platform::DeleteFile(path.c_str()); }

bool MoveFileReplace(const Astring& to, const Astring& from) {
  if (platform::MoveFile(from.c_str(), to.c_str())) {
    return true;
  }
  // Only an existing destination is worth a second try; other errors would just come back.
  if (platform::GetLastError() != platform::kErrorAlreadyExists) {
    return false;
  }
  if (!RemoveFile(to)) {
    return false;
  }
  // The old destination is already gone here, so if this move fails only `from` is left.
  return platform::MoveFile(from.c_str(), to.c_str());
}

bool GetProgramDirectory() {
  Astring& target = ProgramDirectoryStorage();
  // Cleared first, so a failure leaves an empty text and not the result of an earlier call.
  target = "";
  const std::string path = ProgramPath();
  if (path.empty()) {
    return false;
  }
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    target = "";
  } else {
    // "/opt/app/tool" gives "/opt/app". "/tool" needs its own case, since cutting at position 0
    // would leave an empty text and not "/".
    target = (slash == 0 ? std::string("/") : path.substr(0, slash)).c_str();
  }
  return true;
}

bool GetProgramName() {
  Astring& target = ProgramNameStorage();
  target = "";
  const std::string path = ProgramPath();
  if (path.empty()) {
    return false;
  }
  const size_t slash = path.rfind('/');
  // "/opt/app/tool" gives "tool"; a path without a slash is taken whole.
  target = (slash == std::string::npos ? path : path.substr(slash + 1)).c_str();
  return true;
}

const Astring& ProgramDirectory() { return ProgramDirectoryStorage(); }

const Astring& ProgramName() { return ProgramNameStorage(); }

// An empty override means the real path. Strings already filled keep their values until the two
// Get calls run again.
void SetProgramPathForTesting(const char* path) { ProgramPathOverride() = path != nullptr ? path : ""; }
