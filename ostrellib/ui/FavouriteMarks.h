// The favourites store's marks on the map: the engine's side of
// FavMapLayer. It makes favourite marks through the mark creator, keeps
// which mark belongs to which key, and removes and selects them in the mark
// layer (which owns them).
//
// Threads: the engine's thread only.
#pragma once

#include <cstdint>
#include <map>

#include "ostrellib/favorites/FavMapLayer.h"

namespace ostrellib::ui {

class AfavBlock;
class MarkCreator;
class MarkLayer;

class FavouriteMarks : public favorites::FavMapLayer {
public:
  // Not owned; both must outlive this object.
  FavouriteMarks(MarkLayer& layer, MarkCreator& creator) : layer_(layer), creator_(creator) {}
  FavouriteMarks(const FavouriteMarks&) = delete;
  FavouriteMarks& operator=(const FavouriteMarks&) = delete;

  // A second mark of one key replaces the first.
  bool CreateFavMark(const favorites::FavRef& ref) override;
  void RemoveFavMark(uint32_t key) override;
  uint32_t SelectedFavouriteKey() const override;
  void SelectFavouriteMark(uint32_t key) override;

  size_t Count() const { return marks_.size(); }
  AfavBlock* Find(uint32_t key) const;

private:
  MarkLayer& layer_;
  MarkCreator& creator_;
  std::map<uint32_t, AfavBlock*> marks_;
};

}  // namespace ostrellib::ui
