// What the favourites store asks of the map engine for the favourites it
// shows on the map: the engine's side makes and removes the favourite marks
// (it owns them) and keeps the selection; the store only remembers the keys
// of the marks it made. The display engine implements it; the store cannot
// include the display engine.
//
// Threads: the engine's thread only (the store hands calls from other
// threads over to it, see Favorites.h).
#pragma once

#include <cstdint>

#include "ostrellib/favorites/FavRecord.h"
#include "ostrellib/geomath/GeoPoint.h"

namespace ostrellib::favorites {

class Favorites;

// The mark key of a favourite: (id & 0xFFFFFF) | (category number << 24),
// the id part alone without a category.
uint32_t FavMarkKey(const FavRef& ref);

// Whether two positions differ; the latitude's two flag bits never count.
bool PositionDiffers(const GeoPoint& a, const GeoPoint& b);

class FavMapLayer {
public:
  virtual ~FavMapLayer() = default;
  // Makes the favourite's mark and adds it under its mark key; false when
  // none was made (no icon, no container, refused).
  virtual bool CreateFavMark(const FavRef& ref) = 0;
  // Removes and deletes the mark of the key made by CreateFavMark.
  virtual void RemoveFavMark(uint32_t key) = 0;
  // The mark key of the selected mark when it is a favourite's, else 0.
  virtual uint32_t SelectedFavouriteKey() const = 0;
  // Selects the favourite mark of the key, or keeps the key pending until a
  // mark of it is added.
  virtual void SelectFavouriteMark(uint32_t key) = 0;
  // The store's categories changed (rebuilt after a change notification).
  virtual void StoreChanged() {}
  // The store took this layer (Favorites::SetMapLayer), or lets it go
  // (another layer, none, or the store is destroyed).
  virtual void Attached(Favorites* /*store*/) {}
  virtual void Detached(Favorites* /*store*/) {}
};

}  // namespace ostrellib::favorites
