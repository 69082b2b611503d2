/*
 * Reads two map properties as raw bytes; both methods dereference their entry pointer, null by
 * default, so it must be set first.
 */
#include "ostrellib/graphic/MapArchive.h"

bool MapProperties::IsSideFlagSet() const {
  const std::string& value = sideFlag->value;
  return !value.empty() && static_cast<unsigned char>(value[0]) == 1;
}

std::array<char, 4> MapArchive::GetCode() const {
  std::array<char, 4> code = {0, 0, 0, 0};
  const std::string& value = properties_.code->value;
  if (value.size() >= 4) {
    code[0] = value[0];
    code[1] = value[1];
    code[2] = value[2];
  }
  return code;
}
