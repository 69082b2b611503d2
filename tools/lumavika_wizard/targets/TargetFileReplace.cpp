#include "tools/lumavika_wizard/targets/TargetFileReplace.h"

#include "platform/rapi/RapiTypes.h"
#include "platform/system/ErrorCodes.h"
#include "platform/system/FileApi.h"
#include "tools/lumavika_wizard/device/LocalFiles.h"
#include "tools/lumavika_wizard/device/RapiCalls.h"
#include "tools/lumavika_wizard/targets/PreparedFile.h"
#include "tools/lumavika_wizard/targets/WizardPackageTransactionFactory.h"

namespace {

std::u16string DevicePath(Astring path) {
  std::u16string text = path.WStr();
  for (char16_t& c : text) {
    if (c == u'/') {
      c = u'\\';
    }
  }
  return text;
}

bool IsMissingError(uint32_t error) {
  return error == platform::kErrorFileNotFound || error == platform::kErrorPathNotFound;
}

} // namespace

bool RemoveDeviceFile(const std::u16string& path) {
  if (GetDeviceFileAttributes(path) == RAPI_INVALID_FILE_ATTRIBUTES) {
    return IsMissingError(rapicall::CeGetLastError());
  }
  rapicall::CeSetFileAttributes(path, RAPI_FILE_ATTRIBUTE_NORMAL);
  return rapicall::CeDeleteFile(path);
}

bool ReplaceDeviceFile(const RapiConnector& connector, const Astring& pcSource, const Astring& deviceTarget) {
  const std::u16string target = DevicePath(deviceTarget);
  const std::u16string writing = target + Astring(kWritingSuffix).WStr();
  const std::u16string complete = target + Astring(kCompleteSuffix).WStr();
  Astring source = pcSource;
  if (connector.CopyToDevice(source.WStr(), writing, nullptr, nullptr) != kCopyToDeviceCopied) {
    RemoveDeviceFile(writing);
    return false;
  }
  if (!RemoveDeviceFile(complete) || !rapicall::CeMoveFile(writing, complete)) {
    return false;
  }
  if (!RemoveDeviceFile(target)) {
    return false;
  }
  return rapicall::CeMoveFile(complete, target);
}

DeviceFileLookup ReadableDeviceFile(const Astring& deviceTarget, std::u16string& source) {
  const std::u16string target = DevicePath(deviceTarget);
  if (GetDeviceFileAttributes(target) != RAPI_INVALID_FILE_ATTRIBUTES) {
    source = target;
    return DeviceFileLookup::kFound;
  }
  if (!IsMissingError(rapicall::CeGetLastError())) {
    return DeviceFileLookup::kFailed;
  }
  const std::u16string complete = target + Astring(kCompleteSuffix).WStr();
  if (GetDeviceFileAttributes(complete) != RAPI_INVALID_FILE_ATTRIBUTES) {
    source = complete;
    return DeviceFileLookup::kFound;
  }
  source = target;
  return IsMissingError(rapicall::CeGetLastError()) ? DeviceFileLookup::kNotFound : DeviceFileLookup::kFailed;
}

bool ReplaceCardFile(const Astring& source, const Astring& target) {
  Astring writing = target;
  writing.Append(kWritingSuffix);
  Astring from = source;
  if (!CopyLocalFile(from.WStr(), writing.WStr(), nullptr, nullptr)) {
    DeleteExistingFile(writing);
    return false;
  }
  platform::SetFileAttributes(target.c_str(), platform::kFileAttributeNormal);
  if (!platform::ReplaceFile(writing.c_str(), target.c_str())) {
    DeleteExistingFile(writing);
    return false;
  }
  return true;
}
