// Writing a whole file to the target without ever leaving half of it under
// its name: the copy goes to "<name>.tmp", is renamed to "<name>.new" once
// complete, and only then takes the place of "<name>". The handheld cannot
// rename over an existing file, so there "<name>" is deleted first; should
// the connection end between that and the last rename, "<name>.new" is the
// complete file (ReadableDeviceFile finds it).
#pragma once

#include <string>

#include "ostrellib/core/Astring.h"
#include "tools/lumavika_wizard/device/RapiConnector.h"

// Copies the PC file to the handheld path in the way above. The file ends
// read-only like every file copied to the handheld. False when any step
// failed; "<name>" is then the old file or, after the last delete, missing
// with "<name>.new" complete.
bool ReplaceDeviceFile(const RapiConnector& connector, const Astring& pcSource, const Astring& deviceTarget);

// What a handheld file can be read from. Found: the path itself, or its
// complete replacement left by an interrupted ReplaceDeviceFile.
enum class DeviceFileLookup { kFound, kNotFound, kFailed };
DeviceFileLookup ReadableDeviceFile(const Astring& deviceTarget, std::u16string& source);

// Deletes a handheld file, read-only or not; true when it is gone or was not there.
bool RemoveDeviceFile(const std::u16string& path);

// Copies the PC file to a PC (card) path under "<name>.tmp" and renames it
// over "<name>" in one step. False when the copy or the rename failed.
bool ReplaceCardFile(const Astring& source, const Astring& target);
