// Layout through the control set: screens written as records, loaded by the
// set and laid out while it resolves their ids give the numbers that the
// widget and container tests give for widgets built by hand.
#include <vector>

#include <gtest/gtest.h>

#include "ostrellib/ui/Containers.h"
#include "ostrellib/ui/tests/ControlSetFixture.h"

namespace ostrellib::ui::testing {
namespace {

constexpr uint32_t kScreen = 0x10, kBox = 0x20, kFixed = 0x30, kMissing = 0x99;

class ControlSetLayoutTest : public ControlSetFixture {
protected:
  ~ControlSetLayoutTest() override { SetScreenSize(0, 0); }
};

TEST_F(ControlSetLayoutTest, AScreenScalesFromItsDesignSize) {
  set_.SetDesignSizes(480 | (272u << 16), 272 | (480u << 16));
  SetScreenSize(800, 480);
  container_.Record(kScreen, Screen(kScreen, {kFixed, kMissing}));
  container_.Record(kFixed, RecordWriter().Id(kFixed).Type(8).Size(100, 50).Position(30, 0).Margins(0, 0, 10, 0)
                                .Build());
  Open();
  set_.ShowScreen(kScreen, 0);
  WidgetBase& root = *W(kScreen);
  WidgetBase& child = *W(kFixed);
  EXPECT_EQ(root.width, 800);
  EXPECT_EQ(root.height, 480);
  EXPECT_EQ(child.width, 166);
  EXPECT_EQ(child.height, 88);
  EXPECT_EQ(child.x, 49 + 16);  // 30 x 1.6666666 truncates to 49
}

TEST_F(ControlSetLayoutTest, AVerticalBoxOnAScreenSharesItsFreeSpace) {
  struct Case {
    const char* name;
    int32_t boxHeight;
    uint16_t content;  // the height of the one fixed child, placed first
    int stretching;
    bool centre;
    std::vector<int32_t> heights;  // of the stretching children
    int32_t firstY;
  };
  const Case cases[] = {
      {"even share", 100, 70, 3, false, {10, 10, 10}, 0},
      {"leftover to the first", 100, 72, 3, false, {10, 9, 9}, 0},
      {"centred leftover", 100, 70, 4, true, {7, 7, 7, 7}, 1},
      {"no stretching child", 100, 70, 0, false, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ActrlSez set;
    WidgetLookup* previous = SetWidgetLookup(&set);
    TestContainer container;
    SetScreenSize(80, static_cast<uint32_t>(c.boxHeight));
    std::vector<uint32_t> children = {kFixed};
    for (int i = 0; i < c.stretching; ++i) children.push_back(0x100 + i);
    container.Record(kScreen, Screen(kScreen, {kBox}));
    container.Record(kBox, RecordWriter().Id(kBox).Type(kTypeVerticalBox).Stretch(true, false).Children(children)
                               .Build());
    container.Record(kFixed, RecordWriter().Id(kFixed).Type(8).Size(40, c.content).Build());
    for (int i = 0; i < c.stretching; ++i) {
      container.Record(0x100 + i, RecordWriter().Id(0x100 + i).Type(8).Stretch(true, false).Build());
    }
    container.Open(false, graphic::kFourthContainer);
    set.ShowScreen(kScreen, 0);
    auto* box = dynamic_cast<VerticalBox*>(set.Find(kBox));
    ASSERT_NE(box, nullptr);
    if (c.centre) {
      box->centre = 1;
      LayoutScreen(*set.Find(kScreen), false);
    }
    const WidgetBase& fixed = *set.Find(kFixed);
    EXPECT_EQ(box->height, c.boxHeight);
    EXPECT_EQ(fixed.height, c.content);
    EXPECT_EQ(fixed.width, 80);
    EXPECT_EQ(fixed.y, c.firstY);
    int32_t y = c.firstY + c.content;
    for (int i = 0; i < c.stretching; ++i) {
      const WidgetBase& child = *set.Find(0x100 + i);
      EXPECT_EQ(child.height, c.heights[i]) << "child " << i;
      EXPECT_EQ(child.y, y) << "child " << i;
      y += child.height;
    }
    SetWidgetLookup(previous);
  }
}

} // namespace
} // namespace ostrellib::ui::testing
