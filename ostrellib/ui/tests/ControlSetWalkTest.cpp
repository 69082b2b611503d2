// The control set's screens and walks: screens shown over each other and
// closed, the companion screen's bitmaps, dirty rectangles, forgetting ids,
// dropping unused widgets, copies of trees, row binding, and trees whose ids
// form cycles.
#include <string>

#include <gtest/gtest.h>

#include "ostrellib/core/Crc32OfString.h"
#include "ostrellib/core/TextTable.h"
#include "ostrellib/ui/ListBox.h"
#include "ostrellib/ui/tests/ControlSetFixture.h"

namespace ostrellib::ui::testing {
namespace {

constexpr uint32_t kS1 = 0x1001, kS2 = 0x1002, kS3 = 0x1003, kCompanion = 0x1100;
constexpr uint32_t kA = 0x100, kB = 0x200, kC = 0x300, kD = 0x400;

Bytes Pictured(uint32_t id) { return RecordWriter().Id(id).Type(8).Bitmap("picture").Position(10, 20).Build(); }

class ControlSetScreenTest : public ControlSetFixture {
protected:
  ControlSetScreenTest() {
    container_.Picture("picture", SolidPicture(40, 20));
    container_.Record(kS1, Screen(kS1, {kA, kB}));
    container_.Record(kS2, Screen(kS2, {kC}, 0x0003));  // see-through, without the companion
    container_.Record(kS3, Screen(kS3, {}, 0x0002));    // without the companion
    container_.Record(kA, Pictured(kA));
    container_.Record(kB, Box(kB));
    container_.Record(kC, Pictured(kC));
    container_.Record(kCompanion, Pictured(kCompanion));
    Open();
  }
  bool HasPicture(uint32_t id) { return W(id) != nullptr && W(id)->GetNormalImage() != nullptr; }
  void Reload(uint32_t id) { W(id)->LoadResources(set_.resourceId); }
};

TEST_F(ControlSetScreenTest, ScreensShownOverEachOtherAndClosedAgain) {
  ASSERT_NE(set_.LoadWidget(kCompanion, 0), nullptr);
  set_.companionScreenId = kCompanion;
  ASSERT_TRUE(HasPicture(kCompanion));

  set_.ShowScreen(kS1, 0);
  ASSERT_NE(set_.CurrentScreen(), nullptr);
  EXPECT_EQ(set_.CurrentScreen()->widget->id, kS1);
  EXPECT_EQ(set_.screenKey, static_cast<int32_t>(kS1));
  EXPECT_TRUE(HasPicture(kA));
  EXPECT_TRUE(HasPicture(kCompanion)) << "a plain screen keeps the companion";

  set_.ShowScreen(kS2, kS1);
  ASSERT_EQ(set_.ShownScreens().size(), 2u);
  EXPECT_EQ(set_.FirstDrawnScreen()->widget->id, kS1) << "drawing starts below a see-through screen";
  EXPECT_TRUE(HasPicture(kA)) << "a see-through screen releases nothing";
  EXPECT_TRUE(HasPicture(kC));

  set_.ShowScreen(kS3, kS1);
  ASSERT_EQ(set_.ShownScreens().size(), 3u);
  EXPECT_EQ(set_.FirstDrawnScreen()->widget->id, kS3);
  EXPECT_FALSE(HasPicture(kC)) << "the screen below lets its bitmaps go";
  EXPECT_FALSE(HasPicture(kCompanion)) << "this screen does without the companion";

  set_.CloseTopScreen();
  ASSERT_EQ(set_.ShownScreens().size(), 2u);
  EXPECT_EQ(set_.ShownScreens().back()->widget->id, kS2);
  EXPECT_FALSE(W(kS3)->GetNormalImage());
  EXPECT_NE(set_.FindById(kS3), nullptr) << "a closed screen stays cached";

  Reload(kCompanion);
  set_.CloseTopScreen();
  EXPECT_TRUE(HasPicture(kCompanion)) << "the current screen keeps the companion";
  EXPECT_EQ(set_.ShownScreens().size(), 1u);

  set_.CloseTopScreen();
  EXPECT_EQ(set_.CurrentScreen(), nullptr);
  EXPECT_EQ(set_.screenKey, -1);
  EXPECT_FALSE(HasPicture(kCompanion));
  EXPECT_FALSE(HasPicture(kA));
  set_.CloseTopScreen();  // nothing shown: nothing happens
  EXPECT_EQ(set_.CurrentScreen(), nullptr);

  // Shown again, the screen's widgets take their bitmaps back.
  const uint32_t entries = set_.Count();
  set_.ShowScreen(kS1, 0);
  EXPECT_TRUE(HasPicture(kA));
  EXPECT_EQ(set_.Count(), entries);
  const uint32_t counted = set_.MemoryInUse();
  set_.MemoryUsage();
  EXPECT_EQ(set_.MemoryInUse(), counted);
}

TEST_F(ControlSetScreenTest, CompanionScreenAfterClosingOverSeeThroughScreens) {
  set_.ShowScreen(kS3, 0);
  set_.ShowScreen(kS2, kS3);
  set_.ShowScreen(kS1, kS3);
  ASSERT_NE(set_.LoadWidget(kCompanion, 0), nullptr);
  set_.companionScreenId = kCompanion;
  // Under the see-through screen lies one that does without the companion.
  set_.CloseTopScreen();
  EXPECT_FALSE(HasPicture(kCompanion));
}

TEST_F(ControlSetScreenTest, DirtyRectanglesAreCollectedAndCleared) {
  const ::ScreenRect view{0, 0, 480, 272};
  EXPECT_FALSE(set_.CollectDirtyRect(view, 480, 272)) << "no screen";
  set_.ShowScreen(kS1, 0);
  ASSERT_TRUE(set_.CollectDirtyRect(view, 480, 272));
  EXPECT_EQ(set_.DirtyRect().left, 0);
  EXPECT_EQ(set_.DirtyRect().right, 480);
  EXPECT_FALSE(set_.CollectDirtyRect(view, 480, 272)) << "collecting clears";

  W(kA)->flags |= WidgetBase::kNeedsRedraw;
  ASSERT_TRUE(set_.CollectDirtyRect(view, 480, 272));
  const WidgetRect a = set_.ScreenRect(*W(kA));
  EXPECT_EQ(a.x, 10);
  EXPECT_EQ(a.y, 20);
  EXPECT_EQ(set_.DirtyRect().left, a.x);
  EXPECT_EQ(set_.DirtyRect().top, a.y);
  EXPECT_EQ(set_.DirtyRect().right, a.x + a.width);
  EXPECT_EQ(set_.DirtyRect().bottom, a.y + a.height);

  // Outside the view nothing is collected, and the flag stays.
  W(kA)->flags |= WidgetBase::kNeedsRedraw;
  EXPECT_FALSE(set_.CollectDirtyRect(::ScreenRect{200, 200, 300, 250}, 480, 272));
  EXPECT_NE(W(kA)->flags & WidgetBase::kNeedsRedraw, 0u);

  set_.RequestRedrawAll();
  ASSERT_TRUE(set_.CollectDirtyRect(view, 480, 272));
  EXPECT_EQ(set_.DirtyRect().right, 480);
  EXPECT_EQ(set_.DirtyRect().bottom, 272);
  EXPECT_FALSE(set_.RedrawAllRequested());
}

TEST_F(ControlSetScreenTest, ForgetIdDropsTheIdFromParentsAndCompanions) {
  set_.ShowScreen(kS1, 0);
  W(kB)->companionId1 = kA;
  W(kB)->propertyMask &= ~0x8000u;
  set_.ForgetId(kA);
  EXPECT_EQ(W(kA)->parentId, 0u);
  EXPECT_EQ(W(kS1)->IndexOfChild(kA), -1);
  EXPECT_EQ(W(kS1)->childCount, 1u);
  EXPECT_EQ(W(kB)->companionId1, 0u);
  EXPECT_NE(W(kB)->propertyMask & 0x8000u, 0u);
  EXPECT_FALSE(HasPicture(kA));
  EXPECT_NE(W(kS1)->flags & WidgetBase::kNeedsRedraw, 0u);

  // A companion the widget keeps on purpose stays.
  W(kB)->companionId2 = kS2;
  W(kB)->localisedMask |= 0x0020;
  set_.ForgetId(kS2);
  EXPECT_EQ(W(kB)->companionId2, kS2);
}

TEST_F(ControlSetScreenTest, DropUnusedRemovesWholeFrameChildrenAndHidesMadeOnes) {
  set_.ShowScreen(kS1, 0);
  AcsBlok* made = set_.CreateWidgetEntry(8);
  W(kS1)->AddChild(made->widget->id);
  made->widget->flags |= WidgetBase::kWholeFrame;
  W(kA)->flags |= WidgetBase::kWholeFrame;
  set_.DropUnused(nullptr);
  EXPECT_EQ(W(kS1)->IndexOfChild(kA), -1);
  EXPECT_FALSE(HasPicture(kA));
  EXPECT_GE(W(kS1)->IndexOfChild(made->widget->id), 0);
  EXPECT_NE(made->widget->flags & WidgetBase::kHidden, 0u);
  EXPECT_TRUE(set_.RedrawAllRequested());
  EXPECT_NE(set_.FindById(kA), nullptr) << "a loaded widget stays cached";
}

class ControlSetCopyTest : public ControlSetFixture {};

TEST_F(ControlSetCopyTest, DuplicateSubtreeCopiesAThreeLevelTree) {
  container_.Record(kA, RecordWriter().Id(kA).Type(8).Value(1).Children({kB, kC}).Build());
  container_.Record(kB, RecordWriter().Id(kB).Type(8).Value(2).Children({kD}).Build());
  container_.Record(kC, RecordWriter().Id(kC).Type(8).Value(3).Build());
  container_.Record(kD, RecordWriter().Id(kD).Type(8).Value(4).Text("leaf").Build());
  Open();
  ASSERT_NE(set_.LoadWidget(kA, 0), nullptr);
  const uint32_t memory = set_.MemoryInUse();
  const uint32_t copy = set_.DuplicateSubtree(kA, 0x77);
  ASSERT_NE(copy, 0u);
  EXPECT_EQ(set_.Count(), 8u);
  WidgetBase* top = W(copy);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->parentId, 0x77u);
  EXPECT_EQ(top->value, 1);
  ASSERT_EQ(top->childCount, 2u);
  WidgetBase* middle = W(top->ChildIds()[0]);
  WidgetBase* side = W(top->ChildIds()[1]);
  ASSERT_TRUE(middle && side);
  EXPECT_NE(middle->id, kB);
  EXPECT_EQ(middle->value, 2);
  EXPECT_EQ(middle->parentId, copy);
  EXPECT_EQ(side->value, 3);
  ASSERT_EQ(middle->childCount, 1u);
  WidgetBase* leaf = W(middle->ChildIds()[0]);
  ASSERT_NE(leaf, nullptr);
  EXPECT_NE(leaf->id, kD);
  EXPECT_STREQ(leaf->GetText(), "leaf");
  EXPECT_EQ(leaf->parentId, middle->id);
  EXPECT_EQ(set_.FindById(copy)->keep, 1);
  // The original is untouched.
  EXPECT_EQ(W(kA)->ChildIds()[0], kB);
  EXPECT_EQ(W(kB)->ChildIds()[0], kD);

  EXPECT_FALSE(set_.DeleteSubtree(kA)) << "loaded widgets are not deleted";
  EXPECT_TRUE(set_.DeleteSubtree(copy));
  EXPECT_EQ(set_.Count(), 4u);
  EXPECT_EQ(set_.MemoryInUse(), memory);
  EXPECT_EQ(set_.DuplicateSubtree(0x999, 0), 0u);
}

TEST_F(ControlSetCopyTest, CopyStateBindsARowIntoAnItemTree) {
  const uint32_t kCount = Crc32OfString("count"), kOn = Crc32OfString("on");
  const uint32_t kIcon = Crc32OfString("icon"), kFace = Crc32OfString("face"), kGo = Crc32OfString("go");
  container_.Record(kA, RecordWriter().Id(kA).Type(8).Localised(0x0001 | 0x0010 | 0x0200 | 0x0400)
                            .Text("name").Companion1(kIcon).Word(0x20000000, kOn).Children({kB}).Build());
  container_.Record(kB, RecordWriter().Id(kB).Type(3).Localised(0x0040).Value(static_cast<int32_t>(kCount)).Build());
  container_.Record(Crc32OfString("Star"), Box(Crc32OfString("Star")));
  Open();
  ASSERT_NE(set_.LoadWidget(kA, 0), nullptr);
  WidgetBase* templ = W(kA);
  templ->sharedBackgroundIds[0] = kFace;
  templ->AddEvent(0, 0, 1);
  uint32_t start = 0, count = 0;
  ASSERT_TRUE(templ->BindingArguments(0, &start, &count));
  const_cast<uint32_t*>(templ->EventTable())[start] = kGo;
  templ->localisedMask |= 0x0080;
  const uint32_t item = set_.DuplicateSubtree(kA, 0);
  ASSERT_NE(item, 0u);
  set_.MemoryUsage();  // the test changed the template behind the set's back

  TextTable table;
  table.Parse(Astring("6\nname\ncount\non\nicon\nface\ngo\nAlpha\n5\n0\nStar\nGlass\nOpen\nBeta\n\n1\n\n\n\n"));
  ASSERT_EQ(table.Count(), 2);
  ASSERT_EQ(set_.CopyState(kA, item, table.Row(0)), W(item));
  WidgetBase& bound = *W(item);
  EXPECT_STREQ(bound.GetText(), "Alpha");
  EXPECT_EQ(W(bound.ChildIds()[0])->value, 5);
  EXPECT_EQ(bound.enabled, 0u);
  EXPECT_NE(bound.flags & WidgetBase::kDisabled, 0u);
  EXPECT_EQ(bound.companionId1, Crc32OfString("Star"));
  EXPECT_NE(set_.FindById(Crc32OfString("Star")), nullptr) << "the named companion is loaded";
  EXPECT_EQ(bound.sharedBackgroundIds[0], Crc32OfString("Glass"));
  EXPECT_NE(bound.extPropertyMask & 0x04u, 0u);
  ASSERT_EQ(bound.eventCount, 1u);
  EXPECT_NE(bound.EventTable()[0], 0u);
  const uint32_t memory = set_.MemoryInUse();
  set_.MemoryUsage();
  EXPECT_EQ(set_.MemoryInUse(), memory);

  // Empty values: text none, value 0, enabled 1 (a found "1"), no companion.
  ASSERT_EQ(set_.CopyState(kA, item, table.Row(1)), W(item));
  EXPECT_STREQ(bound.GetText(), "Beta");
  EXPECT_EQ(W(bound.ChildIds()[0])->value, 0);
  EXPECT_EQ(bound.enabled, 1u);
  EXPECT_EQ(bound.flags & WidgetBase::kDisabled, 0u);

  TextTableRow empty;
  empty.Init(0);
  set_.CopyState(kA, item, empty);
  EXPECT_TRUE(bound.GetText() == nullptr || *bound.GetText() == '\0');
  EXPECT_EQ(bound.companionId1, 0u);
  EXPECT_EQ(bound.sharedBackgroundIds[0], 0u);
  EXPECT_EQ(bound.enabled, 1u);
  EXPECT_EQ(bound.eventCount, 0u);
  EXPECT_EQ(set_.CopyState(kA, 0x999, empty), nullptr);
}

TEST_F(ControlSetCopyTest, CopyStateThroughAWindowOverNoChildren) {
  Open();
  AcsBlok* list = set_.CreateWidgetEntry(kTypeListBox);
  AcsBlok* other = set_.CreateWidgetEntry(kTypeListBox);
  for (AcsBlok* e : {list, other}) {
    e->widget->AddChild(0x55);
    e->widget->windowStart = 0;
    e->widget->windowCount = 1;
    e->widget->RemoveChild(0x55);
    e->widget->windowStart = 3;  // a window left over no children
    e->widget->windowCount = 2;
  }
  TextTableRow row;
  row.Init(0);
  EXPECT_EQ(set_.CopyState(list->widget->id, other->widget->id, row), other->widget.get());
}

// Records are data: child lists, companions and parents may name each other.
TEST_F(ControlSetCopyTest, CyclicTreesEndInEveryWalk) {
  const uint32_t kList = 0x500;
  container_.Picture("picture", SolidPicture(4, 4));
  container_.Record(kS1, Screen(kS1, {kA, kList, kS1}));
  container_.Record(kA, RecordWriter().Id(kA).Type(8).Bitmap("picture").Children({kS1, kA}).Companion1(kB).Build());
  container_.Record(kB, RecordWriter().Id(kB).Type(8).Companion1(kA).Companion2(kB).Children({kA}).Build());
  container_.Record(kList, RecordWriter().Id(kList).Type(kTypeListBox).Word(0x10000, kList).Companion1(kList)
                               .Children({kList}).Build());
  Open();
  set_.ShowScreen(kS1, 0);
  ASSERT_NE(W(kA), nullptr);
  ASSERT_NE(W(kB), nullptr);
  W(kA)->parentId = kB;
  W(kB)->parentId = kA;
  W(kA)->flags &= ~WidgetBase::kFillsScreen;

  EXPECT_TRUE(set_.Contains(kB, nullptr));
  EXPECT_FALSE(set_.Contains(0xDEAD, nullptr));
  EXPECT_EQ(set_.FindFocus(nullptr), nullptr);
  set_.SetPressedTree(W(kS1), true);
  EXPECT_NE(W(kB)->flags & WidgetBase::kPressed, 0u);
  set_.RedrawSubtree(*W(kS1));
  set_.RefreshLists(*W(kS1));
  EXPECT_TRUE(set_.CollectDirtyRect(::ScreenRect{0, 0, 480, 272}, 480, 272));
  set_.ScreenRect(*W(kA));
  set_.ScreenRect(*W(kList));
  set_.RebindResources(*W(kA));

  const uint32_t before = set_.Count();
  const uint32_t copy = set_.DuplicateSubtree(kS1, 0);
  ASSERT_NE(copy, 0u);
  EXPECT_EQ(set_.Count(), before + 4) << "screen, A, B and the list, once each";
  EXPECT_EQ(W(copy)->ChildIds()[2], copy) << "the copy names itself where the original did";
  TextTableRow row;
  row.Init(0);
  EXPECT_NE(set_.CopyState(kS1, copy, row), nullptr);
  EXPECT_TRUE(set_.DeleteSubtree(copy));
  EXPECT_EQ(set_.Count(), before);

  W(kB)->flags |= WidgetBase::kWholeFrame;
  set_.DropUnused(nullptr);
  set_.ReleaseBitmaps(*W(kS1));
  EXPECT_EQ(W(kA)->GetNormalImage(), nullptr);
  set_.ForgetId(kA);
  set_.CloseTopScreen();
  EXPECT_EQ(set_.CurrentScreen(), nullptr);
}

} // namespace
} // namespace ostrellib::ui::testing
