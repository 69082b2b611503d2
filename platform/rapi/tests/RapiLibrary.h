// The emulated handheld as the wizard sees it: librapi.so loaded at run time
// and its entry points looked up by name, plus a fixture with a device root
// in a temporary folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/rapi/RapiTypes.h"
#include "tests/support/TempFolder.h"

namespace rapitest {

struct RapiApi {
  CeRapiInitExProc CeRapiInitEx;
  CeCreateFileProc CeCreateFile;
  CeRapiUninitProc CeRapiUninit;
  CeCreateDirectoryProc CeCreateDirectory;
  CeSetFileAttributesProc CeSetFileAttributes;
  CeGetLastErrorProc CeGetLastError;
  CeWriteFileProc CeWriteFile;
  CeCloseHandleProc CeCloseHandle;
  CeCreateProcessProc CeCreateProcess;
  CeGetFileSizeProc CeGetFileSize;
  CeReadFileProc CeReadFile;
  CeDeleteFileProc CeDeleteFile;
  CeGetSpecialFolderPathProc CeGetSpecialFolderPath;
  CeSHCreateShortcutProc CeSHCreateShortcut;
  CeFindFirstFileProc CeFindFirstFile;
  CeFindNextFileProc CeFindNextFile;
  CeGetFileAttributesProc CeGetFileAttributes;
};

// Loads the library once; fails the test when it or an entry point is missing.
const RapiApi& Rapi();
void* RapiModule();

std::u16string U(const std::string& ascii);
std::string ReadHostFile(const std::filesystem::path& path);
void WriteHostFile(const std::filesystem::path& path, const std::string& content);

class DeviceTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // Writes the control file (before Connect).
  void Control(const std::string& text);
  // CeRapiInitEx and the wizard's 500 ms wait; true when the event fired
  // with a result that is not negative.
  bool Connect(uint32_t waitMs = 500);

  // Opens, writes and closes a handheld file; true when all went well.
  bool PutFile(const std::u16string& path, const std::string& content);
  // Reads a whole handheld file, or nothing when it cannot be opened.
  std::optional<std::string> GetFile(const std::u16string& path);

  const RapiApi& api = Rapi();
  std::filesystem::path root;  // the handheld's folder

private:
  lmv::testing::TempFolder temp_;
};

} // namespace rapitest
