// The map engine's set-up: its own control set reloaded once the busy event
// is clear, and the favourites' category icons as the image cache's second
// source once the engine's configuration is set.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "ostrellib/core/Crc32OfString.h"
#include "ostrellib/favorites/FavCat.h"
#include "ostrellib/favorites/Favorites.h"
#include "ostrellib/favorites/tests/FavoritesFixtures.h"
#include "ostrellib/graphic/DisplaySettings.h"
#include "ostrellib/graphic/Image.h"
#include "ostrellib/graphic/ImageCache.h"
#include "ostrellib/ui/A3Dengine.h"
#include "ostrellib/ui/ControlSet.h"
#include "ostrellib/ui/tests/WidgetFixture.h"
#include "platform/system/ManualEvent.h"
#include "platform/system/Tick.h"
#include "tests/display/EngineTestSupport.h"
#include "tests/maps/ArchiveFixtures.h"

namespace ostrellib::ui {
namespace {

using display_testing::EngineHarness;

// The engine's own control set exists while the configuration has its
// container, and is replaced only once the busy event is clear.
TEST(EngineControlSetTest, ReloadingWaitsForTheBusyEvent) {
  EngineHarness harness(64, 48);
  A3Dengine& engine = harness.engine;
  engine.ReloadControlSet();
  EXPECT_EQ(engine.OwnControlSet(), nullptr);  // no configuration

  testing::TestContainer container;
  container.Open(true, graphic::kFourthContainer);
  engine.ReloadControlSet();
  ActrlSez* first = engine.OwnControlSet();
  ASSERT_NE(first, nullptr);

  platform::ManualEvent busy(true);
  platform::ManualEvent* previous = SetBusyEvent(&busy);
  std::atomic<bool> clearing{false};
  std::thread other([&busy, &clearing] {
    platform::Sleep(150);
    clearing = true;
    busy.Reset();
  });
  engine.ReloadControlSet();
  EXPECT_TRUE(clearing);  // it returned only after the event was cleared
  other.join();
  EXPECT_NE(engine.OwnControlSet(), nullptr);
  SetBusyEvent(previous);
}

// With the engine's configuration set, a picture no container holds comes
// from the favourites' category that owns its name.
TEST(EngineConfigurationTest, CategoryIconsFillTheImageCache) {
  graphic::ImageCache cache;
  graphic::ImageCache* previousCache = graphic::SetImageCache(&cache);
  testing::TestContainer container;
  container.Open(true, graphic::kDefaultContainer);

  const testing::Bytes picture = testing::SolidPicture(5, 3);
  favorites::testing::FixtureCategory fixture;
  fixture.iconIdent = Crc32OfString("engine_cat.api");
  fixture.images = {{"engine_cat.api", fixture.iconIdent, std::string(picture.begin(), picture.end())}};
  const std::string path = archive_fixtures::TempPath("engine_icon_category.db");
  favorites::testing::WriteCategory(path, fixture);
  favorites::Favorites store;
  auto category = std::make_unique<favorites::FavCat>();
  ASSERT_TRUE(category->Open(Astring(path.c_str())));
  store.AttachCategory(std::move(category));
  ASSERT_EQ(store.IconOwners().count("engine_cat.api"), 1u);

  EngineHarness harness(64, 48);
  Image* without = cache.GetByName("engine_cat.api", 0);  // no fallback yet: an empty record
  ASSERT_NE(without, nullptr);
  EXPECT_EQ(without->width, 0u);
  cache.Release(without);

  harness.engine.SetConfiguration(graphic::GetDisplaySettings().configuration);
  Image* icon = cache.GetByName("engine_cat.api", 0);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->width, 5u);
  EXPECT_EQ(icon->height, 3u);
  cache.Release(icon);

  harness.engine.SetConfiguration(nullptr);
  graphic::SetImageCache(previousCache);
}

}  // namespace
}  // namespace ostrellib::ui
