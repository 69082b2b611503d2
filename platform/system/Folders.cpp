/*
 * Asks the kernel for the executable's path and derives the folder by cutting the text after its
 * last slash.
 */
#include "platform/system/Folders.h"

#include <climits>
#include <unistd.h>

namespace platform {

std::string GetProgramPath() {
  char buffer[PATH_MAX];
  // readlink writes no terminating zero, so the string is built from the returned length.
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) {
    return {};
  }
  return std::string(buffer, static_cast<size_t>(n));
}

std::string GetProgramFolder() {
  std::string path = GetProgramPath();
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    return {};
  }
  path.resize(slash + 1);
  return path;
}

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') {
    path.pop_back();
  }
  return path;
}

} // namespace platform
