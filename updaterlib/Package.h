// One package: one version of one installable unit, with its files and the
// names of the groups it belongs to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "updaterlib/PackageFile.h"

namespace updaterlib {

// Package `type`.
enum PackageType : int32_t {
  kTypeOther = 0,
  kTypeApplication = 1,
  kTypeSkin = 2,
  kTypeMap = 3,
  kTypeVoice = 4,
  kTypeFont = 5,
  kTypeAppData = 6,
  kTypeLocalization = 8,
};

// Package `status`.
enum PackageStatus : int32_t {
  kStatusUnset = 0,
  kStatusNotInstalled = 1,
  kStatusPreparing = 2,
  kStatusPrepared = 3,
  kStatusInstalled = 4,
};

// Package `operation`: what the user asked for.
enum PackageOperation : int32_t {
  kOperationNone = 1,
  kOperationUninstall = 2,
  kOperationInstall = 4,
};

// The type value of a type name of the update description ("app", "map", ...);
// 0 for any other text.
int32_t PackageTypeFromName(const char* name);

struct Package {
  Package() = default;
  Package(std::string packageName, std::string packageVersion, int32_t packageType, bool isMandatory);

  std::string GetVoiceSpeaker() const { return voice_speaker; }
  std::string GetVoiceLang() const { return voice_lang; }
  std::string GetCountryCode() const { return country_code; }
  void SetTranslation(const char* text) { translation = text ? text : ""; }
  void SetDescription(const char* text) { description = text ? text : ""; }
  void SetCountryCode(const char* text) { country_code = text ? text : ""; }

  std::string name;
  std::string version;
  std::string translation;
  std::string base_url;  // kept in memory only
  int32_t type = kTypeOther;
  int32_t status = kStatusUnset;
  int32_t operation = 0;
  bool recommended = false;
  bool mandatory = false;
  bool outdated = false;
  std::vector<PackageFile> files;
  std::vector<std::string> group_names;
  uint32_t size = 0;
  std::string brand;  // kept in memory only
  std::string description;
  int16_t skin_width = -1;
  int16_t skin_height = -1;
  int16_t skin_density = -1;
  std::string voice_speaker;
  std::string voice_lang;
  std::string country_code;
  int32_t map_format = 0;
  int32_t id = -1;
};

} // namespace updaterlib
