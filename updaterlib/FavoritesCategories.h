// The updater's one call into the favourites store: before packages change,
// the store's open category databases are closed so that no file of the
// product stays open. Until a store registers itself the call does nothing.
#pragma once

namespace updaterlib {

class FavoritesCategories {
public:
  virtual ~FavoritesCategories() = default;
  virtual void CloseCategories() = 0;
};

// The store registers itself when it is made (null when it goes away).
void SetFavoritesCategories(FavoritesCategories* store);
// Closes the registered store's categories; nothing without a store.
void CloseFavoritesCategories();

} // namespace updaterlib
