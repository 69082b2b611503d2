/*
 * Turns the type names of an update description into type codes by a linear search of a constant
 * table, and builds packages whose members not passed in keep their header defaults, such as id
 * -1.
 */
#include "updaterlib/Package.h"

#include <cstring>

namespace updaterlib {

Package::Package(std::string packageName, std::string packageVersion, int32_t packageType, bool isMandatory)
    : name(std::move(packageName)), version(std::move(packageVersion)), type(packageType), mandatory(isMandatory) {}

int32_t PackageTypeFromName(const char* name) {
  struct Entry {
    const char* name;
    int32_t type;
  };
  // Matching is exact and case-sensitive: "l10n" and "l18n" both give 8, "App" gives 0.
  static const Entry kTypes[] = {
      {"app", kTypeApplication}, {"application", kTypeApplication}, {"skin", kTypeSkin},
      {"map", kTypeMap},         {"voice", kTypeVoice},             {"font", kTypeFont},
      {"app-data", kTypeAppData}, {"l10n", kTypeLocalization},      {"l18n", kTypeLocalization},
  };
  if (name == nullptr) return kTypeOther;
  for (const Entry& entry : kTypes) {
    if (std::strcmp(entry.name, name) == 0) return entry.type;
  }
  return kTypeOther;
}

} // namespace updaterlib
