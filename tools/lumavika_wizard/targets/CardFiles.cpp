/*
 * Works on a memory card's files through the platform's ordinary file calls, since the card shows
 * up as a PC folder. The operations return false on failure and keep the system error in
 * lastError_, which a later success does not clear.
 */
#include "tools/lumavika_wizard/targets/CardFiles.h"

#include "ostrellib/files/Afile.h"
#include "platform/system/ErrorCodes.h"
#include "platform/system/FileApi.h"
#include "tools/lumavika_wizard/device/LocalFiles.h"

// Must run straight after the failing call, before another system call replaces the error. Its
// constant false lets callers write "call || Failed()", so the error is fetched only on failure.
bool CardFiles::Failed() {
  lastError_ = platform::GetLastError();
  return false;
}

TargetFiles::Info CardFiles::Inspect(const Astring& path) {
  Info info;
  // Only the two not-found errors prove absence; another error, such as a drive that isn't ready,
  // leaves the presence unknown.
  if (platform::GetFileAttributes(path.c_str()) == platform::kInvalidFileAttributes) {
    Failed();
    info.presence = lastError_ == platform::kErrorFileNotFound || lastError_ == platform::kErrorPathNotFound
                        ? Presence::kMissing
                        : Presence::kUnknown;
    return info;
  }
  info.presence = Presence::kPresent;
  Afile file;
  file.SetLogErrors(false);
  // A file that exists but cannot be opened stays present, with the size Info starts with.
  if (file.OpenRead(path.c_str())) {
    info.size = file.GetSize();
  }
  return info;
}

bool CardFiles::CopyIn(const Astring& pcSource, const Astring& path, CopyProgressCallback progress, void* context) {
  Astring source = pcSource;
  Astring target = path;
  return CopyLocalFile(source.WStr(), target.WStr(), progress, context) || Failed();
}

bool CardFiles::CopyOut(const Astring& path, const Astring& pcTarget) {
  Astring source = path;
  Astring target = pcTarget;
  return CopyLocalFile(source.WStr(), target.WStr(), nullptr, nullptr) || Failed();
}

bool CardFiles::Rename(const Astring& from, const Astring& to) {
  return platform::MoveFile(from.c_str(), to.c_str()) || Failed();
}

bool CardFiles::Delete(const Astring& path) {
  // A file that is already gone counts as deleted, though lastError_ then holds the not-found
  // code.
  if (platform::GetFileAttributes(path.c_str()) == platform::kInvalidFileAttributes) {
    Failed();
    return lastError_ == platform::kErrorFileNotFound || lastError_ == platform::kErrorPathNotFound;
  }
  // DeleteFile refuses read-only files, so the attribute is cleared first.
  platform::SetFileAttributes(path.c_str(), platform::kFileAttributeNormal);
  return platform::DeleteFile(path.c_str()) || Failed();
}
