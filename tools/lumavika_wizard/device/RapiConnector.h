// The wizard's connection to the handheld over the Remote API, and the whole
// file copies and folder listing over it.
//
// A connector is a plain record with one flag. Destroying it does nothing to
// the connection, which ends with the process. It is never used on two
// threads at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ostrellib/core/Astring.h"
#include "tools/lumavika_wizard/device/CopyProgress.h"

// Results of RapiConnector::CopyToDevice.
enum CopyToDeviceResult : int {
  kCopyToDeviceCopied = 1,
  kCopyToDeviceNotConnected = 2,
  kCopyToDeviceSourceFailed = 3,  // the PC file cannot be opened or read
  kCopyToDeviceCreateFailed = 4,
  kCopyToDeviceWriteFailed = 6,   // a block was not written whole (device gone, storage full)
  kCopyToDeviceCancelled = 7,
};

// The size of one block of a device copy.
inline constexpr uint32_t kDeviceCopyBlockSize = 65536;

struct RapiConnector {
  bool connected = false;

  // Starts the connection and waits at most 500 ms for it to come up. True
  // (and connected) when it did; false and not connected when it did not.
  // Without a usable library it returns false and leaves the flag alone.
  // On a connected connector the whole initialisation runs again.
  bool Connect();

  // Copies a PC file to the handheld in blocks of 64 KiB, creating the
  // device folders of the path first ('/' in the device path become '\').
  // The file is left read-only unless the PC path contains "lmvvars.bin".
  // The callback gets the device file's folder and context. A partial
  // device file stays after a failure. Returns a CopyToDeviceResult.
  int CopyToDevice(const std::u16string& pcSource, const std::u16string& deviceTarget,
                   CopyProgressCallback callback, void* context) const;

  // Copies a handheld file to the PC in blocks of 64 KiB; the callback gets
  // the device path as passed and a null context. A missing device file
  // leaves an empty PC file. False when the device file cannot be opened or
  // read to its end, the PC file cannot be created or written, or the
  // callback cancels; the partial PC file then stays.
  bool CopyFromDevice(const std::u16string& deviceSource, const std::u16string& pcTarget,
                      CopyProgressCallback callback) const;
};

// The names of the plain files of a handheld folder ('\' or '/' separated),
// in the device's order; sub-folders are skipped. Empty when the folder
// cannot be searched (missing, or no connection).
std::vector<Astring> ListDeviceFolder(const std::u16string& folder);

// The attributes of a handheld path (RapiTypes.h bits), or
// RAPI_INVALID_FILE_ATTRIBUTES when it cannot be found.
uint32_t GetDeviceFileAttributes(const std::u16string& path);
