#include "tools/lumavika_wizard/targets/PreparedFile.h"

#include "platform/system/FileApi.h"

bool PcFileExists(const Astring& path) {
  return platform::GetFileAttributes(path.c_str()) != platform::kInvalidFileAttributes;
}

bool DeleteExistingFile(const Astring& path) {
  if (!PcFileExists(path)) {
    return true;
  }
  platform::SetFileAttributes(path.c_str(), platform::kFileAttributeNormal);
  return platform::DeleteFile(path.c_str());
}
