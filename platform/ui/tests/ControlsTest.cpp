#include <QApplication>
#include <QComboBox>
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

  locked->setCheckState(0, Qt::Unchecked);
  free->setCheckState(0, Qt::Checked);
  EXPECT_EQ(locked->checkState(0), Qt::Checked);
  EXPECT_EQ(free->checkState(0), Qt::Checked);
  EXPECT_TRUE(CheckTree::IsLocked(locked));
  EXPECT_FALSE(locked->flags() & Qt::ItemIsUserCheckable);
  EXPECT_TRUE(free->flags() & Qt::ItemIsUserCheckable);

  CheckTree::SetLocked(locked, false);
  locked->setCheckState(0, Qt::Unchecked);
  EXPECT_EQ(locked->checkState(0), Qt::Unchecked);
  EXPECT_EQ(group->childCount(), 2);
}

TEST(ControlsTest, ReportListComboDataAndSelectedMark) {
  ReportList list;
  list.setColumnCount(2);
  list.AddRow({"a", "1"});
  list.AddRow({"b", "2"});
  EXPECT_EQ(list.topLevelItemCount(), 2);
  EXPECT_FALSE(list.rootIsDecorated());

  QComboBox combo;
  combo.addItem("SD card", QVariant::fromValue<qulonglong>(1ULL << 33));
  EXPECT_EQ(combo.itemData(0).toULongLong(), 1ULL << 33);

  IconButton button("Install");
  EXPECT_FALSE(button.HasSelectedMark());
  button.SetSelectedMark(true);
  EXPECT_TRUE(button.HasSelectedMark());
  EXPECT_TRUE(button.isDefault());
  EXPECT_TRUE(button.font().bold());
  button.SetSelectedMark(false);
  EXPECT_FALSE(button.isDefault());
}

TEST(BusyCursorTest, NestsAndRestores) {
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  {
    BusyCursor outer;
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    { BusyCursor inner; }
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
  }
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  SetBusyCursor(false);  // harmless without a cursor
}

} // namespace
} // namespace platform::ui
