#include "updaterlib/FavoritesCategories.h"

#include <atomic>

#include "ostrellib/favorites/Favorites.h"

namespace updaterlib {
namespace {

// The process-wide favourites store, when one exists (the favourites page
// makes one while it counts a category).
class ProcessFavorites : public FavoritesCategories {
public:
  void CloseCategories() override {
    if (ostrellib::favorites::Favorites* store = ostrellib::favorites::Favorites::Instance()) {
      store->CloseCategories();
    }
  }
};

ProcessFavorites g_processFavorites;
std::atomic<FavoritesCategories*> g_store{&g_processFavorites};

} // namespace

void SetFavoritesCategories(FavoritesCategories* store) {
  g_store.store(store != nullptr ? store : &g_processFavorites, std::memory_order_release);
}

void CloseFavoritesCategories() {
  g_store.load(std::memory_order_acquire)->CloseCategories();
}

} // namespace updaterlib
