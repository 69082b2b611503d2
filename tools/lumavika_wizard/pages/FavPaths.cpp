/*
 * Puts together the favourites folders of the target and the PC and checks file names before they
 * are joined to a path.
 */
#include "tools/lumavika_wizard/pages/FavPaths.h"

#include <cstring>

#include "ostrellib/favorites/Favorites.h"
#include "tools/lumavika_wizard/agentclient/SelectedStorage.h"
#include "tools/lumavika_wizard/device/PcPaths.h"
#include "tools/lumavika_wizard/device/ProductFolder.h"
#include "tools/lumavika_wizard/device/TargetSelection.h"

Astring TargetFavoritesFolder() {
  if (TargetIsDevice.load()) {
    return EnsureTrailingSlash(SelectedMountPoint.name, true) + EnsureTrailingSlash(GetProductFolder(), false) +
           "favorites\\";
  }
  return EnsureTrailingSlash(SelectedLogicalDrive.root, false) + EnsureTrailingSlash(GetProductFolder(), false) +
         "favorites/";
}

Astring LocalFavoritesFolder() {
  return ostrellib::favorites::Favorites::FolderPath();
}

bool IsPlainTargetFileName(const Astring& name) {
  // The dot names are compared as a whole, so ".lmf" passes while "..", "a/b" and "a\b" do not.
  const char* text = name.c_str();
  return *text != '\0' && std::strpbrk(text, "/\\") == nullptr && std::strcmp(text, ".") != 0 &&
         std::strcmp(text, "..") != 0;
}
