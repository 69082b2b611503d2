// One favourite: the reference that area queries list, and the whole record
// that a detail query fills. Both point at the category that holds them and
// must not outlive it.
#pragma once

#include <cstdint>

#include "ostrellib/core/Astring.h"
#include "ostrellib/favorites/FavGeometry.h"

namespace ostrellib::favorites {

class FavCat;

struct FavRef {
  int32_t id = -1;
  FavCat* category = nullptr;
  GeoPoint position;
  uint32_t reserved = 0;
};

struct FavRecord : FavRef {
  Astring name;
  Astring comments;
  Astring address;
  Astring phone;
  Astring mail;
  Astring web;
};

} // namespace ostrellib::favorites
