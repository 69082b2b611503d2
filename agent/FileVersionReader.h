// Reads the fixed file-version record embedded in a binary file.
#pragma once

#include "agent/AgentString.h"

#include <string>

namespace agent {

// The file version of the host file `path` as "%d.%d.%d.%d"; false when the
// file cannot be read or holds no version record.
bool ReadFileVersion(const std::string& path, AgentString& version);

} // namespace agent
