/*
 * Turns path mapping and stat results into the error codes and attributes a handheld caller
 * expects. Fail, FailHandle and MapArgument store the device error themselves, while MissingError
 * only returns a code that its caller still has to set.
 */
#include "platform/rapi/CallHelpers.h"

#include "platform/rapi/DeviceError.h"
#include "platform/rapi/Utf16.h"
#include "platform/system/ErrorCodes.h"

namespace platform::rapi {

RapiBool Fail(uint32_t code) {
  SetDeviceError(code);
  return 0;
}

RapiHandle FailHandle(uint32_t code) {
  SetDeviceError(code);
  return RAPI_INVALID_HANDLE;
}

bool MapArgument(const Device& device, const RapiChar* path, bool wildcardsInLast, MappedPath& out) {
  if (path == nullptr) {
    SetDeviceError(kErrorInvalidParameter);
    return false;
  }
  const uint32_t err = MapDevicePath(device.root, std::u16string_view(path, Utf16Length(path)), wildcardsInLast, out);
  if (err != kErrorSuccess) {
    SetDeviceError(err);
    return false;
  }
  return true;
}

uint32_t MissingError(const MappedPath& path) {
  if (!path.ParentExists()) {
    return kErrorPathNotFound;
  }
  // The parent may exist and yet be a file, which also counts as path not found.
  struct stat st {};
  if (stat(path.host.parent_path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return kErrorPathNotFound;
  }
  return kErrorFileNotFound;
}

bool IsReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

uint32_t AttributesOf(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) {
    return RAPI_FILE_ATTRIBUTE_DIRECTORY | (IsReadOnly(st) ? RAPI_FILE_ATTRIBUTE_READONLY : 0);
  }
  // NORMAL is given only when no other attribute applies.
  return IsReadOnly(st) ? RAPI_FILE_ATTRIBUTE_READONLY : RAPI_FILE_ATTRIBUTE_NORMAL;
}

bool NamedIn(const std::vector<std::string>& faultPaths, const MappedPath& path) {
  for (const std::string& fault : faultPaths) {
    std::vector<std::string> components;
    // A fault path that cannot be split is skipped. Comparing components makes "\Temp\a.txt" and
    // "temp/A.TXT" name the same file.
    if (SplitDevicePath(fault, false, components) == kErrorSuccess && SamePath(components, path.components)) {
      return true;
    }
  }
  return false;
}

} // namespace platform::rapi
