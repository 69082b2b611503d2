/*
 * Finds the product's folder by probing the known layouts below the selected storage root, on the
 * handheld or on the PC's file system as the target flag says. The root and the flag come from the
 * target selection, so both must be set before a path is asked for.
 */
#include "tools/lumavika_wizard/device/ProductFolder.h"

#include "platform/rapi/RapiTypes.h"
#include "platform/system/FileApi.h"
#include "tools/lumavika_wizard/device/PcPaths.h"
#include "tools/lumavika_wizard/device/RapiConnector.h"
#include "tools/lumavika_wizard/device/TargetSelection.h"

namespace {

Astring& ProductFolderValue() {
  static Astring folder;
  return folder;
}

bool IsFolderOnTarget(Astring path, bool onDevice) {
  if (onDevice) {
    // The invalid marker is ruled out before the directory bit is tested, because a marker with
    // that bit set would pass for a folder.
    const uint32_t attributes = GetDeviceFileAttributes(path.WStr());
    return attributes != RAPI_INVALID_FILE_ATTRIBUTES && (attributes & RAPI_FILE_ATTRIBUTE_DIRECTORY) != 0;
  }
  const uint32_t attributes = platform::GetFileAttributes(path.c_str());
  return attributes != platform::kInvalidFileAttributes && (attributes & platform::kFileAttributeDirectory) != 0;
}

} // namespace

std::vector<Astring> ProductFolderLayouts(bool onDevice) {
  if (onDevice) {
    return {Astring(kProductName) + "/", Astring("Program Files\\") + kMakerFolderName + "\\" + kProductName + "\\",
            "Tresvana\\Tresvana\\"};
  }
  return {Astring(kProductName) + "/", Astring("Program Files/") + kMakerFolderName + "/" + kProductName + "/",
          "Tresvana/Tresvana/"};
}

const Astring& GetProductFolder() {
  // The flag is read once, so the layouts and the probe use the same kind of target even if the
  // choice changes meanwhile.
  const bool onDevice = TargetIsDevice.load();
  const Astring root = EnsureTrailingSlash(SelectedStorageRoot(), true);
  const std::vector<Astring> layouts = ProductFolderLayouts(onDevice);
  // The caller gets a reference to this shared value, and a later call can change the text behind
  // it; copy it to keep it.
  Astring& folder = ProductFolderValue();
  folder = layouts.front();
  for (const Astring& layout : layouts) {
    if (IsFolderOnTarget(root + layout, onDevice)) {
      folder = layout;
      break;
    }
  }
  return folder;
}

Astring GetTargetProductPath() {
  const Astring root = EnsureTrailingSlash(SelectedStorageRoot(), true);
  return root + GetProductFolder();
}
