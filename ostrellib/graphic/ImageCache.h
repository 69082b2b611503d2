// ImageCache: the pictures that widgets, map marks and the map view share,
// each loaded once and counted by its users. A picture is keyed by (ident,
// qualifier): the ident is the CRC of its name (or a caller's ident), the
// qualifier the resource container it came from. Stills (at most one frame)
// and animated pictures are kept apart, so that animation walks only the
// latter. Every image a Get returns is matched by one Release.
//
// Pictures come from the engine's resource containers; a picture that no
// container holds is asked of the icon fallback (the favourites' category
// icons), and is cached even when neither supplied pixels.
//
// Thread model: the thread that drives the display engine; no locks.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>

#include "ostrellib/core/Astring.h"

class Image;
class ResourceFile;

namespace ostrellib::graphic {

class ImageCache {
public:
  // Fills `image` (or replaces it) with the named picture; false when it has
  // none. It owns the record it is given: it may delete it and leave another
  // record, or null, in `image`.
  using IconFallback = std::function<bool(const char* name, Image*& image)>;
  // Reads the widget record of the block the file has open and gives its
  // bitmap name; false when the record has none. The widgets install it.
  using RecordBitmapName = bool (*)(ResourceFile& file, Astring& name);

  ImageCache();
  ~ImageCache();
  ImageCache(const ImageCache&) = delete;
  ImageCache& operator=(const ImageCache&) = delete;

  // The picture of a name from the container `qualifier` names; one more user.
  // Null for a null name.
  Image* GetByName(const char* name, uint32_t qualifier);
  // The picture named by the widget record in block `blockId` of `resources`,
  // cached under (ident, 0); null when the block, its widget or its bitmap
  // name is missing.
  Image* GetFromRecord(uint32_t ident, uint32_t blockId, ResourceFile* resources);
  // A new record filled from the container `qualifier` names (else container
  // 0), else from the icon fallback; returned even without pixels.
  Image* Load(const char* name, uint32_t qualifier);
  // Caches an image under (ident, qualifier) with one user; the cache owns
  // it. False, and nothing cached, when the key holds another image.
  bool Insert(Image* image, uint32_t ident, uint32_t qualifier);
  // One user less; the last user's release frees the image. An image the
  // cache does not hold (also one released already) is left alone: it is
  // looked up by its address, never read.
  void Release(Image* image);
  // Animates every animated image; true when one changed its frame.
  bool AnimateAll(uint32_t now);
  void ClearFrameChanged();

  // Whether the image is one the cache holds.
  bool Holds(const Image* image) const { return keys_.count(image) != 0; }
  uint32_t TotalBytes() const { return totalBytes_; }
  size_t StillCount() const { return stills_.size(); }
  size_t AnimatedCount() const { return animated_.size(); }
  void SetIconFallback(IconFallback fallback) { iconFallback_ = std::move(fallback); }
  static void SetRecordBitmapName(RecordBitmapName reader);

private:
  using Map = std::map<uint64_t, std::unique_ptr<Image>>;
  static uint64_t Key(uint32_t ident, uint32_t qualifier) { return (uint64_t{qualifier} << 32) | ident; }
  Image* Hit(uint64_t key);

  Map stills_;
  Map animated_;
  std::unordered_map<const Image*, uint64_t> keys_;  // every cached image's key
  uint32_t totalBytes_ = 0;
  IconFallback iconFallback_;
};

// The engine's cache (not owned; null for none); returns the previous one.
ImageCache* SetImageCache(ImageCache* cache);
ImageCache* CurrentImageCache();

} // namespace ostrellib::graphic
