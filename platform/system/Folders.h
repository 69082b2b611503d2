// Where the running program lives, and folder names.
#pragma once

#include <string>

namespace platform {

// Full path of the running program (from /proc/self/exe); empty when unknown.
std::string GetProgramPath();

// The program's folder with a trailing '/'; empty when unknown.
std::string GetProgramFolder();

// The folder name without trailing '/' ("/" itself stays "/").
std::string WithoutTrailingSlashes(std::string path);

} // namespace platform
