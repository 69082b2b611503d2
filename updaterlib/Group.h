// One package group of the update description; groups form a tree by the
// parent's name.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace updaterlib {

struct Group {
  explicit Group(std::string groupName) : name(std::move(groupName)) {}

  const char* GetTranslation() const { return translation.c_str(); }

  std::string name;
  std::string translation;
  std::string parent_name;  // empty for a top-level group
  std::string description;
  int32_t type = 0;
  int32_t id = -1;
  int32_t required = 0;     // 1 when the user must choose exactly one member
};

} // namespace updaterlib
