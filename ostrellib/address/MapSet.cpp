/*
 * Keeps maps in a table indexed by their map tag and offers one process-wide set through a plain
 * pointer. The set does not own its maps.
 */
#include "ostrellib/address/MapSet.h"

#include "ostrellib/address/MapArchive.h"

namespace {

MapSet* g_mapSet = nullptr;

} // namespace

bool MapSet::Add(MapArchive* map) {
  if (map == nullptr) {
    return false;
  }
  // The tag is read once, here, so the map must be open already; a closed map has tag 0.
  const uint32_t tag = map->Parameters().mapTag;
  if (Get(tag) != nullptr) {
    return false;
  }
  if (tag >= maps_.size()) {
    maps_.resize(tag + 1, nullptr);
  }
  maps_[tag] = map;
  ++changeCount_;
  return true;
}

bool MapSet::Remove(uint32_t tag) {
  if (Get(tag) == nullptr) {
    return false;
  }
  // The slot stays, so other tags keep their places.
  maps_[tag] = nullptr;
  ++changeCount_;
  return true;
}

MapArchive* MapSet::Get(uint32_t tag) const {
  return tag < maps_.size() ? maps_[tag] : nullptr;
}

MapSet* GetMapSet() {
  return g_mapSet;
}

void SetMapSet(MapSet* maps) {
  g_mapSet = maps;
}

MapArchive* MapFromMapSet(uint32_t tag) {
  return g_mapSet != nullptr ? g_mapSet->Get(tag) : nullptr;
}
