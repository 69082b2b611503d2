/*
 * Binds the tests to the emulated handheld: the library is loaded and its functions are looked up
 * once per process, and each fixture gets its own device root. SetUp publishes that root in
 * LMV_DEVICE_ROOT, so it has to run before Connect, and PutFile and GetFile come after Connect. A
 * failed load leaves null pointers in the table, which SetUp and TearDown check before they call
 * anything.
 */
#include "platform/rapi/tests/RapiLibrary.h"

#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <optional>

namespace rapitest {
namespace {

// The slot's declared type decides the cast, and nothing checks it against the real function, so
// the types in RapiApi must match the library. A missing name is recorded as a failure without
// stopping, so one run reports all missing names.
template <typename Proc>
void Resolve(void* module, const char* name, Proc& slot) {
  slot = reinterpret_cast<Proc>(dlsym(module, name));
  if (slot == nullptr) {
    ADD_FAILURE() << "librapi.so lacks " << name;
  }
}

} // namespace

void* RapiModule() {
  // A static local runs the load once and keeps a null result too, so a failed load is reported
  // once and not retried. The library is not closed again, which keeps the pointers held by Rapi()
  // valid.
  static void* module = [] {
    void* m = dlopen(RAPI_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    if (m == nullptr) {
      ADD_FAILURE() << "cannot load " << RAPI_LIBRARY_PATH << ": " << dlerror();
    }
    return m;
  }();
  return module;
}

const RapiApi& Rapi() {
  static const RapiApi api = [] {
    // Zeroed first, so that after a failed load each entry is null instead of garbage.
    RapiApi a{};
    void* m = RapiModule();
    if (m == nullptr) {
      return a;
    }
    Resolve(m, "CeRapiInitEx", a.CeRapiInitEx);
    Resolve(m, "CeCreateFile", a.CeCreateFile);
    Resolve(m, "CeRapiUninit", a.CeRapiUninit);
    Resolve(m, "CeCreateDirectory", a.CeCreateDirectory);
    Resolve(m, "CeSetFileAttributes", a.CeSetFileAttributes);
    Resolve(m, "CeGetLastError", a.CeGetLastError);
    Resolve(m, "CeWriteFile", a.CeWriteFile);
    Resolve(m, "CeCloseHandle", a.CeCloseHandle);
    Resolve(m, "CeCreateProcess", a.CeCreateProcess);
    Resolve(m, "CeGetFileSize", a.CeGetFileSize);
    Resolve(m, "CeReadFile", a.CeReadFile);
    Resolve(m, "CeDeleteFile", a.CeDeleteFile);
    Resolve(m, "CeGetSpecialFolderPath", a.CeGetSpecialFolderPath);
    Resolve(m, "CeSHCreateShortcut", a.CeSHCreateShortcut);
    Resolve(m, "CeFindFirstFile", a.CeFindFirstFile);
    Resolve(m, "CeFindNextFile", a.CeFindNextFile);
    Resolve(m, "CeGetFileAttributes", a.CeGetFileAttributes);
    return a;
  }();
  return api;
}

// Widens byte by byte, which is right for ASCII alone; a UTF-8 sequence would become several wrong
// characters.
std::u16string U(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::string ReadHostFile(const std::filesystem::path& path) { return lmv::testing::ReadWholeFile(path.string()); }

void WriteHostFile(const std::filesystem::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

void DeviceTest::SetUp() {
  // A fatal assertion here ends SetUp before a test can call through a null pointer.
  ASSERT_NE(api.CeRapiInitEx, nullptr);
  root = temp_.Path();
  setenv("LMV_DEVICE_ROOT", root.c_str(), 1);
}

void DeviceTest::TearDown() {
  // GoogleTest runs TearDown even when SetUp failed fatally, so the pointer may be null here.
  if (api.CeRapiUninit != nullptr) {
    api.CeRapiUninit();
  }
  // The handheld's folder goes with the fixture, read-only entries and all.
}

void DeviceTest::Control(const std::string& text) { WriteHostFile(root / ".emulator.ini", text); }

bool DeviceTest::Connect(uint32_t waitMs) {
  RapiInit init{12, nullptr, 1};
  // A negative return is an immediate failure. Otherwise the outcome arrives with the event, so
  // init.result is read after the wait has succeeded.
  if (api.CeRapiInitEx(&init) < 0) {
    return false;
  }
  if (RapiWaitForEvent(init.event, waitMs) != RAPI_WAIT_OBJECT_0) {
    return false;
  }
  return init.result >= 0;
}

bool DeviceTest::PutFile(const std::u16string& path, const std::string& content) {
  RapiHandle h = api.CeCreateFile(path.c_str(), RAPI_GENERIC_WRITE, 0, nullptr, RAPI_CREATE_ALWAYS,
                                  RAPI_FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == RAPI_INVALID_HANDLE) {
    return false;
  }
  uint32_t written = 0;
  // A write that succeeds but stores fewer bytes than asked also counts as a failure.
  const bool ok = api.CeWriteFile(h, content.data(), static_cast<uint32_t>(content.size()), &written, nullptr) &&
                  written == content.size();
  // The close stands left of && so that the handle is released even when the write failed.
  return api.CeCloseHandle(h) && ok;
}

std::optional<std::string> DeviceTest::GetFile(const std::u16string& path) {
  RapiHandle h = api.CeCreateFile(path.c_str(), RAPI_GENERIC_READ, RAPI_FILE_SHARE_READ, nullptr,
                                  RAPI_OPEN_EXISTING, RAPI_FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == RAPI_INVALID_HANDLE) {
    return std::nullopt;
  }
  std::string content;
  char buf[256];
  uint32_t got = 0;
  // The end of the file is a successful read of 0 bytes: 600 bytes arrive as 256, 256, 88 and then
  // 0.
  while (api.CeReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) {
    content.append(buf, got);
  }
  api.CeCloseHandle(h);
  return content;
}

} // namespace rapitest
