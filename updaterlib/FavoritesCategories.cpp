#include "updaterlib/FavoritesCategories.h"

#include <atomic>

namespace updaterlib {
namespace {

std::atomic<FavoritesCategories*> g_store{nullptr};

} // namespace

void SetFavoritesCategories(FavoritesCategories* store) {
  g_store.store(store, std::memory_order_release);
}

void CloseFavoritesCategories() {
  if (FavoritesCategories* store = g_store.load(std::memory_order_acquire)) {
    store->CloseCategories();
  }
}

} // namespace updaterlib
