// The updater's one call into the favourites store: before packages change,
// the store's open category databases are closed so that no file of the
// product stays open. Unless another store is registered, the call closes
// the process-wide favourites store's categories (nothing when none exists).
#pragma once

namespace updaterlib {

class FavoritesCategories {
public:
  virtual ~FavoritesCategories() = default;
  virtual void CloseCategories() = 0;
};

// Registers a store in place of the process-wide one (null: the process-wide one again).
void SetFavoritesCategories(FavoritesCategories* store);
// Closes the registered store's categories; nothing without a store.
void CloseFavoritesCategories();

} // namespace updaterlib
