// Favourites in the map frame: the store's marks kept for the visible area
// while favourites are shown at the zoom, only the selected favourite's
// above that; and the store's calls from other threads served once a frame.
#include <set>

#include "ostrellib/favorites/Favorites.h"
#include "ostrellib/ui/A3Dengine.h"
#include "ostrellib/ui/FavouriteMarks.h"
#include "ostrellib/ui/MarkLayer.h"

namespace ostrellib::ui {

namespace {

// The widget whose actions run when the favourites store reports a change.
[[maybe_unused]] constexpr uint32_t kFavouritesChangedWidget = 0x3CA46098;
// The margin around the visible area that the favourites' marks cover, so
// that small moves of the view need no refresh.
constexpr uint32_t kFavouritesMarginPercent = 80;

// Whether the store's marks are already exactly the selected favourite's
// (or none without a selection), kept for no rectangle.
bool OnlySelectedKept(const favorites::Favorites& store, uint32_t key) {
  if (!store.LastRect().IsEmpty()) return false;
  const std::set<uint32_t>& keys = store.MarkKeys();
  return key == 0 ? keys.empty() : keys.size() == 1 && *keys.begin() == key;
}

}  // namespace

void A3Dengine::DrawFavourites() {
  favorites::Favorites* store = favorites::Favorites::Instance();
  if (store == nullptr) return;
  if (favouriteMarks_->Store() != store) {
    // This thread becomes the store's owner; the store's changes run the
    // engine's widget.
    favouriteMarks_->BindStore(store);
    favouriteMarks_->SetChangedAction([this] { RunWidgetActions(kFavouritesChangedWidget); });
  }
  store->ServeMapCalls();

  if (view_.layer > style_.layers.favourites) {
    // Only the selected favourite keeps its mark. Once that holds, frames
    // leave it alone: remaking the mark would drop and restore the
    // selection, switching screens every frame.
    const uint32_t key = favouriteMarks_->SelectedFavouriteKey();
    if (OnlySelectedKept(*store, key)) return;
    store->ClearMarks();
    store->SetLastRect(GeoRect());
    markLayer_->SelectFavouriteMark(key);
    if (key != 0) store->CreateMarkByKey(VisibleRect(kFavouritesMarginPercent), key);
    return;
  }
  const GeoRect& kept = store->LastRect();
  if (kept.IsEmpty() || !kept.ContainsRect(VisibleRect(0))) {
    store->RefreshMarks(VisibleRect(kFavouritesMarginPercent));
  }
}

void A3Dengine::ServeFavouriteCalls() {
  favorites::Favorites* store = favorites::Favorites::Instance();
  if (store != nullptr && favouriteMarks_->Store() == store) store->ServeMapCalls();
}

}  // namespace ostrellib::ui
