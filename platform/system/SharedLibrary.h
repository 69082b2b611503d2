// A shared library loaded at run time, its symbols looked up by name.
#pragma once

#include <memory>
#include <string>

namespace platform {

class SharedLibrary {
public:
  // Loads the library at the path (all symbols bound at once, kept local to
  // it). Null when it cannot be loaded; LastLoadError() then says why.
  static std::unique_ptr<SharedLibrary> Open(const std::string& path);

  ~SharedLibrary();
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // The address of an exported symbol, null when the library has none.
  void* Symbol(const char* name) const;

  // The loader's message for the last failed Open on this thread.
  static std::string LastLoadError();

private:
  explicit SharedLibrary(void* module) : module_(module) {}
  void* module_;
};

} // namespace platform
