/*
 * Finds the favourites inside a map rectangle and keeps one mark in the map layer for each of
 * them. RefreshMarks drops the old marks, queries the area and creates new ones, while
 * CreateMarkByKey adds just the mark with a given key. Both go through CreateMark, which records
 * the keys that ClearMarks later needs to remove the marks again.
 */
#include "ostrellib/favorites/FavMapLayer.h"
#include "ostrellib/favorites/Favorites.h"
#include "ostrellib/geomath/GeoPoint.h"
#include "ostrellib/graphic/ImageFile.h"

namespace ostrellib::favorites {
namespace {

constexpr uint32_t kLatitudeMask = 0x3FFFFFFF;
constexpr int64_t kFullTurn = 162000000;

// Inclusive on every edge; the longitude also one turn further east.
bool Inside(const GeoRect& rect, const GeoPoint& point) {
  // With lon1 = 162000010 a point at 5 is inside, since 5 + 162000000 does not pass the edge. The
  // sum is 64-bit, so adding the turn cannot overflow.
  const bool lon = (rect.lon0 <= point.lon && point.lon <= rect.lon1) || int64_t{point.lon} + kFullTurn <= rect.lon1;
  // The top two bits of a latitude are no part of the position and would spoil the comparison.
  const uint32_t lat = point.lat & kLatitudeMask;
  return lon && (rect.lat0 & kLatitudeMask) <= lat && lat <= (rect.lat1 & kLatitudeMask);
}

}  // namespace

// Category 2 and favourite 5 give 0x02000005; without a category the top byte is 0.
uint32_t FavMarkKey(const FavRef& ref) {
  const uint32_t category = ref.category != nullptr ? uint32_t(ref.category->CategoryId()) << 24 : 0;
  return (uint32_t(ref.id) & 0xFFFFFF) | category;
}

bool PositionDiffers(const GeoPoint& a, const GeoPoint& b) {
  return a.lon != b.lon || ((a.lat ^ b.lat) & kLatitudeMask) != 0;
}

bool Favorites::GetCategoryIcon(const char* iconName, Image*& image) {
  const auto owner = iconOwners_.find(iconName);
  if (owner != iconOwners_.end() && owner->second != nullptr && image != nullptr &&
      owner->second->LoadCategoryIcon(iconName, image)) {
    return true;
  }
  // The old image goes before the file is tried, so a failed load leaves the caller with null and
  // not with a stale picture.
  if (image != nullptr) {
    image->Free(false);
    delete image;
    image = nullptr;
  }
  ImageFile file;
  if (!file.Load(iconName)) return false;
  image = file.TakeImage().release();
  return image != nullptr;
}

int32_t Favorites::QueryArea(const GeoRect& rect, std::vector<FavRef>& out) {
  int32_t count = 0;
  for (const std::unique_ptr<FavCat>& category : categories_) {
    if (category && category->Visible()) count += category->QueryArea(rect, out, Astring());
  }
  // Home and work each add their first favourite at most.
  for (FavCat* special : {home_.get(), work_.get()}) {
    if (special == nullptr) continue;
    FavRecord first;
    if (!special->GetFirstFavorite(first) || !Inside(rect, first.position) || !special->Visible()) continue;
    out.push_back(static_cast<const FavRef&>(first));
    ++count;
  }
  return count;
}

int32_t Favorites::RefreshMarks(const GeoRect& rect) {
  lastRect_ = rect;
  if (mapLayer_ == nullptr) return 0;
  // Read before ClearMarks, while the selected mark still exists.
  const uint32_t key = mapLayer_->SelectedFavouriteKey();
  ClearMarks();
  std::vector<FavRef> found;
  if (QueryArea(lastRect_, found) == 0) return 0;
  // No mark of the key exists now: the key waits in the layer and its
  // favourite is selected again as soon as its new mark is added.
  mapLayer_->SelectFavouriteMark(key);
  for (const FavRef& ref : found) CreateMark(ref);
  return 0;
}

void Favorites::CreateMarkByKey(const GeoRect& rect, uint32_t markKey) {
  if (mapLayer_ == nullptr) return;
  std::vector<FavRef> found;
  QueryArea(rect, found);
  for (const FavRef& ref : found) {
    if (FavMarkKey(ref) == markKey) CreateMark(ref);
  }
}

void Favorites::ClearMarks() {
  if (mapLayer_ != nullptr) {
    for (uint32_t key : markKeys_) mapLayer_->RemoveFavMark(key);
  }
  markKeys_.clear();
}

bool Favorites::CreateMark(const FavRef& ref) {
  if (mapLayer_ == nullptr || !mapLayer_->CreateFavMark(ref)) return false;
  markKeys_.insert(FavMarkKey(ref));
  return true;
}

}  // namespace ostrellib::favorites
