// The mark layer's overlap test through its grid of placed boxes, against
// the plain walk over every mark before the tested one, on random scenes:
// boxes (some inside out), levels with level-0 marks and unlinked marks,
// margins down to -128 and up to 127, a selected mark, marks left shown
// from a previous frame, and grids over areas that cover the boxes or not.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "ostrellib/ui/LabelGrid.h"
#include "ostrellib/ui/MarkLayer.h"
#include "ostrellib/ui/tests/MarkTestSupport.h"

namespace ostrellib::ui {
namespace {

using testing::BoxMark;
using testing::WalkOverlaps;

class Scene {
public:
  explicit Scene(uint32_t seed) : random_(seed) {}

  int32_t Between(int32_t low, int32_t high) { return std::uniform_int_distribution<int32_t>(low, high)(random_); }
  bool OneIn(int32_t n) { return Between(1, n) == 1; }

  int8_t Margin() {
    if (OneIn(20)) return int8_t(Between(-128, 127));
    return int8_t(Between(-8, 10));
  }

  void Place(AmsBlok* mark) {
    mark->screenX = int16_t(Between(-60, 860));
    mark->screenY = int16_t(Between(-60, 540));
  }

  // Fills the layer with 1..250 marks; returns them in the order added.
  std::vector<AmsBlok*> Fill(MarkLayer& layer) {
    const int32_t count = Between(1, 250);
    const int32_t topLevel = std::vector<int32_t>{1, 3, 12, 127}[size_t(Between(0, 3))];
    const int32_t selected = OneIn(2) ? Between(0, count - 1) : -1;
    constexpr uint32_t kSelectedId = 0x7001;
    if (selected >= 0) layer.SelectFavouriteMark(kSelectedId);  // pending until the mark arrives
    std::vector<AmsBlok*> marks;
    for (int32_t i = 0; i < count; ++i) {
      const uint8_t level = OneIn(6) ? 0 : (OneIn(25) ? uint8_t(Between(128, 255)) : uint8_t(Between(1, topLevel)));
      // Now and then a box whose right or bottom edge lies before its left or top.
      const int32_t width = OneIn(15) ? Between(-20, -1) : Between(0, 70);
      const int32_t height = OneIn(15) ? Between(-20, -1) : Between(0, 30);
      auto* mark = new BoxMark(level, kMarkPoint, width, height);
      mark->anchorX = int16_t(Between(-5, 40));
      mark->anchorY = int16_t(Between(-5, 15));
      mark->marginX = Margin();
      mark->marginY = Margin();
      Place(mark);
      if (OneIn(3)) mark->flags |= kMarkShown;  // left from a previous frame
      EXPECT_TRUE(layer.AddMark(mark, i == selected ? kSelectedId : 0));
      marks.push_back(mark);
    }
    // A few marks leave the list, some of them still flagged as shown.
    for (AmsBlok* mark : marks) {
      if (OneIn(12)) layer.UnlinkOrdered(mark);
    }
    return marks;
  }

  ScreenRect Area() {
    switch (Between(0, 3)) {
      case 0:
        return ScreenRect{0, 0, 800, 480};
      case 1:
        return ScreenRect{};  // one cell
      case 2:
        return ScreenRect{200, 100, 260, 130};  // most boxes beyond it
      default:
        return ScreenRect{-30000, -30000, 30000, 30000};  // large cells
    }
  }

private:
  std::mt19937 random_;
};

// Places the linked marks in list order as a frame does (the selected mark
// keeps its state; each other mark is hidden, then tried at up to three
// places and shown at the first free one), asking the layer and the walk at
// every try; returns how many answers differed.
int PlaceAndCompare(Scene& scene, MarkLayer& layer, const ScreenRect& area, std::vector<AmsBlok*>& marks, int& asked) {
  int differ = 0;
  layer.BeginPlacement(area);
  for (AmsBlok* mark = layer.Head(); mark != nullptr; mark = mark->NextMark()) {
    if (mark == layer.Selected()) continue;
    mark->flags &= uint16_t(~kMarkShown);
    const int32_t tries = scene.Between(1, 3);
    for (int32_t t = 0; t < tries; ++t) {
      if (t > 0) scene.Place(mark);
      const bool walk = WalkOverlaps(layer, mark);
      const bool grid = layer.Overlaps(mark);
      ++asked;
      if (walk != grid) ++differ;
      if (!grid) {
        layer.ShowPlaced(mark);
        break;
      }
    }
  }
  layer.EndPlacement();
  // Single questions outside a pass, about linked and unlinked marks alike.
  for (int32_t k = 0; k < 8; ++k) {
    const AmsBlok* mark = marks[size_t(scene.Between(0, int32_t(marks.size()) - 1))];
    ++asked;
    if (WalkOverlaps(layer, mark) != layer.Overlaps(mark)) ++differ;
  }
  return differ;
}

TEST(LabelGrid, PlacementAnswersAsTheWalkOnRandomScenes) {
  int asked = 0;
  int shown = 0;
  for (uint32_t seed = 1; seed <= 1200; ++seed) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    Scene scene(seed);
    MarkLayer layer;
    std::vector<AmsBlok*> marks = scene.Fill(layer);
    const ScreenRect area = scene.Area();
    // Two frames: the second starts from the first one's shown marks.
    EXPECT_EQ(PlaceAndCompare(scene, layer, area, marks, asked), 0);
    EXPECT_EQ(PlaceAndCompare(scene, layer, area, marks, asked), 0);
    for (const AmsBlok* mark : marks) shown += (mark->flags & kMarkShown) != 0;
  }
  EXPECT_GT(asked, 150000);
  EXPECT_GT(shown, 10000);
}

TEST(LabelGrid, LinkingOrUnlinkingDuringAPassKeepsTheAnswers) {
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    Scene scene(seed);
    MarkLayer layer;
    std::vector<AmsBlok*> marks = scene.Fill(layer);
    layer.BeginPlacement(ScreenRect{0, 0, 800, 480});
    for (AmsBlok* mark : marks) {
      // A shown mark joins or leaves the list in the middle of the pass.
      AmsBlok* other = marks[size_t(scene.Between(0, int32_t(marks.size()) - 1))];
      other->flags |= kMarkShown;
      if (other->IsLinked()) {
        layer.UnlinkOrdered(other);
      } else {
        layer.LinkOrdered(other);
      }
      EXPECT_EQ(layer.Overlaps(mark), WalkOverlaps(layer, mark));
      if (!layer.Overlaps(mark)) layer.ShowPlaced(mark);
    }
    layer.EndPlacement();
  }
}

TEST(LabelGrid, MarginsOfTheListedMarksWidenTheSearch) {
  // The listed mark's margin reaches 2 x 40 pixels; the tested mark's own is
  // negative. A grid that searched only by the tested mark's margin would
  // miss it.
  MarkLayer layer;
  auto* placed = new BoxMark(10, kMarkPoint, 10, 10);
  auto* tested = new BoxMark(10, kMarkPoint, 10, 10);
  placed->marginX = placed->marginY = 40;
  tested->marginX = tested->marginY = -20;
  tested->screenX = 85;  // 75 pixels right of the placed box
  layer.AddPointMark(placed, nullptr);
  layer.AddPointMark(tested, nullptr);
  layer.BeginPlacement(ScreenRect{0, 0, 800, 480});
  layer.ShowPlaced(placed);
  EXPECT_TRUE(layer.Overlaps(tested));
  tested->screenX = 90;  // 80 pixels: touching
  EXPECT_FALSE(layer.Overlaps(tested));
  layer.EndPlacement();
}

}  // namespace
}  // namespace ostrellib::ui
