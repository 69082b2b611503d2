/*
 * Checks how MarkLayer owns marks, links them in level order and moves the selection among them.
 * Marks are allocated with new and handed to the layer, which deletes them on removal or when it
 * is destroyed itself. Owning and linking are separate states: a mark of level 200 or of a hidden
 * entry is held by the layer but absent from the ordered list. Entries belong to the tests and are
 * destroyed before the layer, so a test that ties marks to an entry removes them while it still
 * exists. Overlaps and label levels are checked from tables of cases.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ostrellib/favorites/FavCat.h"
#include "ostrellib/ui/BitmapMarks.h"
#include "ostrellib/ui/MarkLayer.h"
#include "ostrellib/ui/tests/MarkTestSupport.h"

namespace ostrellib::ui {
namespace {

using testing::BoxMark;
using testing::MakeEntry;
using testing::RecordingSwitcher;

// Follows the links from the head, so it returns the linked marks only; a mark that is owned but
// unlinked does not appear.
std::vector<AmsBlok*> Ordered(const MarkLayer& layer) {
  std::vector<AmsBlok*> marks;
  for (AmsBlok* mark = layer.Head(); mark != nullptr; mark = mark->NextMark()) marks.push_back(mark);
  return marks;
}

TEST(MarkLayer, LinksByLevelKeepingTheOrderWithinALevel) {
  MarkLayer layer;
  auto* firstFive = new BoxMark(5, kMarkPoint);
  auto* three = new BoxMark(3, kMarkPoint);
  auto* secondFive = new BoxMark(5, kMarkPoint);
  auto* zero = new BoxMark(0, kMarkPoint);
  auto* unordered = new BoxMark(200, kMarkPoint);
  for (AmsBlok* mark : {static_cast<AmsBlok*>(firstFive), static_cast<AmsBlok*>(three),
                        static_cast<AmsBlok*>(secondFive), static_cast<AmsBlok*>(zero),
                        static_cast<AmsBlok*>(unordered)}) {
    ASSERT_TRUE(layer.AddPointMark(mark, nullptr));
  }
  // Added as 5, 3, 5, 0, 200: the levels come out ascending, and the second 5 goes behind the
  // first instead of in front of it.
  EXPECT_EQ(Ordered(layer), (std::vector<AmsBlok*>{zero, three, firstFive, secondFive}));
  EXPECT_EQ(layer.LevelAt(5).count, 2u);
  EXPECT_EQ(layer.LevelAt(5).first, firstFive);
  EXPECT_EQ(layer.PointMarks().Count(), 5u);  // level 200 is owned, never linked
  EXPECT_FALSE(unordered->IsLinked());
  EXPECT_TRUE(firstFive->IsLinked());
}

TEST(MarkLayer, RemovingMarksMovesTheLevelHeads) {
  // The live count is a static total, so the checks below compare against this starting value
  // rather than against zero.
  const int live = BoxMark::Live();
  {
    MarkLayer layer;
    std::vector<BoxMark*> sevens;
    for (int i = 0; i < 3; ++i) {
      sevens.push_back(new BoxMark(7, kMarkPoint));
      layer.AddPointMark(sevens.back(), nullptr);
    }
    auto* only = new BoxMark(9, kMarkPoint);
    layer.AddPointMark(only, nullptr);
    EXPECT_TRUE(layer.RemoveMark(sevens[0]));
    // Taking out the first mark of a level must pass the head on to its successor; the old head is
    // deleted and would leave a dangling pointer.
    EXPECT_EQ(layer.LevelAt(7).first, sevens[1]);
    EXPECT_EQ(layer.LevelAt(7).count, 2u);
    EXPECT_TRUE(layer.RemoveMark(only));
    EXPECT_EQ(layer.LevelAt(9).first, nullptr);
    EXPECT_EQ(layer.LevelAt(9).count, 0u);
    EXPECT_EQ(layer.PointMarks().Count(), 2u);
    // Four marks were made and two removed, so removal deletes at once and does not wait for the
    // layer's end.
    EXPECT_EQ(BoxMark::Live(), live + 2);
  }
  EXPECT_EQ(BoxMark::Live(), live);  // the layer deletes what it owns
}

TEST(MarkLayer, RefusesMarksOfTheWrongKind) {
  MarkLayer layer;
  // Both marks live on the stack, so the layer must neither keep nor delete them.
  BoxMark label(90, 0, 10, 10, 7);
  BoxMark point(10, kMarkPoint);
  auto entry = MakeEntry(10, 1);
  EXPECT_FALSE(layer.AddPointMark(&label, nullptr));
  EXPECT_FALSE(layer.AddLineLabel(&point, entry.get(), 0));
  EXPECT_EQ(entry->MarkCount(), 0);
  EXPECT_TRUE(layer.RemoveMark(&label));  // a line label is left alone
}

TEST(MarkLayer, FavouriteSelectedOnArrivalAfterItWasAskedFor) {
  // Never passed to the layer, yet it records the layer's screen changes. Being declared first, it
  // outlives the layer.
  RecordingSwitcher screens;
  ostrellib::favorites::FavCat category;
  category.SetCategoryId(3);
  MarkLayer layer;
  // The category id fills the top byte and the favourite's own id the bits below: category 3 and
  // 0x42 give 0x03000042.
  const uint32_t markId = (3u << 24) | 0x000042;
  // False means that no such mark is linked yet; the id is kept until a mark arrives with it. The
  // request for 0 that follows is refused and does not disturb this one.
  EXPECT_FALSE(layer.SelectFavouriteMark(markId));
  EXPECT_EQ(layer.PendingMarkId(), markId);
  EXPECT_FALSE(layer.SelectFavouriteMark(0));

  auto* other = new AfavBlock(0x41, &category);
  ASSERT_TRUE(layer.AddMark(other, (3u << 24) | 0x41));
  EXPECT_EQ(layer.Selected(), nullptr);
  auto* favourite = new AfavBlock(0x42, &category);
  ASSERT_TRUE(layer.AddMark(favourite, markId));
  EXPECT_EQ(layer.Selected(), favourite);
  EXPECT_EQ(layer.PendingMarkId(), 0u);
  EXPECT_EQ(screens.idents, (std::vector<uint32_t>{kFavouriteScreen}));

  // A linked favourite is selected at once; the previous selection leaves
  // for the map screen first.
  screens.idents.clear();
  EXPECT_TRUE(layer.SelectFavouriteMark((3u << 24) | 0x41));
  EXPECT_EQ(layer.Selected(), other);
  EXPECT_EQ(screens.idents, (std::vector<uint32_t>{kMapScreen}));

  // Removing the selection returns to the map screen.
  screens.idents.clear();
  layer.RemoveMark(other);
  EXPECT_EQ(layer.Selected(), nullptr);
  EXPECT_EQ(screens.idents, (std::vector<uint32_t>{kMapScreen}));
}

TEST(MarkLayer, NothingPendingSelectsNothing) {
  RecordingSwitcher screens;
  MarkLayer layer;
  // The mark's id and the pending id are both 0 here, and that equality must not count as a match.
  ASSERT_TRUE(layer.AddMark(new BoxMark(10, kMarkPoint), 0));
  EXPECT_EQ(layer.Selected(), nullptr);
  EXPECT_TRUE(screens.idents.empty());
}

TEST(MarkLayer, PendingEntrySelectsItsNextPointMark) {
  RecordingSwitcher screens;
  MarkLayer layer;
  auto cursor = std::make_unique<BoxMark>(1, kMarkPoint);
  layer.SetCursorMark(cursor.release());
  auto entry = MakeEntry(11, 0);
  entry->element.id = 77;
  layer.SetPendingEntryId(77);
  auto* poi = new BoxMark(20, kMarkPoint);
  ASSERT_TRUE(layer.AddPointMark(poi, entry.get()));
  EXPECT_EQ(layer.Selected(), poi);
  EXPECT_EQ(layer.CursorMark(), nullptr);
  EXPECT_EQ(layer.PendingEntryId(), 0u);
  // The cursor mark gives way to the selection, and the map screen is recorded before the POI
  // screen. The first favourite above, selected with no cursor mark set, recorded its own screen
  // alone.
  EXPECT_EQ(screens.idents, (std::vector<uint32_t>{kMapScreen, kPoiScreen}));
  layer.RemoveEntryMarks(entry.get(), nullptr);
}

TEST(MarkLayer, OverlapTakesTheLargerMargin) {
  struct Case {
    int8_t marginA, marginB;
    int32_t gap;
    bool overlaps;
  };
  // The results fit one rule: the boxes overlap when the gap is less than twice the larger margin.
  // For 2 and 0 the limit is 4, so a gap of 3 overlaps; for 1 and 1 it is 2, so it does not. With
  // -4 on both sides the limit is -8: -5 is still allowed, -9 is not.
  const Case cases[] = {{5, -4, 3, true}, {-4, 5, 3, true}, {1, 1, 3, false}, {2, 0, 3, true},
                        {0, 0, 0, false}, {-4, -4, -5, false}, {-4, -4, -9, true}};
  for (const Case& c : cases) {
    MarkLayer layer;
    auto* placed = new BoxMark(10, kMarkPoint, 10, 10);
    auto* tested = new BoxMark(10, kMarkPoint, 10, 10);
    placed->marginX = placed->marginY = c.marginA;
    tested->marginX = tested->marginY = c.marginB;
    placed->flags |= kMarkShown;
    tested->screenX = int16_t(10 + c.gap);
    layer.AddPointMark(placed, nullptr);
    layer.AddPointMark(tested, nullptr);
    EXPECT_EQ(layer.Overlaps(tested), c.overlaps) << int(c.marginA) << "/" << int(c.marginB) << " gap " << c.gap;
    placed->flags &= uint16_t(~kMarkShown);
    EXPECT_FALSE(layer.Overlaps(tested));  // only shown marks count
  }
}

TEST(MarkLayer, LevelZeroMarksAreNeitherTestedNorTestedAgainst) {
  MarkLayer layer;
  // Both marks have the same size and position and this one is shown, so only its level keeps it
  // from blocking the label.
  auto* ground = new BoxMark(0, kMarkPoint);
  auto* label = new BoxMark(10, kMarkPoint);
  ground->flags |= kMarkShown;
  layer.AddPointMark(ground, nullptr);
  layer.AddPointMark(label, nullptr);
  EXPECT_FALSE(layer.Overlaps(label));
}

TEST(MarkLayer, LineLabelsAreSharedByTheirEntriesAndLinkedOnce) {
  MarkLayer layer;
  auto first = MakeEntry(10, 2);
  auto second = MakeEntry(10, 2);
  // A result of 0 or more is the index at which a new label must be inserted; -1 means a label
  // with this id and level existed and the entry was attached to it.
  EXPECT_EQ(layer.AttachToLineLabel(first.get(), 500, 95), 0);
  auto* label = new AstreetBlok(95, u"Main Street", 11, 500);
  ASSERT_TRUE(layer.AddLineLabel(label, first.get(), 0));
  EXPECT_EQ(layer.AttachToLineLabel(second.get(), 500, 95), -1);
  EXPECT_EQ(layer.AttachToLineLabel(second.get(), 500, 95), -1);
  EXPECT_EQ(layer.LinkedCount(), 1u);
  // The first entry counts once and the second twice, as attaching again is not filtered out.
  EXPECT_EQ(label->GetEntryCount(), 3u);
  // These two only look up a position: a lower id at the same level sorts before the label, a
  // higher level after it.
  EXPECT_EQ(layer.AttachToLineLabel(first.get(), 499, 95), 0);
  EXPECT_EQ(layer.AttachToLineLabel(first.get(), 500, 96), 1);

  // Hiding one entry keeps the label while another shows it.
  layer.HideEntryMarks(first.get(), nullptr);
  EXPECT_TRUE(label->IsLinked());
  layer.HideEntryMarks(second.get(), nullptr);
  EXPECT_FALSE(label->IsLinked());
  // One showing entry is enough to link the label again, although the first is still hidden.
  layer.ShowEntryMarks(second.get());
  EXPECT_TRUE(label->IsLinked());

  // This drops both attachments of the second entry. The label survives on the first, hidden as it
  // is, and goes with the last entry.
  layer.RemoveEntryMarks(second.get(), nullptr);
  EXPECT_EQ(layer.LineLabels().Count(), 1u);
  layer.RemoveEntryMarks(first.get(), nullptr);
  EXPECT_EQ(layer.LineLabels().Count(), 0u);
  EXPECT_EQ(layer.LinkedCount(), 0u);
}

TEST(MarkLayer, HiddenEntryMarksAreUnlinkedAndComeBack) {
  RecordingSwitcher screens;
  MarkLayer layer;
  auto entry = MakeEntry(11, 0);
  auto* mark = new BoxMark(30, kMarkPoint);
  layer.AddPointMark(mark, entry.get());
  layer.HideEntryMarks(entry.get(), &screens);
  EXPECT_FALSE(mark->IsLinked());
  EXPECT_EQ(entry->marksHidden, 1);
  layer.ShowEntryMarks(entry.get());
  EXPECT_TRUE(mark->IsLinked());
  EXPECT_EQ(entry->marksHidden, 0);
  // A mark added to a hidden entry waits to be shown.
  layer.HideEntryMarks(entry.get(), &screens);
  auto* late = new BoxMark(30, kMarkPoint);
  layer.AddPointMark(late, entry.get());
  EXPECT_FALSE(late->IsLinked());
  // Removal goes by the entry and not by the ordered list, so it also finds the two marks that are
  // unlinked at this point.
  layer.RemoveEntryMarks(entry.get(), &screens);
  EXPECT_EQ(layer.PointMarks().Count(), 0u);
  EXPECT_EQ(entry->MarkCount(), 0);
}

TEST(MarkLayer, PointMarkSlotsGrowAndShrinkBy512) {
  MarkLayer layer;
  std::vector<AmsBlok*> marks;
  for (int i = 0; i < 513; ++i) {
    marks.push_back(new BoxMark(10, kMarkPoint));
    layer.AddPointMark(marks.back(), nullptr);
  }
  // The 513th mark no longer fits in 512 slots, so a second block is added. Back at 512 marks that
  // block is released, and at 511 the remaining one stays.
  EXPECT_EQ(layer.PointMarks().Capacity(), 1024u);
  layer.RemoveMark(marks.back());
  EXPECT_EQ(layer.PointMarks().Count(), 512u);
  EXPECT_EQ(layer.PointMarks().Capacity(), 512u);
  layer.RemoveMark(marks[0]);
  EXPECT_EQ(layer.PointMarks().Capacity(), 512u);
}

// Counts past 65,535: a 16-bit count and capacity would wrap and the next
// add would write past the array.
TEST(MarkLayer, HoldsSeventyThousandPointMarks) {
  MarkLayer layer;
  AmsBlok* last = nullptr;
  for (int i = 0; i < 70000; ++i) {
    last = new BoxMark(10, kMarkPoint);
    ASSERT_TRUE(layer.AddPointMark(last, nullptr));
  }
  EXPECT_EQ(layer.PointMarks().Count(), 70000u);
  // 70,000 marks need 137 blocks of 512, which is 70,144 slots.
  EXPECT_EQ(layer.PointMarks().Capacity(), 70144u);
  EXPECT_EQ(layer.LevelAt(10).count, 70000u);
  EXPECT_EQ(layer.LinkedCount(), 70000u);
  EXPECT_EQ(layer.PointMarks()[69999], last);
  layer.RemoveMark(last);
  EXPECT_EQ(layer.LevelAt(10).count, 69999u);
}

TEST(MarkLayer, LabelLevels) {
  struct Case {
    uint32_t cls, subClass, maxLevel, v;
    uint8_t level;
  };
  // For class 10 with v at 0 the level is 101 minus the sub-class, so 9 gives 92. With v from 1 to
  // 9 it is 81 plus v, giving 82 to 90, and at 10 it falls to 255.
  const Case cases[] = {
      {3, 0, 0, 0, 91},    {4, 2, 5, 0, 91},    {3, 0, 0, 1, 255},  {10, 0, 0, 0, 101}, {10, 9, 0, 0, 92},
      {10, 3, 0, 1, 82},   {10, 3, 0, 9, 90},   {10, 3, 0, 10, 255}, {11, 4, 3, 0, 65},  {11, 2, 3, 0, 45},
      {11, 0, 15, 0, 1},   {11, 15, 0, 0, 0},   {11, 2, 3, 1, 255}, {12, 0, 6, 0, 75},  {12, 0, 6, 2, 255},
      {13, 0, 0, 0, 102},  {14, 0, 0, 0, 103},  {14, 1, 0, 0, 104}, {14, 2, 0, 0, 255}, {0, 0, 0, 0, 255},
      {1, 0, 0, 0, 255},   {2, 0, 0, 0, 255},   {5, 0, 0, 0, 255},  {6, 0, 0, 0, 255},  {7, 0, 0, 0, 255},
      {8, 0, 0, 0, 255},   {9, 0, 0, 0, 255},   {15, 0, 0, 0, 255},
  };
  for (const Case& c : cases) {
    // The sub-class takes the low four bits, the class starts at bit 4 and the maximum level at
    // bit 12: class 11, sub-class 2, maximum 3 pack to 0x30B2.
    const uint32_t kind = (c.maxLevel << 12) | (c.cls << 4) | c.subClass;
    EXPECT_EQ(LabelLevel(kind, c.v), c.level) << c.cls << "/" << c.subClass << " m" << c.maxLevel << " v" << c.v;
  }
}

}  // namespace
}  // namespace ostrellib::ui
