// The binding to the Remote API library, loaded at run time.
//
// The wizard does not link against librapi.so: it loads it once at start-up
// and looks its 17 entry points up by name. Without the library the wizard
// still runs (the card target needs none of it) and every device operation
// reports that the handheld is not connected.
//
// The library is the file named by the environment variable
// LMV_RAPI_LIBRARY when that is set, else "librapi.so" beside the program.
//
// No lock guards the binding: it is loaded on the UI thread before any other
// thread exists and only read afterwards.
#pragma once

#include <string>

// A looked-up entry point, cast to its own pointer type (RapiTypes.h) before a call.
using RapiProc = void (*)();

// The entry points in table order. The first 14 must all be present for the
// library to count as loaded; the others are optional.
enum RapiEntry : int {
  kRapiCeRapiInitEx = 0,
  kRapiCeCreateFile,
  kRapiCeRapiUninit,
  kRapiCeCreateDirectory,
  kRapiCeSetFileAttributes,
  kRapiCeGetLastError,
  kRapiCeWriteFile,
  kRapiCeCloseHandle,
  kRapiCeCreateProcess,
  kRapiCeGetFileSize,
  kRapiCeReadFile,
  kRapiCeDeleteFile,
  kRapiCeGetSpecialFolderPath,
  kRapiCeSHCreateShortcut,
  kRapiCeFindFirstFile,
  kRapiCeFindNextFile,
  kRapiCeGetFileAttributes,
  kRapiCeMoveFile,
  kRapiEntryCount,
  kRapiRequiredEntryCount = kRapiCeFindFirstFile,
};

// The exported name of an entry point ("CeRapiInitEx", …).
const char16_t* RapiEntryName(RapiEntry entry);

// Marks the binding loaded (a failed load is not retried by IsRapiLoaded or
// Connect), frees a module held from an earlier load, loads the library and
// fills the table. When the library cannot be loaded the table is empty.
void LoadRapi();

// Null when no module is loaded; otherwise the entry point of that name, each
// 16-bit character narrowed to its low byte for the look-up.
RapiProc GetRapiProc(const std::u16string& name);

// Loads the binding on first use; true when entries 1 to 14 are all present.
bool IsRapiLoaded();

// Whether LoadRapi has run.
bool IsRapiLoadAttempted();

// The entry point in the table (null when absent).
RapiProc GetRapiEntry(RapiEntry entry);

// The path the binding loads the library from.
std::string RapiLibraryPath();

// Test seam: frees the module and empties the table as at process start.
void ResetRapiBindingForTesting();
