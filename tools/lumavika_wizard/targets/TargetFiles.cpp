/*
 * Builds a package file's path on the target by plain joining, without adding a separator after
 * targetFolder.
 */
#include "tools/lumavika_wizard/targets/TargetFiles.h"

Astring InstalledTargetPath(const Astring& targetFolder, const std::string& targetDir, const std::string& filePath) {
  Astring path = targetFolder;
  path.Append(targetDir.c_str());
  if (!targetDir.empty()) {
    path.Append("/");
  }
  path.Append(filePath.c_str());
  return path;
}
