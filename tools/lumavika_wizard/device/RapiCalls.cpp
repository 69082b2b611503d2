/*
 * Wraps each Remote API entry point in a typed function that looks it up in the binding's table
 * and calls it, or returns a failure value when the slot is null. The lookup is repeated on every
 * call, so a reloaded or emptied table takes effect at once. None of the wrappers loads the
 * library; that has to happen earlier, through the binding.
 */
#include "tools/lumavika_wizard/device/RapiCalls.h"

#include "platform/system/ErrorCodes.h"
#include "tools/lumavika_wizard/device/RapiBinding.h"

namespace rapicall {
namespace {

// Casts the table's generic pointer back to the function's real type. The compiler cannot check
// that Proc belongs to the entry, so each wrapper must name a matching pair; a null slot stays
// null.
template <typename Proc>
Proc Entry(RapiEntry entry) {
  return reinterpret_cast<Proc>(GetRapiEntry(entry));
}

} // namespace

RapiResult CeRapiInitEx(RapiInit* init) {
  auto proc = Entry<CeRapiInitExProc>(kRapiCeRapiInitEx);
  return proc != nullptr ? proc(init) : RAPI_E_FAIL;
}

RapiResult CeRapiUninit() {
  auto proc = Entry<CeRapiUninitProc>(kRapiCeRapiUninit);
  return proc != nullptr ? proc() : RAPI_E_FAIL;
}

// Without the entry point the answer is a fixed code, so it tells nothing about which call failed.
uint32_t CeGetLastError() {
  auto proc = Entry<CeGetLastErrorProc>(kRapiCeGetLastError);
  return proc != nullptr ? proc() : platform::kErrorDeviceNotConnected;
}

RapiHandle CeCreateFile(const std::u16string& path, uint32_t access, uint32_t shareMode, uint32_t disposition,
                        uint32_t attributes) {
  auto proc = Entry<CeCreateFileProc>(kRapiCeCreateFile);
  return proc != nullptr ? proc(path.c_str(), access, shareMode, nullptr, disposition, attributes, nullptr)
                         : RAPI_INVALID_HANDLE;
}

// The count is zeroed before the lookup, so it is defined even when no call is made; bytesRead
// must therefore not be null.
bool CeReadFile(RapiHandle file, void* buffer, uint32_t count, uint32_t* bytesRead) {
  *bytesRead = 0;
  auto proc = Entry<CeReadFileProc>(kRapiCeReadFile);
  return proc != nullptr && proc(file, buffer, count, bytesRead, nullptr) != 0;
}

// The result and the count are separate answers: a caller that needs the whole block written must
// also compare bytesWritten with count.
bool CeWriteFile(RapiHandle file, const void* buffer, uint32_t count, uint32_t* bytesWritten) {
  *bytesWritten = 0;
  auto proc = Entry<CeWriteFileProc>(kRapiCeWriteFile);
  return proc != nullptr && proc(file, buffer, count, bytesWritten, nullptr) != 0;
}

uint32_t CeGetFileSize(RapiHandle file) {
  auto proc = Entry<CeGetFileSizeProc>(kRapiCeGetFileSize);
  if (proc == nullptr) {
    return RAPI_INVALID_FILE_SIZE;
  }
  // The call delivers the upper 32 bits here; they are dropped and the lower 32 are returned.
  uint32_t high = 0;
  return proc(file, &high);
}

bool CeCloseHandle(RapiHandle handle) {
  auto proc = Entry<CeCloseHandleProc>(kRapiCeCloseHandle);
  return proc != nullptr && proc(handle) != 0;
}

bool CeCreateDirectory(const std::u16string& path) {
  auto proc = Entry<CeCreateDirectoryProc>(kRapiCeCreateDirectory);
  return proc != nullptr && proc(path.c_str(), nullptr) != 0;
}

bool CeDeleteFile(const std::u16string& path) {
  auto proc = Entry<CeDeleteFileProc>(kRapiCeDeleteFile);
  return proc != nullptr && proc(path.c_str()) != 0;
}

bool CeSetFileAttributes(const std::u16string& path, uint32_t attributes) {
  auto proc = Entry<CeSetFileAttributesProc>(kRapiCeSetFileAttributes);
  return proc != nullptr && proc(path.c_str(), attributes) != 0;
}

uint32_t CeGetFileAttributes(const std::u16string& path) {
  auto proc = Entry<CeGetFileAttributesProc>(kRapiCeGetFileAttributes);
  return proc != nullptr ? proc(path.c_str()) : RAPI_INVALID_FILE_ATTRIBUTES;
}

bool CeMoveFile(const std::u16string& from, const std::u16string& to) {
  auto proc = Entry<CeMoveFileProc>(kRapiCeMoveFile);
  return proc != nullptr && proc(from.c_str(), to.c_str()) != 0;
}

RapiHandle CeFindFirstFile(const std::u16string& pattern, RapiFindData* data) {
  auto proc = Entry<CeFindFirstFileProc>(kRapiCeFindFirstFile);
  return proc != nullptr ? proc(pattern.c_str(), data) : RAPI_INVALID_HANDLE;
}

// False stands for the end of the listing, for a failed call and for an absent entry point alike.
bool CeFindNextFile(RapiHandle search, RapiFindData* data) {
  auto proc = Entry<CeFindNextFileProc>(kRapiCeFindNextFile);
  return proc != nullptr && proc(search, data) != 0;
}

bool CeCreateProcess(const std::u16string& program, const std::u16string& commandLine) {
  auto proc = Entry<CeCreateProcessProc>(kRapiCeCreateProcess);
  if (proc == nullptr) {
    return false;
  }
  RapiProcessInformation info{};
  return proc(program.c_str(), commandLine.c_str(), nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, &info) != 0;
}

} // namespace rapicall

bool DeviceFileExists(const std::u16string& devicePath) {
  // Opening existing files only keeps the check from creating one. The handle closes itself on
  // return.
  ScopedRapiHandle file(rapicall::CeCreateFile(devicePath, RAPI_GENERIC_READ, RAPI_FILE_SHARE_READ,
                                               RAPI_OPEN_EXISTING, RAPI_FILE_ATTRIBUTE_NORMAL));
  // Any failure to open counts as absent. Without a library, CeCreateFile gives the invalid
  // handle, and the result is false.
  if (!file.IsValid()) {
    rapicall::CeGetLastError();
    return false;
  }
  return true;
}
