// The record with which the favourites store describes its map layer.
#pragma once

#include <cstdint>
#include <vector>

#include "ostrellib/core/Astring.h"

struct FavoritesLayerSettings {
  static constexpr int32_t kLimit = 200;

  bool flag = false;
  int32_t count = 0;
  int32_t limit = kLimit;
  Astring name = "favorites";
  Astring title = "favorites";  // the store replaces it with "Favorites"
  Astring source;               // a copy of one of the store's strings
  bool enabled = false;         // set when both values below are non-zero
  uint32_t firstValue = 0;
  uint32_t secondValue = 0;
  uint32_t furtherWords[2] = {0, 0};
  std::vector<uint32_t> items;
  bool finalFlag = false;
};
