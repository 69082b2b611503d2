#include "ostrellib/favorites/Favorites.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

#include "ostrellib/core/ConfigFile.h"
#include "ostrellib/favorites/FavIconSource.h"
#include "ostrellib/favorites/FavLog.h"
#include "ostrellib/files/Afile.h"
#include "ostrellib/files/FileSystem.h"

LMV_DEFINE_LOG_MODULE(g_logFavorites, "Favorites");

namespace ostrellib::favorites {
namespace {

// Read by the updater's thread, so the pointer itself is atomic; the store
// behind it is not (see Favorites.h).
std::atomic<Favorites*> g_favoritesInstance{nullptr};
std::atomic<FavIconSource*> g_favIconSource{nullptr};

// A category name becomes a file name in the folder: it must stay there.
bool IsPlainFileName(const Astring& name) {
  const char* text = name.c_str();
  return *text != '\0' && std::strpbrk(text, "/\\") == nullptr && std::strcmp(text, ".") != 0 &&
         std::strcmp(text, "..") != 0;
}

const char* LastComponent(const Astring& path) {
  const char* slash = std::strrchr(path.c_str(), '/');
  return slash != nullptr ? slash + 1 : path.c_str();
}

} // namespace

FavIconSource* SetFavIconSource(FavIconSource* source) {
  return g_favIconSource.exchange(source);
}

FavIconSource* CurrentFavIconSource() {
  return g_favIconSource.load();
}

bool CompareCategories(const FavCat* a, const FavCat* b) {
  if (a->CatPriority() != b->CatPriority()) return a->CatPriority() < b->CatPriority();
  return std::strcmp(a->CatName().c_str(), b->CatName().c_str()) < 0;
}

Astring Favorites::FolderPath() {
  const char* data = GetDataDirectory();
  Astring folder = data != nullptr ? data : "";
  folder.AppendPath("Favorites");
  folder.Append("/");
  return folder;
}

Favorites::Favorites() {
  g_favoritesInstance.store(this);
  folder_ = FolderPath();
  MakeDirectory(folder_.c_str());
  changeNotifier_.AddListener(this, &Favorites::OnChanged);
}

Favorites::~Favorites() {
  // A store bound to a map layer is destroyed on the engine's thread (or
  // after the engine let go of it); otherwise the engine may not answer any
  // more, and the categories have to close here all the same.
  if (!CloseCategories()) CloseHere();
  if (mapLayer_ != nullptr) std::exchange(mapLayer_, nullptr)->Detached(this);
  g_favoritesInstance.store(nullptr);
}

Favorites* Favorites::Instance() {
  return g_favoritesInstance.load();
}

int32_t Favorites::Load() {
  {
    Afile finder;
    const Astring pattern = folder_ + "*";
    while (finder.FindNext(pattern.c_str())) {
      if (finder.IsDirectoryEntry()) continue;
      auto category = std::make_unique<FavCat>();
      if (category->Open(finder.Name())) AttachCategory(std::move(category));
    }
  }
  if (categories_.empty()) AddCategory("My POI");
  MakeDirectory(GetImportPath().c_str());

  home_.reset();
  home_ = LoadSpecial("home", kKindHome, kHomeCategoryId);
  work_.reset();
  work_ = LoadSpecial("work", kKindWork, kWorkCategoryId);

  LoadIconsFromContainer("all", "FAV", 2);
  LoadIconsFromContainer("favorites", "FAV2", 3);
  const auto found = icons_.find(kDefaultIconIdent);
  if (found != icons_.end()) {
    defaultIcon_ = found->second;
  } else {
    LMV_LOG(g_logFavorites, ostrellib::debug::kError, "No default icon with ident %08X were found for favorites.",
            kDefaultIconIdent);
  }
  CreateLayerSettings();
  rebuildMap();
  return static_cast<int32_t>(categories_.size());
}

std::unique_ptr<FavCat> Favorites::LoadSpecial(const char* name, uint32_t kind, int32_t categoryId) {
  Astring subFolder = folder_ + name;
  MakeDirectory(subFolder.c_str());
  if (!IsDirectory(subFolder)) return nullptr;
  Afile finder;
  const Astring pattern = subFolder + "/*";
  while (finder.FindNext(pattern.c_str())) {
    if (std::strcmp(LastComponent(finder.Name()), name) != 0) continue;
    auto category = std::make_unique<FavCat>();
    category->SetKind(kind);
    category->SetCategoryId(categoryId);
    if (category->Open(finder.Name())) return category;
    if (kind == kKindHome) {
      LMV_LOG(g_logFavorites, ostrellib::debug::kError, "Home favorites failed to load.");
    } else {
      LMV_LOG(g_logFavorites, ostrellib::debug::kError, "Work favorites failed to load.");
    }
  }
  return nullptr;
}

FavCat* Favorites::AddCategory(const Astring& name) {
  if (name == kDebugModeCategory) {
    if (Aini* settings = GetConfigIni()) settings->SetString("SYSTEM", "DebugMode", "1");
  }
  if (FavCat* existing = FindCategory(name)) return existing;
  if (!IsPlainFileName(name)) return nullptr;
  if (!CreateCategoryFile(name)) return nullptr;
  auto category = std::make_unique<FavCat>();
  category->SetPath(folder_ + name);
  if (!category->CreateSchema()) return nullptr;
  FavCat* added = category.get();
  categories_.push_back(std::move(category));
  rebuildMap();
  return added;
}

bool Favorites::CreateCategoryFile(const Astring& name) {
  const Astring path = folder_ + name;
  Afile file;
  if (file.Exists(path.c_str())) {
    // A file of that name that did not open as a category is left alone:
    // only an empty one (left by an earlier attempt) is made a category.
    file.OpenRead(path.c_str());
    const bool empty = file.IsOpen() && file.GetSize() == 0;
    if (!empty) {
      LMV_LOG(g_logFavorites, ostrellib::debug::kError, "Category file %s exists and is not a category.", path);
    }
    return empty;
  }
  return file.Create(path.c_str());
}

FavCat* Favorites::FindCategory(const Astring& name) const {
  const auto found = categoryIndex_.find(name);
  if (found != categoryIndex_.end() && found->second >= 0 &&
      static_cast<size_t>(found->second) < categories_.size()) {
    return categories_[static_cast<size_t>(found->second)].get();
  }
  if (home_ && home_->CatName() == name) return home_.get();
  if (work_ && work_->CatName() == name) return work_.get();
  return nullptr;
}

bool Favorites::CloseCategories() {
  if (mapCalls_.Run([this] { CloseHere(); }, closeWait_)) return true;
  LMV_LOG(g_logFavorites, ostrellib::debug::kError,
          "Favorites categories left open: the map engine did not clear its marks within %lld ms.",
          static_cast<long long>(closeWait_.count()));
  return false;
}

void Favorites::SetMapLayer(FavMapLayer* layer) {
  if (layer == mapLayer_) return;
  // The marks belong to the layer that made them: they go with it, and so
  // does the area they covered, so that the next frame makes them anew.
  ClearMarks();
  lastRect_ = GeoRect();
  FavMapLayer* previous = std::exchange(mapLayer_, layer);
  if (previous != nullptr) previous->Detached(this);
  if (layer != nullptr) {
    mapCalls_.Bind();
    layer->Attached(this);
  } else {
    // Calls still handed over run here, on the owner thread, without a layer.
    mapCalls_.Unbind();
  }
}

void Favorites::OnChanged(core::Event*) {
  rebuildMap();
  if (mapLayer_ != nullptr) mapLayer_->StoreChanged();
}

void Favorites::CloseHere() {
  // Favourite marks point at their categories: they go first, and with
  // them the rectangle they covered, so that the next frame refreshes.
  ClearMarks();
  lastRect_ = GeoRect();
  categoryIndex_.clear();
  iconOwners_.clear();
  categories_.clear();
  home_.reset();
  work_.reset();
  layerSettings_.reset();
}

Astring Favorites::GetImportPath() const {
  return folder_ + "Import/";
}

void Favorites::AttachCategory(std::unique_ptr<FavCat> category) {
  for (const FavIconEntry& entry : category->Images()) {
    iconOwners_[entry.name.c_str()] = category.get();
    icons_[entry.ident] = entry;
  }
  categories_.push_back(std::move(category));
}

void Favorites::rebuildMap() {
  categoryIndex_.clear();
  iconOwners_.clear();
  std::sort(categories_.begin(), categories_.end(),
            [](const std::unique_ptr<FavCat>& a, const std::unique_ptr<FavCat>& b) {
              return CompareCategories(a.get(), b.get());
            });
  for (size_t i = 0; i < categories_.size(); ++i) {
    FavCat* category = categories_[i].get();
    categoryIndex_[category->CatName()] = static_cast<int32_t>(i);
    category->SetCategoryId(static_cast<int32_t>(i));
    for (const FavIconEntry& entry : category->Images()) iconOwners_[entry.imageName.c_str()] = category;
    if (!category->CheckMissingIcon()) {
      LMV_LOG(g_logFavorites, ostrellib::debug::kWarning, "Favorites category %s had invalid icon.",
              category->CatName());
    }
  }
  for (FavCat* special : {home_.get(), work_.get()}) {
    if (special == nullptr) continue;
    special->CheckMissingIcon();
    special->CollectIconNames(iconOwners_);
  }
}

bool Favorites::LoadIconsFromContainer(const char* rootName, const char* setName, uint32_t setNumber) {
  FavIconSource* source = CurrentFavIconSource();
  if (source == nullptr) return true;  // no engine configuration: no container icon to read
  std::vector<FavIconEntry> loaded;
  const bool all = source->LoadIconSet(rootName, setName, setNumber, loaded);
  for (FavIconEntry& entry : loaded) {
    iconOwners_[entry.imageName.c_str()] = nullptr;
    entry.source = setNumber;
    entry.storedIdent = 0;
    icons_[entry.ident] = entry;
  }
  return all;
}

bool Favorites::CreateLayerSettings() {
  layerSettings_ = std::make_unique<FavoritesLayerSettings>();
  layerSettings_->source = defaultIcon_.imageName;
  layerSettings_->enabled = defaultIcon_.anchorX != 0 && defaultIcon_.anchorY != 0;
  layerSettings_->firstValue = static_cast<uint32_t>(defaultIcon_.anchorX);
  layerSettings_->secondValue = static_cast<uint32_t>(defaultIcon_.anchorY);
  layerSettings_->title = "Favorites";
  return true;
}

} // namespace ostrellib::favorites
