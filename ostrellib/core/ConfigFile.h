// The process-wide settings file beside the program, the log configuration
// it carries in section [LOG], and the data folder.
//
// The settings file is "<program folder>/<program name>.ini" (Linux programs
// have no extension, so the name is the program file's whole name), or
// "<program folder>/Lumavika.ini" when only that one exists. It is read once,
// on the first GetConfigIni, which also attaches the configured log sinks:
//
//   [LOG]
//   File.Info    = Sqlite          ; file sink hears Sqlite up to Info
//   StdErr.Error = ALL             ; every module's errors on standard error
//   Debugger.Debug = ALLBUT,Afile  ; the debug output hears all but Afile
//   File.Path    = /tmp/run.log    ; default: <data folder>/<program name>.log
//   StdErr.Colors = RYwc
//
// The file is never created by the system; values set later live in memory
// until a component calls Aini::Save.
#pragma once

#include "ostrellib/core/Aini.h"
#include "ostrellib/core/Astring.h"

namespace ostrellib::debug {
class LogSink;
}

// The settings object; created, read and used to configure logging on the first call.
Aini* GetConfigIni();
// The single Aini, reset (entries dropped, file closed) and given the path on every call.
Aini* GetIniInstance(const char* path);
// Sets the settings path from the program folder (see above).
void BuildIniFilePath(const char* folder);
// The settings path (empty until built).
const Astring& GetIniFilePath();

// Creates and attaches the sinks that section [LOG] configures (Debugger, StdErr, File).
void ConfigureLogSinks();
// Whether any of "<sink>.Error", ".Warning", ".Info", ".Debug" in [LOG] has a non-empty value.
bool IsLogSinkConfigured(const char* sinkName);
// Attaches the sink to the modules each "<sink>.<level>" key lists, at that level.
// A missing key, or one whose value starts with ';', becomes an empty list in memory.
void RegisterLogSinkFromIni(const char* sinkName, ostrellib::debug::LogSink* sink);

// The data folder: "<documents>/Lumavika" when that folder holds the settings
// file (by program name or "Lumavika.ini"), else the program folder; computed
// once. Null while the documents folder cannot be determined.
const char* GetDataDirectory();
// A non-empty existing folder becomes the data folder (true); a missing one
// makes the program folder the data folder (false). An empty folder creates
// "<documents>/Lumavika" and uses it (false when that fails).
bool SetDataDirectory(const Astring& folder);
// "<data folder>/<program name>.log", fixed at its first use.
const char* GetDefaultLogFilePath();

// Test seam: forgets every value computed above, so that the next calls
// compute them again (sinks already created are left to the caller).
void ResetConfigurationForTesting();
