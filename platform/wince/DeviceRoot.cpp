#include "platform/wince/DeviceRoot.h"

#include <cstdlib>

#include "platform/rapi/DevicePath.h"
#include "platform/system/Folders.h"
#include "platform/wince/TextConversion.h"

namespace platform::wince {

std::string GetDeviceRoot() {
  const char* fromEnvironment = std::getenv("LMV_DEVICE_ROOT");
  std::string root = fromEnvironment && *fromEnvironment ? fromEnvironment : platform::GetProgramFolder();
  while (root.size() > 1 && root.back() == '/') {
    root.pop_back();
  }
  return root;
}

std::optional<std::string> MapHandheldPath(const std::string& root, std::u16string_view path) {
  if (root.empty()) {
    return std::nullopt;
  }
  // The handheld programs take no ".." at all: a command argument naming one
  // is refused rather than resolved.
  const std::string text = Utf16ToUtf8(path);
  size_t start = 0;
  while (start <= text.size()) {
    size_t separator = text.find_first_of("\\/", start);
    if (separator == std::string::npos) {
      separator = text.size();
    }
    if (text.compare(start, separator - start, "..") == 0) {
      return std::nullopt;
    }
    start = separator + 1;
  }
  // One mapping for the whole emulated handheld: the same case-insensitive
  // look-up and the same refusal of anything outside the root as the Remote API.
  platform::rapi::MappedPath mapped;
  if (platform::rapi::MapDevicePath(root, path, false, mapped) != 0) {
    return std::nullopt;
  }
  return mapped.host.string();
}

std::optional<std::string> MapHandheldPath(std::u16string_view path) {
  return MapHandheldPath(GetDeviceRoot(), path);
}

} // namespace platform::wince
