// The image cache over a real container: one load for two users, releases,
// stills and animated pictures, record images and the icon fallback.
#include <gtest/gtest.h>

#include "ostrellib/core/Crc32OfString.h"
#include "ostrellib/graphic/Image.h"
#include "ostrellib/graphic/ImageCache.h"
#include "ostrellib/ui/Backgrounds.h"
#include "ostrellib/ui/tests/WidgetFixture.h"

namespace ostrellib::ui::testing {
namespace {

using graphic::ImageCache;

class ImageCacheTest : public ::testing::Test {
protected:
  void SetUp() override {
    container_.Picture("still_one", SolidPicture(4, 3));
    container_.Picture("moving_one", SolidPicture(2, 2, 3));
    // Only this record names a bitmap; 0x501 is left without one so that a record that exists but
    // has no picture can be told from a missing record.
    container_.Record(0x500, RecordWriter().Id(0x500).Type(31).Bitmap("still_one").Build());
    container_.Record(0x501, RecordWriter().Id(0x501).Type(32).Build());
    container_.Open(true);
  }
  TestContainer container_;
  ImageCache cache_;
};

TEST_F(ImageCacheTest, TwoUsersShareOneLoad) {
  Image* a = cache_.GetByName("still_one", 0);
  Image* b = cache_.GetByName("still_one", 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->refCount, 2u);
  EXPECT_EQ(a->cacheKey[0], Crc32OfString("still_one"));
  EXPECT_EQ(cache_.StillCount(), 1u);
  // The bytes are counted once per picture, not once per user.
  EXPECT_EQ(cache_.TotalBytes(), a->Compact());
  cache_.Release(a);
  EXPECT_EQ(cache_.StillCount(), 1u);
  cache_.Release(b);
  EXPECT_EQ(cache_.StillCount(), 0u);
  EXPECT_EQ(cache_.TotalBytes(), 0u);
  cache_.Release(b);  // released twice: nothing held, nothing read
  EXPECT_EQ(cache_.GetByName(nullptr, 0), nullptr);
}

TEST_F(ImageCacheTest, AnimatedPicturesAreKeptApartAndAnimated) {
  Image* still = cache_.GetByName("still_one", 0);
  Image* moving = cache_.GetByName("moving_one", 0);
  ASSERT_NE(moving, nullptr);
  EXPECT_EQ(cache_.StillCount(), 1u);
  EXPECT_EQ(cache_.AnimatedCount(), 1u);
  EXPECT_EQ(cache_.TotalBytes(), still->Compact() + moving->Compact());
  EXPECT_TRUE(cache_.AnimateAll(1));   // starts
  EXPECT_FALSE(cache_.AnimateAll(5));
  // The first call set the start at tick 1, so 5 is only 4 ticks on and changes nothing, while 12
  // is 11 ticks on and moves frame 0 to 1.
  EXPECT_TRUE(cache_.AnimateAll(12));  // past the 10-tick frame
  EXPECT_EQ(moving->currentFrame, 1u);
  cache_.ClearFrameChanged();
  EXPECT_EQ(moving->frameChanged, 0);
  cache_.Release(still);
  cache_.Release(moving);
  EXPECT_EQ(cache_.TotalBytes(), 0u);
}

TEST_F(ImageCacheTest, MissingPicturesAreCachedEmptyOrComeFromTheFallback) {
  // A name that is not found still gives a record that must be released, so callers have to test
  // its pixels, not the pointer.
  Image* missing = cache_.GetByName("nowhere", 0);
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->pixels, nullptr);
  // The fallback is handed an image that already exists and fills it in place; returning true says
  // that it did.
  cache_.SetIconFallback([](const char* name, Image*& image) {
    return std::string(name) == "fav_icon" && image->Allocate(5, 5, 1);
  });
  Image* icon = cache_.GetByName("fav_icon", 0);
  EXPECT_EQ(icon->width, 5u);
  cache_.Release(missing);
  cache_.Release(icon);
}

TEST_F(ImageCacheTest, RecordImagesFollowTheRecordsClass) {
  ResourceFile* file = graphic::CurrentContainer(graphic::kDefaultContainer);
  Image* image = cache_.GetFromRecord(77, 0x500, file);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 4u);
  EXPECT_EQ(image->cacheKey[0], 77u);
  // Ident 77 is looked up before the record, so the absent 0x999 does not matter. The hit takes a
  // second reference, hence the two releases below.
  EXPECT_EQ(cache_.GetFromRecord(77, 0x999, file), image);  // cached under its ident
  // Unlike a lookup by name, a record without a picture gives null and caches nothing, so there is
  // nothing to release.
  EXPECT_EQ(cache_.GetFromRecord(78, 0x501, file), nullptr);  // a solid background has no bitmap
  EXPECT_EQ(cache_.GetFromRecord(79, 0x999, file), nullptr);  // no such block
  cache_.Release(image);
  cache_.Release(image);
  EXPECT_EQ(cache_.StillCount(), 0u);
}

TEST_F(ImageCacheTest, ABitmapBackgroundFreesOnlyItsOwnImages) {
  // The background works with the installed cache, not one passed to it, so this one must stay
  // installed until the inner scope has destroyed b.
  graphic::ImageCache* previous = graphic::SetImageCache(&cache_);
  {
    BitmapBackground b;
    b.SetBitmapName("still_one", false);
    ASSERT_TRUE(b.LoadByName(0));
    EXPECT_EQ(b.fromCache, 1);
    b.SetBitmapImage(new Image());  // its own image: the cache's goes back
    EXPECT_EQ(b.fromCache, 0);
    EXPECT_EQ(cache_.StillCount(), 0u);
    Image* shared = cache_.GetByName("still_one", 0);
    // The background takes over the reference GetByName gave: the count stays 1, and the test must
    // not release it as well.
    b.SetBitmapImage(shared);  // the cache's image: never deleted here
    EXPECT_EQ(b.fromCache, 1);
    EXPECT_EQ(shared->refCount, 1u);
  }
  // Destroying b returned that last reference, which removed the picture from the cache.
  EXPECT_EQ(cache_.StillCount(), 0u);
  graphic::SetImageCache(previous);
}

} // namespace
} // namespace ostrellib::ui::testing
