// One favourites category: an SQLite database file of favourite points with
// its settings row, its icon pictures and its favourites. FavCat opens such a
// file (upgrading an old one to schema version 4 in one transaction), creates
// the schema of a new one, keeps the settings and the icon list in memory,
// and reads single favourites, counts by name and lists areas.
//
// Thread model: a category and its statements belong to the thread that uses
// them; nothing here locks. Failures are reported by the result (false or 0)
// and leave the category usable; the SQLite errors themselves are logged by
// the wrapper.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ostrellib/core/Astring.h"
#include "ostrellib/favorites/FavGeometry.h"
#include "ostrellib/favorites/FavIconEntry.h"
#include "ostrellib/favorites/FavRecord.h"
#include "ostrellib/sqlite/Command.h"
#include "ostrellib/sqlite/Connection.h"

class Image;

namespace ostrellib::favorites {

// The schema version this program reads and writes.
inline constexpr int32_t kFavSchemaVersion = 4;

// Fixed icon idents.
inline constexpr uint32_t kDefaultIconIdent = 0x35598525;
inline constexpr uint32_t kHomeIconIdent = 0xD6F00755;
inline constexpr uint32_t kWorkIconIdent = 0xF4686305;

// Category ids and kinds of the two special categories.
inline constexpr int32_t kHomeCategoryId = 253;
inline constexpr int32_t kWorkCategoryId = 254;
inline constexpr uint32_t kKindOrdinary = 0;
inline constexpr uint32_t kKindHome = 1;
inline constexpr uint32_t kKindWork = 2;

class FavCat {
public:
  FavCat();
  ~FavCat();
  FavCat(const FavCat&) = delete;
  FavCat& operator=(const FavCat&) = delete;

  // Opens an existing category file: refuses a file without a fav table or
  // without a settings row, upgrades an old schema, reads the settings and
  // the icon list. Gives a file whose icon ident is 0 the CRC-32 of the icon name.
  bool Open(const Astring& path);
  // (Re)creates the tables, the indexes and the settings row in the file at
  // path(); the category's name becomes the file name without its extension.
  bool CreateSchema();
  // Brings a file below version 4 to version 4 in one transaction: either all
  // of it is done or the file is left unchanged.
  bool Upgrade(int32_t version);
  bool SetVersion();
  // Rebuilds the icon list from the images table.
  bool LoadImages();
  // Resolves the category's icon from its own images or the store's icons;
  // false, with the icon reset to a default ident, when neither has it.
  bool CheckMissingIcon();
  bool SetIconIdent(uint32_t ident);
  // Decodes the named picture of the images table into image.
  bool LoadCategoryIcon(const char* iconName, Image* image);

  bool GetFavorite(int32_t id, FavRecord& out);
  bool GetFirstFavorite(FavRecord& out);
  // Favourites whose search name contains the pattern's search form.
  int32_t CountByName(const Astring& pattern);
  // Appends the favourites inside rect (those whose search name contains the
  // pattern, when it is not empty); returns how many it appended.
  int32_t QueryArea(const GeoRect& rect, std::vector<FavRef>& out, const Astring& pattern);
  // Enters every icon name of the images table with this category; returns
  // how many names were new.
  int32_t CollectIconNames(std::map<std::string, FavCat*>& owners);
  // Finalises the kept statements and closes the connection.
  void CloseStatements();

  // The path is set before CreateSchema (the store's way to make a category).
  void SetPath(const Astring& path) { path_ = path; }
  const Astring& Path() const { return path_; }
  const Astring& CatName() const { return catName_; }
  const Astring& IconName() const { return iconName_; }
  const Astring& FileCode() const { return fileCode_; }
  const char* FileSubCode() const { return fileSubCode_; }
  uint32_t IconIdent() const { return iconIdent_; }
  bool Visible() const { return visible_; }
  bool Audible() const { return audible_; }
  int32_t Range() const { return range_; }
  int32_t Voice() const { return voice_; }
  int32_t CatPriority() const { return catPriority_; }
  int32_t CategoryId() const { return categoryId_; }
  void SetCategoryId(int32_t id) { categoryId_ = id; }
  uint32_t Kind() const { return kind_; }
  void SetKind(uint32_t kind) { kind_ = kind; }
  int32_t AnchorX() const { return anchorX_; }
  int32_t AnchorY() const { return anchorY_; }
  const std::vector<FavIconEntry>& Images() const { return images_; }
  bool IsOpen() const { return connection_.IsOpen(); }

private:
  // The category's connection; it counts the failures the wrapper reports,
  // so that a loop over rows can tell its end from an error.
  class CategoryConnection final : public sqlite::Connection {
  public:
    bool OnError(int code, sqlite3* handle, const char* message, const char* sql) override;
    uint32_t errorCount = 0;
  };

  void TakeFileTags(const Astring& path);
  // The kept statement of an area query, prepared on first use.
  sqlite::Command* AreaQuery(bool withPattern);

  CategoryConnection connection_;
  Astring path_;
  Astring catName_;
  Astring iconName_;
  Astring fileCode_;
  char fileSubCode_[4] = {0, 0, 0, 0};
  uint32_t iconIdent_ = kDefaultIconIdent;
  bool visible_ = true;
  bool audible_ = false;
  int32_t range_ = 500;
  int32_t voice_ = 0;
  int32_t catPriority_ = 0;
  int32_t categoryId_ = -1;
  int32_t anchorX_ = 0;
  int32_t anchorY_ = 0;
  std::unique_ptr<sqlite::Command> detailQuery_;
  std::unique_ptr<sqlite::Command> areaQuery_;
  std::unique_ptr<sqlite::Command> areaNameQuery_;
  // An area statement that failed to prepare stays failed until the category closes.
  bool areaQueryFailed_ = false;
  bool areaNameQueryFailed_ = false;
  uint32_t kind_ = kKindOrdinary;
  std::vector<FavIconEntry> images_;
};

// Which decoder a stored icon's name selects: the name's extension, found
// (without regard to case) at a character index above 1.
enum class FavIconKind { kNone, kApi, kBmp };
FavIconKind IconKindOf(const Astring& iconName);

// Decodes one stored icon (length bytes at data) into image and gives it the
// cache key of its name. True whenever the name selects a decoder.
bool LoadIconImage(const Astring& iconName, const uint8_t* data, uint32_t length, Image* image);

} // namespace ostrellib::favorites
