// A Remote API library that exports the fourteen required entry points and
// none of the optional ones (built once more without CeSHCreateShortcut).
// Every call fails: no handheld is ever attached.
#include "platform/rapi/RapiTypes.h"

#define STUB_API extern "C" __attribute__((visibility("default")))

STUB_API RapiResult CeRapiInitEx(RapiInit*) { return RAPI_E_FAIL; }
STUB_API RapiHandle CeCreateFile(const RapiChar*, uint32_t, uint32_t, void*, uint32_t, uint32_t, RapiHandle) {
  return RAPI_INVALID_HANDLE;
}
STUB_API RapiResult CeRapiUninit(void) { return RAPI_S_OK; }
STUB_API RapiBool CeCreateDirectory(const RapiChar*, void*) { return 0; }
STUB_API RapiBool CeSetFileAttributes(const RapiChar*, uint32_t) { return 0; }
STUB_API uint32_t CeGetLastError(void) { return 1167; }
STUB_API RapiBool CeWriteFile(RapiHandle, const void*, uint32_t, uint32_t*, void*) { return 0; }
STUB_API RapiBool CeCloseHandle(RapiHandle) { return 0; }
STUB_API RapiBool CeCreateProcess(const RapiChar*, const RapiChar*, void*, void*, RapiBool, uint32_t, void*,
                                  RapiChar*, void*, RapiProcessInformation*) {
  return 0;
}
STUB_API uint32_t CeGetFileSize(RapiHandle, uint32_t*) { return RAPI_INVALID_FILE_SIZE; }
STUB_API RapiBool CeReadFile(RapiHandle, void*, uint32_t, uint32_t*, void*) { return 0; }
STUB_API RapiBool CeDeleteFile(const RapiChar*) { return 0; }
STUB_API uint32_t CeGetSpecialFolderPath(int32_t, uint32_t, RapiChar*) { return 0; }
#ifndef RAPI_STUB_WITHOUT_SHORTCUT
STUB_API RapiBool CeSHCreateShortcut(RapiChar*, RapiChar*) { return 0; }
#endif
