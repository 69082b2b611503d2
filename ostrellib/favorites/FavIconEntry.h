// One icon known to the favourites: a picture of a category's images table,
// or an icon of the map engine's point-of-interest container.
#pragma once

#include <cstdint>

#include "ostrellib/core/Astring.h"

namespace ostrellib::favorites {

// Where an icon comes from: a category's images table; the container's icon
// sets carry their own set numbers (2 and 3).
inline constexpr uint32_t kIconSourceCategory = 4;

struct FavIconEntry {
  FavIconEntry() = default;
  // A picture of a category's images table: drawn under its own name, known
  // by the CRC-32 of that name.
  explicit FavIconEntry(const Astring& name);
  // An icon of the container: the store sets source and ident afterwards.
  FavIconEntry(const Astring& name, const Astring& imageName);

  Astring name;
  Astring imageName;  // the image to draw
  int32_t anchorX = 0;
  int32_t anchorY = 0;
  uint32_t source = 0;
  uint32_t ident = 0;
  uint32_t storedIdent = 0;  // the images row's icon_ident; 0 for container icons
};

} // namespace ostrellib::favorites
