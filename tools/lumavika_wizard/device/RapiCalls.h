// Calls into the Remote API library through the binding's table. An entry
// point that the library lacks (or no library at all) behaves as a failed
// call: a false result, an invalid handle or size, and device error 1167
// (not connected) from CallCeGetLastError.
#pragma once

#include <cstdint>
#include <string>

#include "platform/rapi/RapiTypes.h"

namespace rapicall {

RapiResult CeRapiInitEx(RapiInit* init);
RapiResult CeRapiUninit();
uint32_t CeGetLastError();
RapiHandle CeCreateFile(const std::u16string& path, uint32_t access, uint32_t shareMode, uint32_t disposition,
                        uint32_t attributes);
bool CeReadFile(RapiHandle file, void* buffer, uint32_t count, uint32_t* bytesRead);
bool CeWriteFile(RapiHandle file, const void* buffer, uint32_t count, uint32_t* bytesWritten);
// The file's size, RAPI_INVALID_FILE_SIZE on failure (files beyond 4 GiB do not exist on the handheld).
uint32_t CeGetFileSize(RapiHandle file);
bool CeCloseHandle(RapiHandle handle);
bool CeCreateDirectory(const std::u16string& path);
bool CeDeleteFile(const std::u16string& path);
// Renames a file; never replaces an existing one. False without the entry point.
bool CeMoveFile(const std::u16string& from, const std::u16string& to);
bool CeSetFileAttributes(const std::u16string& path, uint32_t attributes);
// RAPI_INVALID_FILE_ATTRIBUTES when the path is missing or the entry point is absent.
uint32_t CeGetFileAttributes(const std::u16string& path);
RapiHandle CeFindFirstFile(const std::u16string& pattern, RapiFindData* data);
bool CeFindNextFile(RapiHandle search, RapiFindData* data);
// Starts a program on the handheld with its command line; returns at once.
bool CeCreateProcess(const std::u16string& program, const std::u16string& commandLine);

} // namespace rapicall

// A handheld file or search handle, closed with CeCloseHandle when it goes.
class ScopedRapiHandle {
public:
  explicit ScopedRapiHandle(RapiHandle handle) : handle_(handle) {}
  ~ScopedRapiHandle() { Close(); }
  ScopedRapiHandle(const ScopedRapiHandle&) = delete;
  ScopedRapiHandle& operator=(const ScopedRapiHandle&) = delete;

  bool IsValid() const { return handle_ != RAPI_INVALID_HANDLE && handle_ != nullptr; }
  RapiHandle Get() const { return handle_; }
  // Closes the handle now; false when it was not open or the close failed.
  bool Close() {
    if (!IsValid()) {
      return false;
    }
    const bool closed = rapicall::CeCloseHandle(handle_);
    handle_ = RAPI_INVALID_HANDLE;
    return closed;
  }

private:
  RapiHandle handle_;
};

// Whether a file on the handheld can be opened for reading (the failure's
// code is taken, so that it does not linger as the last error).
bool DeviceFileExists(const std::u16string& devicePath);
