/*
 * Carries out file operations on the handheld through the Remote API, over a connector shared with
 * other objects. Each operation first checks the connection, then turns the path into device form
 * and makes the remote call. A failure leaves its code in lastError_: a fixed one when there is no
 * connection, otherwise the one the Remote API reports.
 */
#include "tools/lumavika_wizard/targets/HandheldFiles.h"

#include <utility>

#include "platform/rapi/RapiTypes.h"
#include "platform/system/ErrorCodes.h"
#include "tools/lumavika_wizard/device/RapiCalls.h"

namespace {

// Takes its own copy of the path and turns every slash into a backslash, so "\Card/maps/a.bin"
// becomes "\Card\maps\a.bin".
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

HandheldFiles::HandheldFiles(std::shared_ptr<RapiConnector> connector) : connector_(std::move(connector)) {}

// Sets the error itself, because no remote call has been made that could have left one.
bool HandheldFiles::Connected() {
  if (connector_ && connector_->connected) {
    return true;
  }
  lastError_ = platform::kErrorDeviceNotConnected;
  return false;
}

// Call it right after the failed remote call. It reads the Remote API's last error, not the PC's.
bool HandheldFiles::Failed() {
  lastError_ = rapicall::CeGetLastError();
  return false;
}

TargetFiles::Info HandheldFiles::Inspect(const Astring& path) {
  Info info;
  if (!Connected()) {
    return info;
  }
  const std::u16string device = DevicePath(path);
  if (GetDeviceFileAttributes(device) == RAPI_INVALID_FILE_ATTRIBUTES) {
    Failed();
    // Only a not-found answer means missing; a connection lost midway gives unknown, so callers
    // don't take the file for deleted.
    info.presence = IsMissingError(lastError_) ? Presence::kMissing : Presence::kUnknown;
    return info;
  }
  info.presence = Presence::kPresent;
  RapiFindData entry{};
  ScopedRapiHandle search(rapicall::CeFindFirstFile(device, &entry));
  if (search.IsValid()) {
    // The size comes in two 32-bit halves; widening before the shift keeps the high one. High 1
    // and low 5 give 4294967301.
    info.size = (static_cast<uint64_t>(entry.fileSizeHigh) << 32) | entry.fileSizeLow;
  }
  return info;
}

bool HandheldFiles::CopyIn(const Astring& pcSource, const Astring& path, CopyProgressCallback progress,
                           void* context) {
  if (!Connected()) {
    return false;
  }
  Astring source = pcSource;
  if (connector_->CopyToDevice(source.WStr(), DevicePath(path), progress, context) != kCopyToDeviceCopied) {
    return Failed();
  }
  return true;
}

bool HandheldFiles::CopyOut(const Astring& path, const Astring& pcTarget) {
  if (!Connected()) {
    return false;
  }
  Astring target = pcTarget;
  return connector_->CopyFromDevice(DevicePath(path), target.WStr(), nullptr) || Failed();
}

bool HandheldFiles::Rename(const Astring& from, const Astring& to) {
  if (!Connected()) {
    return false;
  }
  return rapicall::CeMoveFile(DevicePath(from), DevicePath(to)) || Failed();
}

bool HandheldFiles::Delete(const Astring& path) {
  if (!Connected()) {
    return false;
  }
  const std::u16string device = DevicePath(path);
  if (GetDeviceFileAttributes(device) == RAPI_INVALID_FILE_ATTRIBUTES) {
    Failed();
    // A file already missing counts as deleted, so a repeated delete succeeds.
    return IsMissingError(lastError_);
  }
  // Files copied to the handheld are read-only.
  rapicall::CeSetFileAttributes(device, RAPI_FILE_ATTRIBUTE_NORMAL);
  return rapicall::CeDeleteFile(device) || Failed();
}
