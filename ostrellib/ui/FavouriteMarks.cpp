/*
 * Ties one favourites store to the map's marks, keeping a pointer for each key while the mark
 * layer holds the marks themselves. Binding only calls the store's SetMapLayer; the current store
 * is recorded in Attached and forgotten in Detached.
 */
#include "ostrellib/ui/FavouriteMarks.h"

#include "ostrellib/favorites/Favorites.h"
#include "ostrellib/ui/BitmapMarks.h"
#include "ostrellib/ui/MarkCreator.h"
#include "ostrellib/ui/MarkLayer.h"

namespace ostrellib::ui {

FavouriteMarks::~FavouriteMarks() { BindStore(nullptr); }

void FavouriteMarks::BindStore(favorites::Favorites* store) {
  if (store == store_) return;
  if (store != nullptr) {
    store->SetMapLayer(this);  // Attached lets the previous store go
  } else if (store_ != nullptr) {
    store_->SetMapLayer(nullptr);
  }
}

void FavouriteMarks::Attached(favorites::Favorites* store) {
  if (store_ != nullptr && store_ != store) store_->SetMapLayer(nullptr);
  store_ = store;
}

void FavouriteMarks::Detached(favorites::Favorites* store) {
  // A notice from a store already replaced must not clear the new one.
  if (store_ == store) store_ = nullptr;
}

void FavouriteMarks::StoreChanged() {
  if (changed_) changed_();
}

bool FavouriteMarks::CreateFavMark(const favorites::FavRef& ref) {
  AfavBlock* mark = creator_.CreateFavMark(ref);
  if (mark == nullptr) return false;
  const uint32_t key = favorites::FavMarkKey(ref);
  // The old mark goes only once the new one exists, so a failed creation leaves it in place.
  RemoveFavMark(key);
  marks_[key] = mark;
  return true;
}

void FavouriteMarks::RemoveFavMark(uint32_t key) {
  const auto found = marks_.find(key);
  if (found == marks_.end()) return;
  // The map's pointer is dropped right after the layer removes the mark, so no lookup can return
  // it.
  layer_.RemoveMark(found->second);
  marks_.erase(found);
}

uint32_t FavouriteMarks::SelectedFavouriteKey() const {
  const AmsBlok* selected = layer_.Selected();
  // No selection and a selected mark of another kind both give key 0.
  if (selected == nullptr || (selected->flags & kMarkFavourite) == 0) return 0;
  const auto* favourite = dynamic_cast<const AfavBlock*>(selected);
  return favourite != nullptr ? favourite->FavouriteKey() : 0;
}

void FavouriteMarks::SelectFavouriteMark(uint32_t key) { layer_.SelectFavouriteMark(key); }

AfavBlock* FavouriteMarks::Find(uint32_t key) const {
  const auto found = marks_.find(key);
  return found != marks_.end() ? found->second : nullptr;
}

}  // namespace ostrellib::ui
