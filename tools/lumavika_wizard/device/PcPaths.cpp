/*
 * Resolves and creates the folders the wizard uses on the PC. The working folder is computed on
 * the first request from the user's setting or, failing that, from the program's folder; its chain
 * is then created and the result kept for later calls. The path helpers also serve code that
 * builds storage paths.
 */
#include "tools/lumavika_wizard/device/PcPaths.h"

#include <optional>
#include <string>

#include "ostrellib/files/FileSystem.h"
#include "platform/system/FileApi.h"
#include "platform/system/UserFolders.h"

namespace {

// The settings value was read into a buffer of this many bytes (UTF-16 with
// its terminator); a longer value is not used.
constexpr int kTempDirBufferBytes = 260;

// An empty optional means not computed yet, which differs from a computed folder whose path is
// empty.
std::optional<Astring>& TempDataFolder() {
  static std::optional<Astring> folder;
  return folder;
}

bool PathExists(const char* path) { return platform::GetFileAttributes(path) != platform::kInvalidFileAttributes; }

Astring TempDirFromSettings() {
  std::string value;
  if (!platform::ReadUserSetting("TempDir", &value) || value.empty()) {
    return Astring();
  }
  Astring path(value.c_str());
  const char16_t* wide = path.WStr();
  int units = 0;
  while (wide[units] != u'\0') {
    ++units;
  }
  // The limit counts UTF-16 units plus the terminator: 129 units need 260 bytes and pass, 130 need
  // 262 and are refused. A character outside the basic plane counts as two units.
  if ((units + 1) * 2 > kTempDirBufferBytes || !PathExists(path.c_str())) {
    return Astring();
  }
  return EnsureTrailingSlash(path, false);
}

} // namespace

Astring EnsureTrailingSlash(Astring path, bool slashForEmpty) {
  if (path.IsEmpty()) {
    return slashForEmpty ? Astring("/") : path;
  }
  const int last = path.GetAt(path.Length() - 1);
  // Both separators count as an ending, so a handheld path closed with '\' does not get a second
  // one.
  if (last != '/' && last != '\\') {
    path.Append("/");
  }
  return path;
}

const Astring& GetWizardRegistryKey() {
  static const Astring key = Astring("Software\\") + kMakerFolderName + "\\" + kProductName + "Wizard";
  return key;
}

Astring GetAppFolder() {
  if (ProgramDirectory().IsEmpty()) {
    GetProgramDirectory();
  }
  return ProgramDirectory();
}

const char* GetTempDataFolder() {
  std::optional<Astring>& folder = TempDataFolder();
  if (!folder) {
    Astring path = TempDirFromSettings();
    if (path.IsEmpty()) {
      path = GetAppFolder() + "/" + "inst_data/";
    }
    CreateFolderChain(path.c_str());
    folder = path;
  }
  // The pointer leads into the stored string, so it holds until ResetTempDataFolderForTesting
  // drops that string.
  return folder->c_str();
}

bool CreateFolderChain(const char* path) {
  if (path == nullptr) {
    return false;
  }
  const uint32_t attributes = platform::GetFileAttributes(path);
  if (attributes != platform::kInvalidFileAttributes) {
    // A file in the way ends the whole recursion with false, as no folder can be made below it.
    return (attributes & platform::kFileAttributeDirectory) != 0;
  }
  Astring parent(path);
  if (parent.RemoveLastPathComponent() && !parent.IsEmpty()) {
    // For "a/b/c" with only "a" present, the calls go down to "a", then "a/b" and "a/b/c" are made
    // on the way back.
    if (!CreateFolderChain(parent.c_str())) {
      return false;
    }
    return MakeDirectory(path) && IsDirectory(Astring(path));
  }
  return IsDirectory(Astring(path));
}

void ResetTempDataFolderForTesting() { TempDataFolder().reset(); }
