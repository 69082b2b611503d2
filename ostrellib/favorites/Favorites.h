// The favourites store: every category file of the data folder's
// "Favorites" folder, the two special categories "home" and "work" (each in
// its own sub-folder), the icons that categories may use (their own images
// and the point-of-interest container's icon sets) and the settings of the
// favourites map layer.
//
// The most recently constructed store is the process-wide instance, which
// the categories and the package updater reach; destroying any store clears
// it.
//
// Thread model: the store has no lock. It belongs to one thread: the thread
// that built it, or, once a map layer is set, the map engine's thread (the
// thread that called SetMapLayer), where the favourite marks live and point
// at their categories. The updater calls CloseCategories on the instance
// from its own thread before it changes packages; the rule that keeps the
// two apart: the categories close on the owner thread only. From another
// thread, CloseCategories hands the closing to the engine, which runs it at
// its next frame (ServeMapCalls): the favourite marks are cleared first,
// then the categories close, and nothing of the store is in use meanwhile.
// The caller waits for that, bounded (CloseWait); when the engine does not
// serve in time the categories stay open and the call reports false. On one
// thread the marks are simply cleared first. A store without a map layer
// (the favourites page's, or one the engine has not drawn yet) closes on
// the caller's thread, as before: its users must not overlap. A store with
// a map layer is destroyed on the engine's thread, or after the engine let
// go of it.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ostrellib/core/Astring.h"
#include "ostrellib/core/Notifier.h"
#include "ostrellib/favorites/FavCat.h"
#include "ostrellib/favorites/FavIconEntry.h"
#include "ostrellib/favorites/FavMapLayer.h"
#include "ostrellib/favorites/OwnerThreadCalls.h"
#include "ostrellib/geomath/GeoRect.h"
#include "ostrellib/favorites/FavoritesLayerSettings.h"

namespace ostrellib::favorites {

// The name of the category whose creation switches the debug mode on.
inline constexpr const char kDebugModeCategory[] = "LMV DEBUG MODE";

class Favorites : public core::ListenerBase {
public:
  // How long CloseCategories waits for the engine's thread by default.
  static constexpr std::chrono::milliseconds kCloseWait{3000};

  Favorites();
  ~Favorites() override;
  Favorites(const Favorites&) = delete;
  Favorites& operator=(const Favorites&) = delete;

  static Favorites* Instance();
  // The folder a store reads: the data folder's "Favorites" with a final "/".
  static Astring FolderPath();

  // Opens every category of the folder, "home", "work" and the icons;
  // returns the number of ordinary categories. A folder without a category
  // gets "My POI".
  int32_t Load();
  // The category of that name, created when missing; null on failure.
  FavCat* AddCategory(const Astring& name);
  FavCat* FindCategory(const Astring& name) const;
  // Removes the favourite marks (which point at categories), then closes
  // and deletes every category (their database files are closed) and
  // forgets the marks' rectangle. From a thread other than the map layer's,
  // the engine's thread does it (see the thread model above); false when it
  // did not within CloseWait, the categories then left open.
  bool CloseCategories();
  // The engine's thread, once per frame: runs a closing handed over by
  // another thread.
  void ServeMapCalls() { mapCalls_.Serve(); }
  std::chrono::milliseconds CloseWait() const { return closeWait_; }
  void SetCloseWait(std::chrono::milliseconds wait) { closeWait_ = wait; }
  Astring GetImportPath() const;
  // Sorts the categories, renumbers them and rebuilds the name and icon maps.
  void rebuildMap();
  void AttachCategory(std::unique_ptr<FavCat> category);
  bool CreateCategoryFile(const Astring& name);
  bool LoadIconsFromContainer(const char* rootName, const char* setName, uint32_t setNumber);
  bool CreateLayerSettings();

  const Astring& Folder() const { return folder_; }
  FavCat* Home() const { return home_.get(); }
  FavCat* Work() const { return work_.get(); }
  size_t CategoryCount() const { return categories_.size(); }
  FavCat* CategoryAt(size_t index) const { return categories_[index].get(); }
  const FavIconEntry& DefaultIcon() const { return defaultIcon_; }
  const std::map<uint32_t, FavIconEntry>& Icons() const { return icons_; }
  const std::map<std::string, FavCat*>& IconOwners() const { return iconOwners_; }
  const FavoritesLayerSettings* LayerSettings() const { return layerSettings_.get(); }

  // The favourites on the map, on the engine's thread. Without a map layer
  // (no engine) no mark is made. Setting a layer makes the calling thread
  // the store's owner; null (on that thread) ends that.
  void SetMapLayer(FavMapLayer* layer);
  FavMapLayer* MapLayer() const { return mapLayer_; }
  // Appends the shown favourites inside rect: those of every visible
  // category, then the first (lowest id) favourite of home and of work when
  // visible and inside (across the longitude wrap); returns how many.
  int32_t QueryArea(const GeoRect& rect, std::vector<FavRef>& out);
  // Replaces the favourite marks by those of rect, the selected favourite
  // selected again when its mark is made; returns 0.
  int32_t RefreshMarks(const GeoRect& rect);
  // Makes the marks of the favourites of rect with that key.
  void CreateMarkByKey(const GeoRect& rect, uint32_t markKey);
  // Removes every favourite mark this store made.
  void ClearMarks();
  // Has the engine make the favourite's mark; remembers its key.
  bool CreateMark(const FavRef& ref);
  // The image cache's second source after the resource containers: the
  // icon of the category that owns the name, decoded into `image`; else the
  // record is deleted and the name is read as a picture file (null when it
  // does not decode). True when a picture was decoded.
  bool GetCategoryIcon(const char* iconName, Image*& image);
  const GeoRect& LastRect() const { return lastRect_; }
  void SetLastRect(const GeoRect& rect) { lastRect_ = rect; }
  const std::set<uint32_t>& MarkKeys() const { return markKeys_; }

  // Told of changes to the store; nothing in this system emits on it.
  core::Notifier& ChangeNotifier() { return changeNotifier_; }
  // Its listener: rebuilds the maps and has the map layer react.
  void OnChanged(core::Event* event);

private:
  struct NameOrder {
    bool operator()(const Astring& a, const Astring& b) const { return a.Compare(b) < 0; }
  };

  // Opens the special category named `name` in its sub-folder, or leaves it null.
  std::unique_ptr<FavCat> LoadSpecial(const char* name, uint32_t kind, int32_t categoryId);
  // CloseCategories' work, on the owner thread.
  void CloseHere();

  std::unique_ptr<FavCat> home_;
  std::unique_ptr<FavCat> work_;
  Astring folder_;
  std::map<Astring, int32_t, NameOrder> categoryIndex_;
  std::map<std::string, FavCat*> iconOwners_;
  std::vector<std::unique_ptr<FavCat>> categories_;
  FavIconEntry defaultIcon_;
  std::map<uint32_t, FavIconEntry> icons_;
  std::unique_ptr<FavoritesLayerSettings> layerSettings_;
  FavMapLayer* mapLayer_ = nullptr;
  std::set<uint32_t> markKeys_;
  GeoRect lastRect_;
  core::Notifier changeNotifier_;
  OwnerThreadCalls mapCalls_;
  std::chrono::milliseconds closeWait_ = kCloseWait;
};

// True when a sorts before b: the lower priority first, then by name (bytes).
bool CompareCategories(const FavCat* a, const FavCat* b);

} // namespace ostrellib::favorites
