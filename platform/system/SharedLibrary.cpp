/*
 * Wraps a dlopen handle. The constructor is private and Open calls it only with a loaded module,
 * so the destructor can close the handle unconditionally.
 */
#include "platform/system/SharedLibrary.h"

#include <dlfcn.h>

#include "platform/system/ErrorCodes.h"

namespace platform {
namespace {

thread_local std::string t_lastLoadError;

} // namespace

std::unique_ptr<SharedLibrary> SharedLibrary::Open(const std::string& path) {
  void* module = path.empty() ? nullptr : ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    // dlerror forgets its message once read, so the text is kept per thread for LastLoadError.
    const char* message = ::dlerror();
    t_lastLoadError = message != nullptr ? message : "no library name";
    SetLastError(kErrorFileNotFound);
    return nullptr;
  }
  return std::unique_ptr<SharedLibrary>(new SharedLibrary(module));
}

// Addresses obtained from Symbol must not be used after this.
SharedLibrary::~SharedLibrary() { ::dlclose(module_); }

void* SharedLibrary::Symbol(const char* name) const {
  if (name == nullptr) {
    return nullptr;
  }
  return ::dlsym(module_, name);
}

std::string SharedLibrary::LastLoadError() { return t_lastLoadError; }

} // namespace platform
