#include "platform/wince/DeviceRoot.h"

#include "platform/system/Folders.h"
#include "platform/wince/TextConversion.h"

#include <dirent.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

namespace platform::wince {

namespace {

bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) {
      return false;
    }
  }
  return true;
}

// The name of an entry of `folder` that equals `name` ignoring case; `name`
// itself when there is none.
std::string MatchEntry(const std::string& folder, const std::string& name) {
  if (Exists(folder + "/" + name)) {
    return name;
  }
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) {
    return name;
  }
  while (const dirent* entry = ::readdir(dir.get())) {
    if (EqualIgnoringAsciiCase(entry->d_name, name)) {
      return entry->d_name;
    }
  }
  return name;
}

std::string RealPath(const std::string& path) {
  std::unique_ptr<char, void (*)(void*)> resolved(::realpath(path.c_str(), nullptr), std::free);
  return resolved ? std::string(resolved.get()) : std::string();
}

// True when the deepest existing folder on the way to `path` lies below the
// resolved root.
bool StaysBelowRoot(const std::string& realRoot, const std::string& path) {
  std::string probe = path;
  while (!probe.empty()) {
    const std::string resolved = RealPath(probe);
    if (!resolved.empty()) {
      return resolved == realRoot || resolved.rfind(realRoot + "/", 0) == 0 || realRoot == "/";
    }
    const size_t slash = probe.rfind('/');
    if (slash == std::string::npos) {
      return false;
    }
    probe.resize(slash);
  }
  return false;
}

} // namespace

std::string GetDeviceRoot() {
  const char* fromEnvironment = std::getenv("LMV_DEVICE_ROOT");
  std::string root = fromEnvironment && *fromEnvironment ? fromEnvironment : platform::GetProgramFolder();
  while (root.size() > 1 && root.back() == '/') {
    root.pop_back();
  }
  return root;
}

std::optional<std::string> MapHandheldPath(const std::string& root, std::u16string_view path) {
  if (root.empty()) {
    return std::nullopt;
  }
  const std::string text = Utf16ToUtf8(path);
  std::vector<std::string> components;
  std::string current;
  for (const char c : text) {
    if (c == '\\' || c == '/') {
      if (!current.empty()) components.push_back(current);
      current.clear();
    } else if (c == '\0') {
      return std::nullopt;
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) components.push_back(current);

  std::string mapped = root;
  for (const std::string& component : components) {
    if (component == "..") {
      return std::nullopt;
    }
    if (component == ".") {
      continue;
    }
    mapped += "/" + MatchEntry(mapped, component);
  }
  const std::string realRoot = RealPath(root);
  if (realRoot.empty() || !StaysBelowRoot(realRoot, mapped)) {
    return std::nullopt;
  }
  return mapped;
}

std::optional<std::string> MapHandheldPath(std::u16string_view path) {
  return MapHandheldPath(GetDeviceRoot(), path);
}

} // namespace platform::wince
