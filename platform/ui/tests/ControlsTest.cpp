/*
 * Tests the check tree, the report list, the icon button and the busy cursor. In the tree tests,
 * setCheckState on an item plays the part of the user and CheckTree::SetChecked that of the
 * program; the two differ in what locks allow and in what the check handler hears. HeardChecks
 * collects the handler's calls, so a test acts on the tree and then compares the list with what it
 * expects.
 */
#include <functional>
#include <utility>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <gtest/gtest.h>

#include "platform/ui/BusyCursor.h"
#include "platform/ui/CheckTree.h"
#include "platform/ui/IconButton.h"

namespace platform::ui {
namespace {

TEST(CheckTreeTest, LockedRowsKeepTheirStateOthersChange) {
  CheckTree tree;
  tree.setColumnCount(2);
  QTreeWidgetItem* group = tree.AddRow(nullptr, {"Maps", ""}, Qt::Unchecked);
  QTreeWidgetItem* locked = tree.AddRow(group, {"Base map", "10"}, Qt::Checked, true);
  QTreeWidgetItem* free = tree.AddRow(group, {"City map", "5"}, Qt::Unchecked);

  // ItemIsUserCheckable restrains the view but not setCheckState, so this checks that the tree
  // itself holds on to a locked mark.
  locked->setCheckState(0, Qt::Unchecked);
  free->setCheckState(0, Qt::Checked);
  EXPECT_EQ(locked->checkState(0), Qt::Checked);
  EXPECT_EQ(free->checkState(0), Qt::Checked);
  EXPECT_TRUE(CheckTree::IsLocked(locked));
  EXPECT_FALSE(locked->flags() & Qt::ItemIsUserCheckable);
  EXPECT_TRUE(free->flags() & Qt::ItemIsUserCheckable);

  // The same call that left the mark alone above now clears it, so it was the lock that held it.
  CheckTree::SetLocked(locked, false);
  locked->setCheckState(0, Qt::Unchecked);
  EXPECT_EQ(locked->checkState(0), Qt::Unchecked);
  EXPECT_EQ(group->childCount(), 2);
}

// Records what reached the check handler.
struct HeardChecks {
  // The text in column 0 and the mark as it stands when the handler runs, in the order of the
  // calls.
  std::vector<std::pair<QString, bool>> changes;
  void Attach(CheckTree& tree) {
    // The handler keeps a pointer to this object, which must therefore stay in place for as long
    // as the tree can report changes.
    tree.SetCheckHandler([this](QTreeWidgetItem* item) {
      changes.emplace_back(item->text(0), CheckTree::IsChecked(item));
    });
  }
};

TEST(CheckTreeTest, OnlyTheUsersMarkChangesReachTheHandler) {
  CheckTree tree;
  tree.setColumnCount(2);
  tree.SetStateImages({QIcon(), QIcon()});
  const CheckTree::CheckStyle box = CheckTree::CheckStyle::Box;
  const CheckTree::CheckStyle locked = CheckTree::CheckStyle::LockedBox;
  // A null style makes a heading row, which has no check mark.
  QTreeWidgetItem* group = tree.AddStyledRow(nullptr, {"Maps", ""}, true, nullptr);
  QTreeWidgetItem* city = tree.AddStyledRow(group, {"City", "5"}, false, &box);
  QTreeWidgetItem* base = tree.AddStyledRow(group, {"Base", "10"}, true, &locked);
  HeardChecks heard;
  // Attached after the rows exist, so the list holds nothing from building the tree.
  heard.Attach(tree);

  struct Step {
    const char* what;
    std::function<void()> act;
    std::vector<std::pair<QString, bool>> heard;  // what the handler hears of it
    bool cityChecked;
    bool baseChecked;
  };
  // The steps share one tree and each starts from the marks the one before it left, so their order
  // matters. The locked row, for example, stays checked when the user clears it, loses its mark
  // when the code clears it in the sixth step, and does not get it back when the user ticks it in
  // the seventh.
  const std::vector<Step> steps = {
      {"user ticks a box", [&] { city->setCheckState(0, Qt::Checked); }, {{"City", true}}, true, true},
      {"text and image changes", [&] { city->setText(1, "6"); tree.SetRowImage(city, 1); }, {}, true, true},
      {"code clears a box", [&] { tree.SetChecked(city, false); }, {}, false, true},
      {"code sets the mark it has", [&] { tree.SetChecked(city, false); }, {}, false, true},
      {"user clears a locked box", [&] { base->setCheckState(0, Qt::Unchecked); }, {}, false, true},
      {"code clears a locked box", [&] { tree.SetChecked(base, false); }, {}, false, false},
      {"user ticks a locked box", [&] { base->setCheckState(0, Qt::Checked); }, {}, false, false},
      {"user ticks again", [&] { city->setCheckState(0, Qt::Checked); }, {{"City", true}}, true, false},
      {"heading row by code", [&] { tree.SetChecked(group, false); }, {}, true, false},
  };
  for (const Step& step : steps) {
    heard.changes.clear();
    step.act();
    EXPECT_EQ(heard.changes, step.heard) << step.what;
    EXPECT_EQ(CheckTree::IsChecked(city), step.cityChecked) << step.what;
    EXPECT_EQ(CheckTree::IsChecked(base), step.baseChecked) << step.what;
  }
  // Setting a mark by code in the last step did not turn the heading into a row with a check mark.
  EXPECT_FALSE(CheckTree::HasCheckMark(group));
  // Image 1, set in the second step, has survived the later changes of the mark. The list holds
  // two images, so 0 and 1 are the valid indexes and 7 reads back as -1.
  EXPECT_EQ(CheckTree::RowImage(city), 1);
  tree.SetRowImage(city, 7);  // out of the list: no image
  EXPECT_EQ(CheckTree::RowImage(city), -1);
  EXPECT_TRUE(city->icon(0).isNull());
}

// Radio rows form a group with the siblings under the same parent. Other sits at the top level, so
// it keeps its mark while the marks under Voices move.
TEST(CheckTreeTest, RadioRowsKeepOneMarkPerParent) {
  CheckTree tree;
  const CheckTree::CheckStyle radio = CheckTree::CheckStyle::Radio;
  QTreeWidgetItem* voices = tree.AddStyledRow(nullptr, {"Voices"}, false, nullptr);
  QTreeWidgetItem* anna = tree.AddStyledRow(voices, {"Anna"}, true, &radio);
  QTreeWidgetItem* ben = tree.AddStyledRow(voices, {"Ben"}, false, &radio);
  QTreeWidgetItem* other = tree.AddStyledRow(nullptr, {"Other"}, true, &radio);  // another group
  HeardChecks heard;
  heard.Attach(tree);

  ben->setCheckState(0, Qt::Checked);  // the user picks Ben: Anna loses her mark
  // One click gives two calls, and their order is part of the check: first the row that gained the
  // mark, then the one that lost it.
  EXPECT_EQ(heard.changes, (std::vector<std::pair<QString, bool>>{{"Ben", true}, {"Anna", false}}));
  EXPECT_FALSE(CheckTree::IsChecked(anna));
  EXPECT_TRUE(CheckTree::IsChecked(other));

  heard.changes.clear();
  ben->setCheckState(0, Qt::Unchecked);  // a click cannot clear a radio mark
  EXPECT_TRUE(heard.changes.empty());
  EXPECT_TRUE(CheckTree::IsChecked(ben));

  tree.SetChecked(anna, true);  // by code: silent, still one mark
  EXPECT_TRUE(heard.changes.empty());
  EXPECT_TRUE(CheckTree::IsChecked(anna));
  EXPECT_FALSE(CheckTree::IsChecked(ben));
}

// City starts clear and ends with one change heard, so a press and release together toggle once.
// Base is locked, so the key neither changes it nor reaches the handler.
TEST(CheckTreeTest, SpaceKeyTogglesTheCurrentRowForTheUser) {
  CheckTree tree;
  const CheckTree::CheckStyle box = CheckTree::CheckStyle::Box;
  const CheckTree::CheckStyle locked = CheckTree::CheckStyle::LockedBox;
  QTreeWidgetItem* city = tree.AddStyledRow(nullptr, {"City"}, false, &box);
  QTreeWidgetItem* base = tree.AddStyledRow(nullptr, {"Base"}, true, &locked);
  HeardChecks heard;
  heard.Attach(tree);
  tree.show();
  auto pressSpace = [&](QTreeWidgetItem* item) {
    // The key event names no row; the tree applies it to the current item, which has to be set
    // first.
    tree.setCurrentItem(item);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(&tree, &press);
    QApplication::sendEvent(&tree, &release);
  };
  pressSpace(city);
  pressSpace(base);
  EXPECT_EQ(heard.changes, (std::vector<std::pair<QString, bool>>{{"City", true}}));
  EXPECT_TRUE(CheckTree::IsChecked(base));
}

TEST(ControlsTest, ReportListComboDataAndSelectedMark) {
  ReportList list;
  list.setColumnCount(2);
  list.AddRow({"a", "1"});
  list.AddRow({"b", "2"});
  EXPECT_EQ(list.topLevelItemCount(), 2);
  EXPECT_FALSE(list.rootIsDecorated());

  QComboBox combo;
  // 1 << 33 is 8589934592, too large for 32 bits, so a value cut short on its way through the item
  // data would be noticed.
  combo.addItem("SD card", QVariant::fromValue<qulonglong>(1ULL << 33));
  EXPECT_EQ(combo.itemData(0).toULongLong(), 1ULL << 33);

  IconButton button("Install");
  EXPECT_FALSE(button.HasSelectedMark());
  button.SetSelectedMark(true);
  EXPECT_TRUE(button.HasSelectedMark());
  // The selected mark also makes the button the dialog's default and its font bold; taking the
  // mark away ends the default state again.
  EXPECT_TRUE(button.isDefault());
  EXPECT_TRUE(button.font().bold());
  button.SetSelectedMark(false);
  EXPECT_FALSE(button.isDefault());
}

TEST(BusyCursorTest, NestsAndRestores) {
  // The override cursor belongs to the whole application, so the test depends on none being left
  // set when it starts.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  {
    BusyCursor outer;
    // An assertion that stops the test, because the next line dereferences the pointer.
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    { BusyCursor inner; }
    // The end of the inner object must take back its own cursor and leave the outer one in force.
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
  }
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  SetBusyCursor(false);  // harmless without a cursor
}

} // namespace
} // namespace platform::ui
