/*
 * Resolves the documents folder and the settings file from environment variables, with the home
 * folder as fallback, and reads single values out of that file. An empty path means that no base
 * folder was found, so callers of the path functions have to test for it. Each read opens the file
 * afresh and scans it from the top, so an edit shows at the next call. Both read functions leave
 * *value untouched when they return false.
 */
#include "platform/system/UserFolders.h"

#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <strings.h>
#include <unistd.h>

#include "platform/system/Folders.h"

namespace platform {
namespace {

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') {
    return home;
  }
  // Reached when HOME is unset or empty; the password database still knows the folder of the real
  // user id.
  if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) {
    return pw->pw_dir;
  }
  return {};
}

std::string Trim(const std::string& text) {
  const size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) {
    return {};
  }
  const size_t end = text.find_last_not_of(" \t\r\n");
  return text.substr(begin, end - begin + 1);
}

} // namespace

std::string GetDocumentsFolder() {
  const char* documents = std::getenv("XDG_DOCUMENTS_DIR");
  if (documents != nullptr && *documents != '\0') {
    return WithoutTrailingSlashes(documents);
  }
  const std::string home = HomeFolder();
  if (home.empty()) {
    return {};
  }
  return WithoutTrailingSlashes(home) + "/Documents";
}

std::string GetUserSettingsPath() {
  std::string config;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && *xdg != '\0') {
    config = WithoutTrailingSlashes(xdg);
  } else {
    const std::string home = HomeFolder();
    if (home.empty()) {
      return {};
    }
    config = WithoutTrailingSlashes(home) + "/.config";
  }
  return config + "/Ostrel Software/LumavikaWizard.ini";
}

bool ReadUserSetting(const char* name, std::string* value) {
  const std::string path = GetUserSettingsPath();
  if (path.empty() || name == nullptr) {
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return false;
  }
  bool inSection = false;
  std::string line;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') {
      continue;
    }
    if (line[0] == '[') {
      const size_t close = line.find(']');
      // A header without ']' also ends the current section, and testing for npos first keeps the
      // substr length meaningful.
      inSection = close != std::string::npos && strcasecmp(line.substr(1, close - 1).c_str(), "LumavikaWizard") == 0;
      continue;
    }
    const size_t equals = line.find('=');
    if (!inSection || equals == std::string::npos) {
      continue;
    }
    if (strcasecmp(Trim(line.substr(0, equals)).c_str(), name) != 0) {
      continue;
    }
    std::string text = Trim(line.substr(equals + 1));
    // Only a matching pair is removed, and the size test keeps a lone quote as the value. Blanks
    // inside the quotes survive, since the text is not trimmed again.
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front()) {
      text = text.substr(1, text.size() - 2);
    }
    *value = text;
    // The first match wins; later duplicates are not looked at.
    return true;
  }
  return false;
}

bool ReadUserSettingNumber(const char* name, uint32_t* value) {
  std::string text;
  if (!ReadUserSetting(name, &text) || text.empty()) {
    return false;
  }
  char* end = nullptr;
  const unsigned long number = std::strtoul(text.c_str(), &end, 0);
  // The whole text has to be a number: "10 MB" is refused rather than read as 10.
  if (end == text.c_str() || *end != '\0') {
    return false;
  }
  *value = static_cast<uint32_t>(number);
  return true;
}

} // namespace platform
