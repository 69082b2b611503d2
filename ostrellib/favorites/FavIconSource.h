// Where the favourites store takes the icons of the map engine's
// point-of-interest container from. The display engine installs the source
// that reads its widget records; without one no container icon is read.
#pragma once

#include <cstdint>
#include <vector>

#include "ostrellib/favorites/FavIconEntry.h"

namespace ostrellib::favorites {

class FavIconSource {
public:
  virtual ~FavIconSource() = default;
  // Appends the icons of one icon set (source = setNumber, ident = the
  // icon's widget id); false when some icon of the set failed to load (the
  // source logs which), the others are still appended.
  virtual bool LoadIconSet(const char* rootName, const char* setName, uint32_t setNumber,
                           std::vector<FavIconEntry>& out) = 0;
};

// Installs the source (not owned; null for none); returns the previous one.
FavIconSource* SetFavIconSource(FavIconSource* source);
FavIconSource* CurrentFavIconSource();

} // namespace ostrellib::favorites
