/* The Remote API of the emulated handheld: the records its entry points take,
 * the constants the callers pass and test, and the entry points themselves.
 *
 * The library librapi.so exports exactly the functions declared at the end of
 * this header, under these names, with C linkage. The wizard does not link
 * against it: it loads the library at run time and looks every entry point up
 * by name, so each has a pointer type (<Name>Proc) to cast the look-up to.
 *
 * Strings are UTF-16 (char16_t), zero-terminated. Paths on the handheld may
 * use '\' or '/' as separators; they are looked up ignoring case.
 *
 * Handles are opaque. A failed open or search gives RAPI_INVALID_HANDLE, the
 * value (handle)-1. Every handle, file or search, is closed with
 * CeCloseHandle. Failures set the device's last error (CeGetLastError), a
 * Windows error code; the PC's own last error is never touched.
 */
#ifndef LMV_PLATFORM_RAPI_RAPITYPES_H
#define LMV_PLATFORM_RAPI_RAPITYPES_H

#ifdef __cplusplus
#include <cstddef>
#include <cstdint>
#else
#include <stddef.h>
#include <stdint.h>
#include <uchar.h>
#endif

#if defined(LMV_RAPI_BUILDING)
#define RAPI_API __attribute__((visibility("default")))
#else
#define RAPI_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef void* RapiHandle;
typedef int32_t RapiBool;     /* 0 false, anything else true */
typedef int32_t RapiResult;   /* negative: failure */
typedef char16_t RapiChar;

#define RAPI_INVALID_HANDLE ((RapiHandle)(intptr_t)-1)
#define RAPI_MAX_PATH 260

#define RAPI_S_OK ((RapiResult)0)
#define RAPI_E_FAIL ((RapiResult)0x80004005u)
#define RAPI_E_INVALIDARG ((RapiResult)0x80070057u)

/* Access (CeCreateFile) */
#define RAPI_GENERIC_READ 0x80000000u
#define RAPI_GENERIC_WRITE 0x40000000u
#define RAPI_GENERIC_ALL 0x10000000u

/* Sharing (CeCreateFile): what other opens of the same file may do. */
#define RAPI_FILE_SHARE_READ 0x00000001u
#define RAPI_FILE_SHARE_WRITE 0x00000002u

/* Creation dispositions (CeCreateFile) */
#define RAPI_CREATE_NEW 1u
#define RAPI_CREATE_ALWAYS 2u
#define RAPI_OPEN_EXISTING 3u
#define RAPI_OPEN_ALWAYS 4u
#define RAPI_TRUNCATE_EXISTING 5u

/* File attributes. Only the read-only bit is stored (as the file's owner
 * write bit); a plain file reads back as NORMAL, a folder as DIRECTORY. */
#define RAPI_FILE_ATTRIBUTE_READONLY 0x00000001u
#define RAPI_FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define RAPI_FILE_ATTRIBUTE_NORMAL 0x00000080u
#define RAPI_INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
#define RAPI_INVALID_FILE_SIZE 0xFFFFFFFFu

/* Results of waiting on the initialisation event */
#define RAPI_WAIT_OBJECT_0 0u
#define RAPI_WAIT_TIMEOUT 258u
#define RAPI_WAIT_FAILED 0xFFFFFFFFu
#define RAPI_INFINITE 0xFFFFFFFFu

/* Folder ids of CeGetSpecialFolderPath */
#define RAPI_CSIDL_PROGRAMS 0x02
#define RAPI_CSIDL_PERSONAL 0x05
#define RAPI_CSIDL_FAVORITES 0x06
#define RAPI_CSIDL_STARTUP 0x07
#define RAPI_CSIDL_RECENT 0x08
#define RAPI_CSIDL_STARTMENU 0x0b
#define RAPI_CSIDL_DESKTOPDIRECTORY 0x10
#define RAPI_CSIDL_FONTS 0x14
#define RAPI_CSIDL_PROGRAM_FILES 0x26

/* The initialisation event. CeRapiInitEx stores a pointer to one of these in
 * the record's event field. It is owned by the library and stays valid while
 * the library is loaded (the library is never unmapped once loaded). Waiting
 * on it is a plain call through its Wait pointer, so the caller needs no
 * system header: RapiWaitForEvent below does exactly that. Wait returns
 * RAPI_WAIT_OBJECT_0 once the connection is up (at once on later waits),
 * RAPI_WAIT_TIMEOUT when timeoutMs passed first (a handheld that is not
 * attached never signals), RAPI_WAIT_FAILED when the connection was ended. */
typedef struct RapiEvent RapiEvent;
struct RapiEvent {
  uint32_t (*Wait)(const RapiEvent* event, uint32_t timeoutMs);
};

static inline uint32_t RapiWaitForEvent(RapiHandle event, uint32_t timeoutMs) {
  if (event == NULL || event == RAPI_INVALID_HANDLE) {
    return RAPI_WAIT_FAILED;
  }
  const RapiEvent* e = (const RapiEvent*)event;
  return e->Wait(e, timeoutMs);
}

/* The initialisation record of CeRapiInitEx. The caller fills size (the
 * callers pass 12, the size of the record on the handheld's 32-bit platform;
 * any value is accepted), sets event to null and result to anything. On
 * return event holds the initialisation event; result holds RAPI_S_OK once
 * the connection will come up and is left as the caller set it otherwise. */
typedef struct RapiInit {
  uint32_t size;
  RapiHandle event;
  RapiResult result;
} RapiInit;

/* A file time: 100-nanosecond intervals since 1601-01-01 (UTC). */
typedef struct RapiFileTime {
  uint32_t lowDateTime;
  uint32_t highDateTime;
} RapiFileTime;

/* One entry of a search (CeFindFirstFile, CeFindNextFile). */
typedef struct RapiFindData {
  uint32_t attributes;
  RapiFileTime creationTime;
  RapiFileTime lastAccessTime;
  RapiFileTime lastWriteTime;
  uint32_t fileSizeHigh;
  uint32_t fileSizeLow;
  uint32_t objectId;
  RapiChar fileName[RAPI_MAX_PATH];
} RapiFindData;

/* Filled by CeCreateProcess when the caller passes one. The emulator keeps
 * no process or thread objects: both handles are null, both ids are the
 * process id. The library reaps the process itself. */
typedef struct RapiProcessInformation {
  RapiHandle process;
  RapiHandle thread;
  uint32_t processId;
  uint32_t threadId;
} RapiProcessInformation;

/* The entry points. Arguments named "unused" must be null or 0; they are
 * accepted and ignored, as the handheld ignores them. */
RAPI_API RapiResult CeRapiInitEx(RapiInit* init);
RAPI_API RapiResult CeRapiUninit(void);
RAPI_API uint32_t CeGetLastError(void);
RAPI_API RapiHandle CeCreateFile(const RapiChar* fileName, uint32_t desiredAccess, uint32_t shareMode,
                                 void* securityAttributes, uint32_t creationDisposition,
                                 uint32_t flagsAndAttributes, RapiHandle templateFile);
RAPI_API RapiBool CeReadFile(RapiHandle file, void* buffer, uint32_t bytesToRead, uint32_t* bytesRead,
                             void* overlapped);
RAPI_API RapiBool CeWriteFile(RapiHandle file, const void* buffer, uint32_t bytesToWrite,
                              uint32_t* bytesWritten, void* overlapped);
RAPI_API uint32_t CeGetFileSize(RapiHandle file, uint32_t* fileSizeHigh);
RAPI_API RapiBool CeCloseHandle(RapiHandle object);
RAPI_API RapiBool CeCreateDirectory(const RapiChar* pathName, void* securityAttributes);
RAPI_API RapiBool CeDeleteFile(const RapiChar* fileName);
/* Renames a file; fails with 183 (already exists) when the new name is taken. */
RAPI_API RapiBool CeMoveFile(const RapiChar* existingFileName, const RapiChar* newFileName);
RAPI_API RapiBool CeSetFileAttributes(const RapiChar* fileName, uint32_t attributes);
RAPI_API uint32_t CeGetFileAttributes(const RapiChar* fileName);
RAPI_API RapiHandle CeFindFirstFile(const RapiChar* pattern, RapiFindData* findData);
RAPI_API RapiBool CeFindNextFile(RapiHandle search, RapiFindData* findData);
RAPI_API RapiBool CeCreateProcess(const RapiChar* applicationName, const RapiChar* commandLine,
                                  void* processAttributes, void* threadAttributes, RapiBool inheritHandles,
                                  uint32_t creationFlags, void* environment, RapiChar* currentDirectory,
                                  void* startupInfo, RapiProcessInformation* processInformation);
RAPI_API uint32_t CeGetSpecialFolderPath(int32_t folder, uint32_t bufferLength, RapiChar* buffer);
RAPI_API RapiBool CeSHCreateShortcut(RapiChar* shortcut, RapiChar* target);

/* Pointer types for the run-time look-up. */
typedef RapiResult (*CeRapiInitExProc)(RapiInit*);
typedef RapiResult (*CeRapiUninitProc)(void);
typedef uint32_t (*CeGetLastErrorProc)(void);
typedef RapiHandle (*CeCreateFileProc)(const RapiChar*, uint32_t, uint32_t, void*, uint32_t, uint32_t, RapiHandle);
typedef RapiBool (*CeReadFileProc)(RapiHandle, void*, uint32_t, uint32_t*, void*);
typedef RapiBool (*CeWriteFileProc)(RapiHandle, const void*, uint32_t, uint32_t*, void*);
typedef uint32_t (*CeGetFileSizeProc)(RapiHandle, uint32_t*);
typedef RapiBool (*CeCloseHandleProc)(RapiHandle);
typedef RapiBool (*CeCreateDirectoryProc)(const RapiChar*, void*);
typedef RapiBool (*CeDeleteFileProc)(const RapiChar*);
typedef RapiBool (*CeMoveFileProc)(const RapiChar*, const RapiChar*);
typedef RapiBool (*CeSetFileAttributesProc)(const RapiChar*, uint32_t);
typedef uint32_t (*CeGetFileAttributesProc)(const RapiChar*);
typedef RapiHandle (*CeFindFirstFileProc)(const RapiChar*, RapiFindData*);
typedef RapiBool (*CeFindNextFileProc)(RapiHandle, RapiFindData*);
typedef RapiBool (*CeCreateProcessProc)(const RapiChar*, const RapiChar*, void*, void*, RapiBool, uint32_t, void*,
                                        RapiChar*, void*, RapiProcessInformation*);
typedef uint32_t (*CeGetSpecialFolderPathProc)(int32_t, uint32_t, RapiChar*);
typedef RapiBool (*CeSHCreateShortcutProc)(RapiChar*, RapiChar*);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* LMV_PLATFORM_RAPI_RAPITYPES_H */
