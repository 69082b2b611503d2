// The list box over a real control set: the item pool, paging geometry,
// settling, flings, drag limits, the knob, and rows bound as they scroll in.
#include "ostrellib/ui/ListBox.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ostrellib/graphic/DisplaySettings.h"
#include "ostrellib/ui/ControlSet.h"
#include "ostrellib/ui/tests/WidgetFixture.h"

namespace ostrellib::ui::testing {
namespace {

constexpr uint32_t kList = 0x700, kTemplate = 0x701, kOtherTemplate = 0x702, kKnob = 0x703;

// Rows(2) gives "1\nname\nr0\nr1\n": two heading lines, then one line per row. "name" is also the
// text in the template's record, where a bound item shows its row's text.
std::string Rows(int count) {
  std::string text = "1\nname\n";
  for (int i = 0; i < count; ++i) text += "r" + std::to_string(i) + "\n";
  return text;
}

// A control set with one vertical list, `view` pixels tall, of items `item`
// pixels tall, its rows and its knob; the set is the lookup while it lives.
class ListWorld {
public:
  // The lookup goes in before the list is loaded. No layout pass runs here, so direction and size
  // are set by hand before PrepareItems, which derives the page geometry from them.
  explicit ListWorld(int rows, int16_t view = 100, uint16_t item = 30) {
    previous_ = SetWidgetLookup(&set);
    SetScreenSize(480, 272);
    container_.Record(kList, RecordWriter().Id(kList).Type(kTypeListBox).Word(0x10000, kTemplate).Companion1(kKnob)
                                 .Text(Rows(3)).Build());
    container_.Record(kTemplate, RecordWriter().Id(kTemplate).Type(8).Localised(0x0001).Text("name").Size(50, item)
                                     .Build());
    container_.Record(kKnob, RecordWriter().Id(kKnob).Type(8).Size(10, 20).Build());
    container_.Open(false, graphic::kFourthContainer);
    EXPECT_NE(set.LoadWidget(kList, 0), nullptr);
    list = dynamic_cast<ListBox*>(set.Find(kList));
    // ASSERT macros cannot be used in a constructor, so a throw ends the test before a null list
    // is used.
    if (list == nullptr) throw std::runtime_error("no list");
    // A record's text is bounded; long tables come from the program.
    if (rows != 3) list->SetText(Rows(rows).c_str(), false);
    list->vertical = 1;
    list->width = 50;
    list->height = view;
    EXPECT_TRUE(list->PrepareItems(true));
    list->MaterialiseItems();
  }
  ~ListWorld() { SetWidgetLookup(previous_); }
  WidgetBase* W(uint32_t id) { return set.Find(id); }
  // Drags by `step` pixels along the list and runs one update.
  void Drag(int32_t step) {
    list->PointerMove(0, step, 0, 0);
    list->Update();
  }

private:
  TestContainer container_;
  WidgetLookup* previous_ = nullptr;

public:
  // Declared after container_, so it is destroyed first, while the container it was loaded from
  // still exists. list points into this set and owns nothing.
  ActrlSez set;
  ListBox* list = nullptr;
};

// A page is the three whole 30-pixel items that fit into 100 pixels. Ten rows make three full
// pages and a last one of 30 starting at 270, hence minScroll -270. The pool needs five items: at
// offset -25 row 0 still shows 5 pixels while row 4 already starts at 95.
TEST(ListBoxTest, PoolAndPageGeometry) {
  ListWorld world(10);
  ListBox& list = *world.list;
  EXPECT_EQ(list.itemSize, 30);
  EXPECT_EQ(list.pageSize, 90);
  EXPECT_EQ(list.childCount, 5u);
  EXPECT_EQ(list.contentLength, 300);
  EXPECT_EQ(list.lastPageLength, 30);
  EXPECT_EQ(list.minScroll, -270);
  EXPECT_EQ(list.firstItem, 0);
  EXPECT_EQ(list.lastItem, 3);
  EXPECT_STREQ(world.W(list.ChildIds()[0])->GetText(), "r0");
  // Preparing again makes no further items.
  EXPECT_TRUE(list.PrepareItems(true));
  EXPECT_EQ(list.childCount, 5u);
}

TEST(ListBoxTest, SettlesOnThePageBoundaryInEasedSteps) {
  ListWorld world(10);
  ListBox& list = *world.list;
  list.scrollOffset = -100;
  std::vector<int32_t> seen;
  for (int i = 0; i < 8; ++i) {
    list.Update();
    seen.push_back(list.scrollOffset);
  }
  // The steps match a third of the remaining distance, rounded down but at least one pixel: 10
  // left moves 3, 7 left moves 2, then 1 each time. Without the minimum the last two pixels would
  // stay.
  EXPECT_EQ(seen, (std::vector<int32_t>{-97, -95, -94, -93, -92, -91, -90, -90}));
  // Past the halfway point the next boundary is nearer.
  list.scrollOffset = -170;
  list.Update();
  EXPECT_EQ(list.scrollOffset, -173);
}

TEST(ListBoxTest, ReleasesAndFlings) {
  // In the 300-pixel view a fling begins between 2 and 3 pixels of drag: in whole numbers 2 * 100
  // / 300 is 0 and 3 * 100 / 300 is 1. A page is 300 pixels there and 90 in the 100-pixel view.
  struct Case {
    const char* name;
    int rows;
    int16_t view;
    int32_t start;
    int32_t step;
    int32_t wantEnd;
  } cases[] = {
      {"a release slower than a pixel per hundred settles back", 30, 300, 0, -2, 0},
      {"one pixel per hundred flings a page forward", 30, 300, 0, -3, -300},
      {"a long drag still ends one page on", 30, 100, 0, -80, -90},
      {"a drag back ends one page back", 30, 100, -180, 30, -90},
      {"the fling cannot pass the end", 10, 100, -250, -15, -270},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListWorld world(c.rows, c.view);
    ListBox& list = *world.list;
    list.scrollOffset = c.start;
    list.PointerDown(0, 0);
    // PointerDown sets the range the list may settle in, so it is read before the drag starts.
    const int32_t low = list.pageLow, high = list.pageHigh;
    world.Drag(c.step);
    list.PointerUp(0, 0);
    // The remainder is 0 on a page boundary for negative offsets too. The limit of 200 turns a
    // list that keeps moving into a failed check instead of a hang.
    for (int i = 0; i < 200 && (list.velocity != 0 || list.scrollOffset % list.pageSize != 0); ++i) {
      list.Update();
      EXPECT_GE(list.scrollOffset, low);
      EXPECT_LE(list.scrollOffset, high);
    }
    EXPECT_EQ(list.velocity, 0);
    EXPECT_EQ(list.scrollOffset, c.wantEnd);
  }
}

TEST(ListBoxTest, DraggingClampsAndOverscrollHalvesBack) {
  ListWorld world(10);
  ListBox& list = *world.list;
  list.PointerDown(0, 0);
  world.Drag(50);
  EXPECT_EQ(list.scrollOffset, 0);
  world.Drag(-1000);
  EXPECT_EQ(list.scrollOffset, -270);
  list.PointerUp(0, 0);
  // Clears the speed left by the release, so the updates below show the overscroll's return alone.
  list.velocity = 0;

  list.scrollOffset = 40;
  std::vector<int32_t> seen;
  for (int i = 0; i < 3; ++i) {
    list.Update();
    seen.push_back(list.scrollOffset);
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{20, 10, 5}));
  // At the far end the excess past minScroll is halved: 30 pixels beyond -270 become 15.
  list.scrollOffset = -300;
  list.Update();
  EXPECT_EQ(list.scrollOffset, -285);
}

TEST(ListBoxTest, ShortContentKeepsOffsetZeroAndTheKnobFixed) {
  ListWorld world(3);
  ListBox& list = *world.list;
  EXPECT_EQ(list.contentLength, 90);
  list.PointerDown(0, 0);
  world.Drag(-30);
  EXPECT_EQ(list.scrollOffset, 0);
  list.PointerUp(0, 0);
  list.scrollOffset = -20;
  // The mask in the check keeps a position's low 29 bits, below the three that hold its encoding;
  // offset -20 gives 20 unchanged.
  for (int i = 0; i < 10; ++i) {
    list.Update();
    // The knob sits in content coordinates: -offset keeps it still in the view.
    EXPECT_EQ(world.W(kKnob)->y, (-list.scrollOffset) & 0x1FFFFFFF);
  }
  EXPECT_EQ(list.scrollOffset, 0);
  EXPECT_EQ(world.W(kKnob)->y, 0);
}

TEST(ListBoxTest, TheKnobFollowsTheOffset) {
  ListWorld world(10);
  ListBox& list = *world.list;
  list.scrollOffset = -90;
  list.UpdateKnob();
  // (20 - 100) * -90 / (300 - 30) + 90
  EXPECT_EQ(world.W(kKnob)->y, 80 * 90 / 270 + 90);
  // At the end of the list y is 350, so the 20-pixel knob ends at 370, the bottom edge of a
  // 100-pixel view that starts at 270.
  list.scrollOffset = -270;
  list.UpdateKnob();
  EXPECT_EQ(world.W(kKnob)->y, 80 + 270);
}

// SnapToPage reaches its target in one call, where Update takes eased steps. Between -90 and -180
// the midpoint is -135, so -100 goes back and -150 goes on.
TEST(ListBoxTest, SnapToPage) {
  struct Case {
    const char* name;
    int rows;
    int32_t offset;
    int32_t want;
  } cases[] = {
      {"short content goes back to the start", 3, -20, 0},
      {"an overscroll at the start", 10, 15, 0},
      {"an overscroll at the end", 10, -300, -270},
      {"back to the nearer page", 10, -100, -90},
      {"on to the nearer page", 10, -150, -180},
      {"a page boundary stays", 10, -180, -180},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListWorld world(c.rows);
    ListBox& list = *world.list;
    list.scrollOffset = c.offset;
    // No case lands on page 7, so the check below can tell that an overscroll at the start resets
    // the page.
    list.dragPage = 7;
    list.SnapToPage();
    EXPECT_EQ(list.scrollOffset, c.want);
    if (c.offset > 0) {
      EXPECT_EQ(list.dragPage, 0);
    }
  }
}

TEST(ListBoxTest, CopySettingsOnlyBetweenListsOfOneTemplate) {
  ListWorld world(3);
  ListBox& list = *world.list;
  ListBox same, other;
  same.itemTemplateId = kTemplate;
  same.vertical = 0;
  other.itemTemplateId = kOtherTemplate;
  other.vertical = 1;
  list.vertical = 1;
  EXPECT_FALSE(same.CopySettings(other));
  EXPECT_EQ(same.vertical, 0);
  EXPECT_TRUE(same.CopySettings(list));
  EXPECT_EQ(same.vertical, 1);
  WidgetBase plain;
  EXPECT_FALSE(same.CopySettings(plain));
}

// This list has not been through PrepareItems and has no pages, so the press starts no drag, and
// the move returns true without changing the offset.
TEST(ListBoxTest, PointerDownWithoutPagesStartsAtPageZero) {
  ListBox list;
  list.scrollOffset = -50;
  list.PointerDown(0, 0);
  EXPECT_EQ(list.dragPage, 0);
  EXPECT_EQ(list.pageLow, 0);
  EXPECT_EQ(list.pageHigh, 0);
  EXPECT_EQ(list.listFlags & ListBox::kDragging, 0u);
  EXPECT_TRUE(list.PointerMove(0, 10, 0, 0));
  EXPECT_EQ(list.scrollOffset, -50);
}

TEST(ListBoxTest, AThousandRowsBindEachRowAsItEntersTheView) {
  ListWorld world(1000);
  ListBox& list = *world.list;
  const int32_t item = list.itemSize, view = list.viewLength;
  list.PointerDown(0, 0);
  // A failed ASSERT leaves only the lambda, so the loops below test HasFatalFailure after each
  // call.
  auto check = [&]() {
    ASSERT_LE(list.childCount, 5u);
    // The rows in view, exactly.
    const int32_t first = std::max(0, (-list.scrollOffset) / item);
    // A row counts as in view if it starts before the view's end. At offset -21 row 4 starts at 99
    // and uses the fifth pool item; at -7 it starts at 113 and row 3 is the last.
    int32_t last = first;
    while (last + 1 < 1000 && item * (last + 1) + list.scrollOffset < view) ++last;
    ASSERT_EQ(list.firstItem, first) << "at " << list.scrollOffset;
    ASSERT_EQ(list.lastItem, last) << "at " << list.scrollOffset;
    const std::vector<uint32_t> shown = list.WalkChildren();
    ASSERT_EQ(shown.size(), static_cast<size_t>(last - first + 1));
    for (int32_t row = first; row <= last; ++row) {
      const WidgetBase* w = world.W(shown[static_cast<size_t>(row - first)]);
      ASSERT_NE(w, nullptr);
      ASSERT_STREQ(w->GetText(), ("r" + std::to_string(row)).c_str());
      ASSERT_EQ(w->y, item * row);
    }
  };
  // Steps of 7 and 11 share no factor with the item size of 30, so rows meet the view's edges at
  // many alignments.
  while (list.scrollOffset > list.minScroll) {
    world.Drag(-7);
    check();
    if (::testing::Test::HasFatalFailure()) return;
  }
  while (list.scrollOffset < 0) {
    world.Drag(11);
    check();
    if (::testing::Test::HasFatalFailure()) return;
  }
  EXPECT_EQ(world.set.Count(), 3u + 5u) << "the list, its template, its knob and the pool";
}

TEST(ListBoxTest, ResetDropsTheItemsOrOnlyTheWindow) {
  ListWorld world(10);
  ListBox& list = *world.list;
  const uint32_t entries = world.set.Count();
  list.scrollOffset = -90;
  // This call keeps the items and the rows but empties the window. The second one drops both,
  // takes the five pool entries out of the set and clears kPrepared.
  list.ResetList(false, false);
  EXPECT_EQ(list.scrollOffset, 0);
  EXPECT_EQ(list.windowCount, 0);
  EXPECT_EQ(list.childCount, 5u);
  EXPECT_EQ(list.Rows().Count(), 10);
  list.ResetList(true, true);
  EXPECT_EQ(list.childCount, 0u);
  EXPECT_EQ(list.Rows().Count(), 0);
  EXPECT_EQ(world.set.Count(), entries - 5);
  EXPECT_EQ(list.listFlags & ListBox::kPrepared, 0u);
}

// Margins from a record may lie at the limits of 32 bits: the measured size
// wraps to 16 bits as every widget's does, without overflowing on the way.
TEST(ListBoxTest, MarginsAtTheIntLimitsWrapTheMeasuredSize) {
  ListWorld world(3);
  ListBox& list = *world.list;
  PackedSize plain = 0;
  list.Measure(&plain, 1.0f, 1.0f);
  list.designMarginLeft = INT32_MAX;
  list.designMarginRight = 2;
  list.designMarginTop = INT32_MIN;
  list.designMarginBottom = -1;
  PackedSize size = 0;
  list.Measure(&size, 1.0f, 1.0f);
  // Adds in unsigned arithmetic, where overflow is defined, and keeps the low 16 bits. INT32_MAX +
  // 2 is 0x80000001, so the width grows by 1; INT32_MIN - 1 wraps to 0x7FFFFFFF, whose low half is
  // -1, so the height shrinks by 1.
  auto wrapped = [](int32_t a, int32_t b, int32_t c) {
    return static_cast<int16_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b) + static_cast<uint32_t>(c));
  };
  EXPECT_EQ(list.measuredWidth, wrapped(SizeWidth(plain), INT32_MAX, 2));
  EXPECT_EQ(list.measuredHeight, wrapped(SizeHeight(plain), INT32_MIN, -1));
  EXPECT_EQ(size, PackSize(list.measuredWidth, list.measuredHeight));
}

} // namespace
} // namespace ostrellib::ui::testing
