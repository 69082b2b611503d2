// Favourites in the engine's map frame: the store's marks kept for the
// visible area with a margin while favourites are shown at the zoom, only
// the selected favourite's above it, categories closed on the engine's
// thread, and the store's change reaching the engine.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "ostrellib/core/Event.h"
#include "ostrellib/favorites/FavCat.h"
#include "ostrellib/ui/BitmapMarks.h"
#include "ostrellib/ui/FavouriteMarks.h"
#include "ostrellib/ui/MarkLayer.h"
#include "ostrellib/ui/tests/FavouritesDrawingFixture.h"
#include "ostrellib/ui/tests/MarkTestSupport.h"

namespace ostrellib::ui {
namespace {

class FavouritesDrawingTest : public ::testing::Test, public testing::FavouritesDrawingFixture {
protected:
  FavouriteMarks& marks_ = *engine.GetFavouriteMarks();
  MarkLayer& layer_ = *engine.GetMarkLayer();
};

TEST_F(FavouritesDrawingTest, AtTheThresholdTheMarksCoverTheViewWithAMargin) {
  ViewAt(FavouritesLayer());
  Frame();
  EXPECT_EQ(marks_.Store(), &store);
  EXPECT_EQ(store.MapLayer(), &marks_);
  const GeoRect kept = store.LastRect();
  EXPECT_EQ(kept, engine.VisibleRect(80));
  EXPECT_TRUE(kept.ContainsRect(engine.VisibleRect(0)));
  // All eight lie in the margin; of them only 3, 4 and 5 in view.
  EXPECT_EQ(marks_.Count(), 8u);
  AfavBlock* fourth = marks_.Find(KeyOf(4));
  AfavBlock* seventh = marks_.Find(KeyOf(7));
  ASSERT_NE(fourth, nullptr);
  ASSERT_NE(seventh, nullptr);
  EXPECT_TRUE((fourth->flags & kMarkShown) != 0);
  EXPECT_FALSE((seventh->flags & kMarkShown) != 0);

  // A move that stays inside the kept area, and a nearer zoom: no refresh.
  const int32_t margin = kept.lon1 - engine.VisibleRect(0).lon1;
  ASSERT_GT(margin, 0);
  GeoPoint moved = testing::FavouritesDrawingFixture::FavouritePosition(4);
  moved.lon += margin / 2;
  ViewAt(FavouritesLayer(), moved);
  Frame();
  ViewAt(FavouritesLayer() - 1, moved);
  Frame();
  EXPECT_EQ(store.LastRect(), kept);
  EXPECT_EQ(marks_.Find(KeyOf(7)), seventh);

  // Far enough to leave it: refreshed around the new view.
  moved.lon += margin;
  ViewAt(FavouritesLayer(), moved);
  Frame();
  EXPECT_NE(store.LastRect(), kept);
  EXPECT_EQ(store.LastRect(), engine.VisibleRect(80));
  EXPECT_TRUE(store.LastRect().ContainsRect(engine.VisibleRect(0)));
}

TEST_F(FavouritesDrawingTest, AboveTheThresholdOnlyTheSelectedFavouriteKeepsItsMark) {
  testing::RecordingSwitcher screens;
  ViewAt(FavouritesLayer());
  Frame();
  ASSERT_TRUE(layer_.SelectFavouriteMark(KeyOf(7)));

  ViewAt(FavouritesLayer() + 1);
  Frame();
  EXPECT_EQ(store.MarkKeys(), std::set<uint32_t>{KeyOf(7)});
  EXPECT_EQ(layer_.PointMarks().Count(), 1u);
  EXPECT_TRUE(store.LastRect().IsEmpty());
  AfavBlock* kept = marks_.Find(KeyOf(7));
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(layer_.Selected(), kept);

  // Further frames leave the kept mark and the screens alone.
  const std::vector<uint32_t> switched = screens.idents;
  Frame();
  Frame();
  EXPECT_EQ(marks_.Find(KeyOf(7)), kept);
  EXPECT_EQ(layer_.Selected(), kept);
  EXPECT_EQ(screens.idents, switched);

  // Back at the threshold: the zero rectangle contains nothing, so the area
  // is refreshed, and the selection survives it.
  ViewAt(FavouritesLayer());
  Frame();
  EXPECT_EQ(marks_.Count(), 8u);
  EXPECT_EQ(marks_.SelectedFavouriteKey(), KeyOf(7));
}

TEST_F(FavouritesDrawingTest, AboveTheThresholdWithoutASelectionNoFavouriteIsShown) {
  ViewAt(FavouritesLayer());
  Frame();
  ASSERT_EQ(marks_.Count(), 8u);
  ViewAt(FavouritesLayer() + 1);
  Frame();
  EXPECT_EQ(marks_.Count(), 0u);
  EXPECT_TRUE(store.MarkKeys().empty());
  EXPECT_EQ(layer_.PointMarks().Count(), 0u);
  EXPECT_EQ(layer_.PendingMarkId(), 0u);
}

TEST_F(FavouritesDrawingTest, ClosingOnTheEnginesThreadClearsTheMarksFirst) {
  ViewAt(FavouritesLayer());
  Frame();
  ASSERT_TRUE(layer_.SelectFavouriteMark(KeyOf(5)));
  EXPECT_TRUE(store.CloseCategories());
  EXPECT_EQ(store.CategoryCount(), 0u);
  EXPECT_EQ(marks_.Count(), 0u);
  EXPECT_EQ(layer_.PointMarks().Count(), 0u);
  EXPECT_EQ(layer_.Selected(), nullptr);
  EXPECT_TRUE(store.LastRect().IsEmpty());
  Frame();  // nothing left to show, and nothing pointing at closed categories
  EXPECT_EQ(layer_.PointMarks().Count(), 0u);
}

TEST_F(FavouritesDrawingTest, ALayerLetGoTakesItsMarksAlong) {
  ViewAt(FavouritesLayer());
  Frame();
  ASSERT_EQ(layer_.PointMarks().Count(), 8u);
  store.SetMapLayer(nullptr);  // e.g. the engine going away
  EXPECT_EQ(marks_.Store(), nullptr);
  EXPECT_EQ(layer_.PointMarks().Count(), 0u);
  EXPECT_TRUE(store.MarkKeys().empty());
  Frame();  // the next frame binds again
  EXPECT_EQ(marks_.Store(), &store);
  EXPECT_EQ(marks_.Count(), 8u);
}

TEST_F(FavouritesDrawingTest, AChangeRebuildsTheStoreAndRunsTheEnginesReaction) {
  ViewAt(FavouritesLayer());
  Frame();
  int reactions = 0;
  marks_.SetChangedAction([&reactions] { ++reactions; });
  store.ChangeNotifier().Post(std::make_unique<core::Event>());
  EXPECT_EQ(reactions, 1);
  EXPECT_EQ(store.CategoryAt(0)->CategoryId(), 0);  // renumbered by the rebuild
  marks_.SetChangedAction(nullptr);
}

}  // namespace
}  // namespace ostrellib::ui
