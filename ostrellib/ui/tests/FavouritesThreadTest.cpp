// The updater closes the favourites' categories from its own thread while
// the engine shows favourite marks on its thread: the closing runs on the
// engine's thread at its next frame, the marks cleared first, and the
// caller waits for it; without frames it gives up, leaving all as it was.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "ostrellib/ui/FavouriteMarks.h"
#include "ostrellib/ui/MarkLayer.h"
#include "ostrellib/ui/tests/FavouritesDrawingFixture.h"

namespace ostrellib::ui {
namespace {

using std::chrono::milliseconds;

class FavouritesThreadTest : public ::testing::Test, public testing::FavouritesDrawingFixture {
protected:
  // Frames with a changing view (refreshes, and the threshold crossed)
  // until `done`, at most a few seconds.
  void FramesUntil(const std::atomic<int>& done, int expected) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int frame = 0; done.load() < expected && std::chrono::steady_clock::now() < deadline; ++frame) {
      GeoPoint centre = FavouritePosition(1 + frame % 8);
      ViewAt(FavouritesLayer() + (frame % 5 == 4 ? 1 : 0), centre);
      Frame();
      if (frame % 3 == 0) engine.GetMarkLayer()->SelectFavouriteMark(KeyOf(1 + frame % 8));
    }
  }
};

TEST_F(FavouritesThreadTest, ClosingFromAnotherThreadRunsOnTheEnginesThreadDuringFrames) {
  ViewAt(FavouritesLayer());
  Frame();
  ASSERT_EQ(engine.GetFavouriteMarks()->Count(), 8u);

  std::atomic<int> done{0};
  std::atomic<int> closed{0};
  auto closer = [&] {
    std::this_thread::sleep_for(milliseconds(20));
    if (store.CloseCategories()) closed.fetch_add(1);
    done.fetch_add(1);
  };
  std::thread updater(closer);
  std::thread second(closer);  // two at once: each waits for its own turn
  FramesUntil(done, 2);
  updater.join();
  second.join();

  EXPECT_EQ(closed.load(), 2);
  EXPECT_EQ(store.CategoryCount(), 0u);
  EXPECT_EQ(engine.GetFavouriteMarks()->Count(), 0u);
  EXPECT_EQ(engine.GetMarkLayer()->PointMarks().Count(), 0u);
  EXPECT_EQ(engine.GetMarkLayer()->Selected(), nullptr);
  Frame();  // nothing to show any more
  EXPECT_EQ(engine.GetMarkLayer()->PointMarks().Count(), 0u);
}

TEST_F(FavouritesThreadTest, WithoutFramesTheClosingIsRefusedAndNothingChanges) {
  ViewAt(FavouritesLayer());
  Frame();
  store.SetCloseWait(milliseconds(30));
  bool result = true;
  std::thread updater([&] { result = store.CloseCategories(); });
  updater.join();
  EXPECT_FALSE(result);
  EXPECT_EQ(store.CategoryCount(), 1u);
  EXPECT_EQ(engine.GetFavouriteMarks()->Count(), 8u);

  Frame();  // the withdrawn request does not run late
  EXPECT_EQ(store.CategoryCount(), 1u);
  EXPECT_EQ(engine.GetFavouriteMarks()->Count(), 8u);

  EXPECT_TRUE(store.CloseCategories());  // on the engine's thread: at once
  EXPECT_EQ(store.CategoryCount(), 0u);
  EXPECT_EQ(engine.GetFavouriteMarks()->Count(), 0u);
}

// Frames that draw no map still serve the store's calls.
TEST_F(FavouritesThreadTest, FramesWithoutTheMapServeAClosingToo) {
  ViewAt(FavouritesLayer());
  Frame();
  std::atomic<int> done{0};
  bool result = false;
  std::thread updater([&] {
    result = store.CloseCategories();
    done = 1;
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (done.load() == 0 && std::chrono::steady_clock::now() < deadline) engine.ServeFavouriteCalls();
  updater.join();
  EXPECT_TRUE(result);
  EXPECT_EQ(store.CategoryCount(), 0u);
  EXPECT_EQ(engine.GetFavouriteMarks()->Count(), 0u);
}

// The engine letting go of the store (going away) runs a closing that waits.
TEST_F(FavouritesThreadTest, AClosingWaitingWhenTheEngineLetsGoRunsThen) {
  ViewAt(FavouritesLayer());
  Frame();
  std::atomic<bool> waiting{false};
  bool result = false;
  std::thread updater([&] {
    waiting = true;
    result = store.CloseCategories();
  });
  while (!waiting) std::this_thread::yield();
  std::this_thread::sleep_for(milliseconds(20));
  engine.GetFavouriteMarks()->BindStore(nullptr);
  updater.join();
  EXPECT_TRUE(result);
  EXPECT_EQ(store.CategoryCount(), 0u);
  EXPECT_EQ(engine.GetMarkLayer()->PointMarks().Count(), 0u);
}

}  // namespace
}  // namespace ostrellib::ui
