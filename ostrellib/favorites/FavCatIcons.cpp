// The category's icons: its images table, the resolution of its own icon
// against its images and the store's icons, and the decoding of a stored icon.
#include <string>

#include <sqlite3.h>

#include "ostrellib/core/Crc32OfString.h"
#include "ostrellib/favorites/FavCat.h"
#include "ostrellib/favorites/FavIconImage.h"
#include "ostrellib/favorites/FavLog.h"
#include "ostrellib/favorites/Favorites.h"

namespace ostrellib::favorites {
namespace {

// The store's icon of that ident, or null (also without a store).
const FavIconEntry* StoreIcon(uint32_t ident) {
  const Favorites* store = Favorites::Instance();
  if (store == nullptr) return nullptr;
  const auto found = store->Icons().find(ident);
  // The result points into the store's own map entry; the callers here copy its fields at once and
  // keep no pointer.
  return found != store->Icons().end() ? &found->second : nullptr;
}

} // namespace

bool FavCat::LoadImages() {
  sqlite::Command rows(connection_);
  if (!rows.Create("SELECT id,icon_name,icon_ident FROM images")) return false;
  // The old list is dropped only once the statement is prepared, so a false return leaves images_
  // as it was.
  images_.clear();
  while (rows.GetRow()) {
    FavIconEntry entry(Astring(rows.GetText(1)));
    entry.storedIdent = static_cast<uint32_t>(rows.GetInt(2));
    // The match uses the CRC-32 that the constructor made from icon_name; the row's icon_ident is
    // only kept aside in storedIdent.
    if (entry.ident == iconIdent_) iconName_ = entry.imageName;
    images_.push_back(std::move(entry));
  }
  return true;
}

// Searches the category's own images first, so they win over a store icon of the same ident. False
// means neither had it and a reset by category id was tried, whatever that reset returned.
bool FavCat::CheckMissingIcon() {
  for (const FavIconEntry& entry : images_) {
    if (entry.ident == iconIdent_) {
      iconName_ = entry.imageName;
      anchorX_ = entry.anchorX;
      anchorY_ = entry.anchorY;
      return true;
    }
  }
  if (const FavIconEntry* icon = StoreIcon(iconIdent_)) {
    iconName_ = icon->imageName;
    anchorX_ = icon->anchorX;
    anchorY_ = icon->anchorY;
    return true;
  }
  LMV_LOG(g_logFavCat, ostrellib::debug::kWarning, "Resetting icon of category %s to default icon.", catName_);
  const uint32_t ident = categoryId_ == kHomeCategoryId   ? kHomeIconIdent
                         : categoryId_ == kWorkCategoryId ? kWorkIconIdent
                                                          : kDefaultIconIdent;
  SetIconIdent(ident);
  return false;
}

bool FavCat::SetIconIdent(uint32_t ident) {
  iconIdent_ = ident;
  const FavIconEntry* icon = StoreIcon(ident);
  if (icon != nullptr) {
    iconName_ = icon->imageName;
    anchorX_ = icon->anchorX;
    anchorY_ = icon->anchorY;
  }
  bool inImages = false;
  for (const FavIconEntry& entry : images_) inImages = inImages || entry.ident == ident;
  // One of the two places is enough: a picture in images_ passes even without a store, and
  // iconName_ and the anchors then stay unchanged here.
  if (icon == nullptr && !inImages) {
    LMV_LOG(g_logFavCat, ostrellib::debug::kError, "Configured icon not found.");
    return false;
  }
  // Bound as 64 bits so that an ident with its top bit set stays positive: 0x80000000 goes in as
  // 2147483648.
  sqlite::Command update(connection_);
  return update.Create("update opt set icon_ident=? where id=1") && update.Bind(static_cast<int64_t>(ident), 1) &&
         update.Execute();
}

bool FavCat::LoadCategoryIcon(const char* iconName, Image* image) {
  if (iconName == nullptr) return false;
  sqlite::Command row(connection_);
  if (!row.Create("select id, icon_name, icon, icon_ident from images where icon_name=?") ||
      !row.Bind(std::string(iconName), 1) || !row.GetRow()) {
    return false;
  }
  // The blob's length bounds the decoder: a stored picture whose header
  // claims more than the row holds must not be read past its end.
  const void* data = row.GetBlob(2);
  // Asked after GetBlob, because in SQLite fetching a value may convert it and change its length.
  const int length = sqlite3_column_bytes(row.Statement(), 2);
  return LoadIconImage(Astring(row.GetText(1)), static_cast<const uint8_t*>(data), static_cast<uint32_t>(length),
                       image);
}

FavIconKind IconKindOf(const Astring& iconName) {
  Astring lower = iconName;
  lower.MakeLower();
  // Works on the lowered copy, so case does not matter. The extension must be found at a position
  // above 1 but need not end the name, and .api is tested first: "ab.api.bmp" gives kApi.
  if (lower.ReverseFind(".api") > 1) return FavIconKind::kApi;
  if (lower.ReverseFind(".bmp") > 1) return FavIconKind::kBmp;
  return FavIconKind::kNone;
}

bool LoadIconImage(const Astring& iconName, const uint8_t* data, uint32_t length, Image* image) {
  switch (IconKindOf(iconName)) {
    case FavIconKind::kApi:
      DecodeApiIcon(image, data, length);
      break;
    case FavIconKind::kBmp:
      DecodeBmpIcon(image, data, length);
      break;
    case FavIconKind::kNone:
      return false;
  }
  // Hashes the name with its case unchanged, so the key equals the ident of a FavIconEntry built
  // from the same image name.
  SetIconCacheKey(image, Crc32OfString(iconName.c_str()));
  return true;
}

} // namespace ostrellib::favorites
