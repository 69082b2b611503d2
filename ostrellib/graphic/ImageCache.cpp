/*
 * Finds, loads and reference-counts shared images. A Get first tries Hit, which adds a user; on a
 * miss Load builds an image and Insert files it in the still or animated map, recording its
 * address in keys_. Release goes back from address to key to map entry. The current cache and the
 * record reader are globals, so GetFromRecord can load only once a reader is set.
 */
#include "ostrellib/graphic/ImageCache.h"

#include "ostrellib/core/Crc32OfString.h"
#include "ostrellib/files/ResourceFile.h"
#include "ostrellib/graphic/DisplaySettings.h"
#include "ostrellib/graphic/Image.h"

namespace ostrellib::graphic {
namespace {

ImageCache* g_imageCache = nullptr;
ImageCache::RecordBitmapName g_recordBitmapName = nullptr;

} // namespace

ImageCache* SetImageCache(ImageCache* cache) {
  ImageCache* previous = g_imageCache;
  g_imageCache = cache;
  return previous;
}

ImageCache* CurrentImageCache() {
  return g_imageCache;
}

void ImageCache::SetRecordBitmapName(RecordBitmapName reader) {
  g_recordBitmapName = reader;
}

// Defined here, where Image is a complete type, because the maps' unique_ptr members must be able
// to delete it.
ImageCache::ImageCache() = default;
ImageCache::~ImageCache() = default;

Image* ImageCache::Hit(uint64_t key) {
  for (Map* map : {&stills_, &animated_}) {
    auto found = map->find(key);
    if (found != map->end()) {
      ++found->second->refCount;
      return found->second.get();
    }
  }
  return nullptr;
}

Image* ImageCache::GetByName(const char* name, uint32_t qualifier) {
  if (name == nullptr) return nullptr;
  const uint32_t ident = Crc32OfString(name);
  if (Image* cached = Hit(Key(ident, qualifier))) return cached;
  Image* image = Load(name, qualifier);
  // Insert takes ownership only when it succeeds, so a refused image is still ours to delete. An
  // image without pixels is cached too, which spares repeated loads while it has users.
  if (image != nullptr && !Insert(image, ident, qualifier)) {
    delete image;
    return nullptr;
  }
  return image;
}

Image* ImageCache::GetFromRecord(uint32_t ident, uint32_t blockId, ResourceFile* resources) {
  // A cached picture is returned before resources or the reader is looked at, so those matter only
  // on a miss.
  if (Image* cached = Hit(Key(ident, 0))) return cached;
  if (resources == nullptr || g_recordBitmapName == nullptr || !resources->OpenBlock(blockId, 0xFFFFFFFF, 0xFFFFFFFF)) {
    return nullptr;
  }
  Astring name;
  if (!g_recordBitmapName(*resources, name) || name.IsEmpty()) return nullptr;
  Image* image = Load(name.c_str(), 0);
  if (image != nullptr && !Insert(image, ident, 0)) {
    delete image;
    return nullptr;
  }
  return image;
}

Image* ImageCache::Load(const char* name, uint32_t qualifier) {
  auto image = std::make_unique<Image>();
  ResourceFile* file = CurrentContainer(qualifier);
  if (file == nullptr) file = CurrentContainer(kDefaultContainer);
  if (file == nullptr || !file->LoadImage(image.get(), name)) {
    image->Free(false);  // a failed decode may leave a partial record
    if (iconFallback_) {
      // The fallback may delete the record it is given and leave another
      // or none, whatever its result: take back what the reference holds.
      Image* filled = image.release();
      iconFallback_(name, filled);
      if (filled != nullptr) {
        image.reset(filled);
      } else {
        image = std::make_unique<Image>();
      }
    }
  }
  return image.release();
}

bool ImageCache::Insert(Image* image, uint32_t ident, uint32_t qualifier) {
  if (image == nullptr) return false;
  const uint64_t key = Key(ident, qualifier);
  // Both maps are checked, since a still and an animated image could otherwise share one key.
  if (stills_.count(key) != 0 || animated_.count(key) != 0) return false;
  image->cacheKey[0] = ident;
  image->cacheKey[1] = qualifier;
  ++image->refCount;
  totalBytes_ += image->Compact();
  (image->frameCount > 1 ? animated_ : stills_)[key].reset(image);
  keys_[image] = key;
  return true;
}

void ImageCache::Release(Image* image) {
  const auto held = keys_.find(image);
  if (held == keys_.end()) return;
  const uint64_t key = held->second;
  for (Map* map : {&stills_, &animated_}) {
    auto found = map->find(key);
    if (found == map->end()) continue;
    if (found->second.get() != image) return;
    if (image->refCount > 1) {
      --image->refCount;
      return;
    }
    // The size has to come off the total while the image still exists.
    totalBytes_ -= image->Compact();
    image->refCount = 0;
    keys_.erase(held);
    map->erase(found);  // frees the image
    return;
  }
}

bool ImageCache::AnimateAll(uint32_t now) {
  bool changed = false;
  for (auto& entry : animated_) {
    // Animate stands first in the expression so that || cannot skip it once changed is true;
    // otherwise later images would miss their step.
    changed = entry.second->Animate(now) || changed;
  }
  return changed;
}

void ImageCache::ClearFrameChanged() {
  for (auto& entry : animated_) {
    entry.second->frameChanged = 0;
  }
}

} // namespace ostrellib::graphic
