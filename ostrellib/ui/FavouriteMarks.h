// The favourites store's marks on the map: the engine's side of
// FavMapLayer. It makes favourite marks through the mark creator, keeps
// which mark belongs to which key, and removes and selects them in the mark
// layer (which owns them).
//
// It serves one store at a time (BindStore, or the store's SetMapLayer, on
// the engine's thread, which makes that thread the store's owner); being
// destroyed or bound to another store lets the previous store go (its
// marks removed first). A store destroyed first lets go of it.
//
// Threads: the engine's thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include "ostrellib/favorites/FavMapLayer.h"

namespace ostrellib::favorites {
class Favorites;
}

namespace ostrellib::ui {

class AfavBlock;
class MarkCreator;
class MarkLayer;

class FavouriteMarks : public favorites::FavMapLayer {
public:
  // Not owned; both must outlive this object.
  FavouriteMarks(MarkLayer& layer, MarkCreator& creator) : layer_(layer), creator_(creator) {}
  ~FavouriteMarks() override;
  FavouriteMarks(const FavouriteMarks&) = delete;
  FavouriteMarks& operator=(const FavouriteMarks&) = delete;

  // Becomes the store's map layer (null: none), letting a previous store go.
  void BindStore(favorites::Favorites* store);
  favorites::Favorites* Store() const { return store_; }
  // What runs when the store reports a change (the engine's reaction).
  void SetChangedAction(std::function<void()> action) { changed_ = std::move(action); }

  // A second mark of one key replaces the first.
  bool CreateFavMark(const favorites::FavRef& ref) override;
  void RemoveFavMark(uint32_t key) override;
  uint32_t SelectedFavouriteKey() const override;
  void SelectFavouriteMark(uint32_t key) override;
  void StoreChanged() override;
  void Attached(favorites::Favorites* store) override;
  void Detached(favorites::Favorites* store) override;

  size_t Count() const { return marks_.size(); }
  AfavBlock* Find(uint32_t key) const;

private:
  MarkLayer& layer_;
  MarkCreator& creator_;
  std::map<uint32_t, AfavBlock*> marks_;
  favorites::Favorites* store_ = nullptr;
  std::function<void()> changed_;
};

}  // namespace ostrellib::ui
