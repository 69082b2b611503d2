/*
 * Small helpers for files on the PC, built on the platform's file calls and std::filesystem.
 */
#include "tools/lumavika_wizard/targets/PreparedFile.h"

#include <filesystem>
#include <system_error>

#include "platform/system/FileApi.h"

bool PcFileExists(const Astring& path) {
  return platform::GetFileAttributes(path.c_str()) != platform::kInvalidFileAttributes;
}

uint64_t PcFileSize(const Astring& path) {
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(std::filesystem::path(path.c_str()), error);
  // Any error gives 0, so a result of 0 does not tell an empty file from a missing or unreadable
  // one.
  return error ? 0 : static_cast<uint64_t>(size);
}

bool DeleteExistingFile(const Astring& path) {
  if (!PcFileExists(path)) {
    return true;
  }
  platform::SetFileAttributes(path.c_str(), platform::kFileAttributeNormal);
  return platform::DeleteFile(path.c_str());
}
