/*
 * Opens a file and maps it whole as one read-only view. Open first closes what was open, and a
 * step that fails after the file is opened closes it again, so a failed call leaves no view
 * behind.
 */
#include "ostrellib/files/MemoryMappedFile.h"

#include "platform/system/ErrorCodes.h"
#include "platform/system/MemoryMapping.h"

namespace ostrellib::files {

LMV_DEFINE_LOG_MODULE(g_logMemoryMappedFile, "MemoryMappedFile");

MemoryMappedFile::~MemoryMappedFile() {
  Close();
}

bool MemoryMappedFile::Open(const char* path) {
  Close();
  if (!OpenReadMode4(path)) {
    return false;
  }
  if (!platform::CanMapFile(Handle())) {
    LMV_LOG_FN(g_logMemoryMappedFile, debug::kError, "MemoryMappedFile::Open",
               "CreateFileMapping failed. Error code %u.", platform::GetLastError());
    Close();
    return false;
  }
  mapping_ = true;
  const uint64_t size = GetSize();
  // size_ has 32 bits and is needed again for unmapping, so a larger file is refused, not cut
  // short. No platform call has failed here, so the error code is given directly.
  if (size > 0xFFFFFFFFull) {
    LMV_LOG_FN(g_logMemoryMappedFile, debug::kError, "MemoryMappedFile::Open",
               "MapViewOfFile failed. Error code %u.", static_cast<uint32_t>(platform::kErrorNotSupported));
    Close();
    return false;
  }
  size_ = static_cast<uint32_t>(size);
  view_ = static_cast<const uint8_t*>(platform::MapFileView(Handle(), size_));
  if (view_ == nullptr) {
    LMV_LOG_FN(g_logMemoryMappedFile, debug::kError, "MemoryMappedFile::Open",
               "MapViewOfFile failed. Error code %u.", platform::GetLastError());
    Close();
    return false;
  }
  return true;
}

void MemoryMappedFile::Close() {
  if (view_ != nullptr) {
    // Unmapping needs the mapped length, so it must come before size_ is reset. A failure is only
    // logged, and the view is dropped either way.
    if (!platform::UnmapFileView(view_, size_)) {
      LMV_LOG_FN(g_logMemoryMappedFile, debug::kError, "MemoryMappedFile::Close",
                 "UnmapViewOfFile failed. Error code %u.", platform::GetLastError());
    }
    view_ = nullptr;
  }
  size_ = 0;
  mapping_ = false;
  Afile::Close();
}

} // namespace ostrellib::files
