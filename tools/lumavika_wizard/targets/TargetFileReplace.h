// Writing a whole file to the target without ever leaving half of it under
// its name: the copy goes to "<name>.tmp", is renamed to "<name>.new" once
// complete, and only then takes the place of "<name>". A rename never
// replaces (the handheld cannot), so "<name>" is deleted first; should the
// target go away between that and the last rename, "<name>.new" is the
// complete file (ReadableTargetFile finds it).
#pragma once

#include "ostrellib/core/Astring.h"
#include "tools/lumavika_wizard/targets/TargetFiles.h"

// Copies the PC file to the target path in the way above. False when any
// step failed; "<name>" is then the old file or, after the last delete,
// missing with "<name>.new" complete.
bool ReplaceTargetFile(TargetFiles& files, const Astring& pcSource, const Astring& target);

// What a target file can be read from. Found: the path itself, or its
// complete replacement left by an interrupted ReplaceTargetFile.
enum class TargetFileLookup { kFound, kNotFound, kFailed };
TargetFileLookup ReadableTargetFile(TargetFiles& files, const Astring& target, Astring& source);
