// Containers: the even share of free space and its leftover in boxes, the
// centring offset, the cross axis of pictures, the table's grid, its generated
// cells and their cap.
#include <gtest/gtest.h>

#include <vector>

#include "ostrellib/ui/Containers.h"
#include "ostrellib/ui/WidgetTypes.h"
#include "ostrellib/ui/tests/OwnedWidgets.h"

namespace ostrellib::ui::testing {
namespace {

// The order matters: measuring finds what the content needs, SetSize fixes the outer size, and
// Place shares out the difference between the two.
void RunLayout(WidgetBase& root, int32_t width, int32_t height) {
  PackedSize measured = 0;
  root.Measure(&measured, 1.0f, 1.0f);
  root.SetSize(PackSize(width, height), true);
  root.Place(1.0f, 1.0f);
}

// Makes a child of the given design size and links it to the parent by id. With size 0 and stretch
// set, its final size comes from the free space alone.
WidgetBase& Leaf(OwnedWidgets& widgets, WidgetBase& parent, uint32_t id, int16_t w, int16_t h, bool stretches,
                 uint32_t type = 8) {
  WidgetBase& child = widgets.Make(id, type);
  child.sizeSpecWidth = w;
  child.sizeSpecHeight = h;
  child.stretch = stretches ? 1 : 0;
  parent.AddChild(id);
  return child;
}

// Free space is the box height minus the fixed child, divided by the number of stretching
// children. What the division leaves over goes to the first of them, or, in a centred box, half of
// it moves the content down.
TEST(VerticalBox, SharesFreeSpaceBetweenStretchingChildren) {
  struct Case {
    const char* name;
    int32_t boxHeight;
    int16_t content;  // the height of the one fixed child, placed first
    int stretching;
    bool centre;
    std::vector<int32_t> heights;  // of the stretching children
    int32_t firstY;                // where the fixed child lands
  };
  // For height 100 and content 72, 28 is free: 9 each and 1 left over, so 10, 9, 9. Centred with
  // content 70, 30 over four gives 7 each, and half of the 2 left over is the offset 1. With
  // height 60, -10 over three gives -3 each and -1 left over, so the first gets -4.
  const Case cases[] = {
      {"even share", 100, 70, 3, false, {10, 10, 10}, 0},
      {"leftover to the first", 100, 72, 3, false, {10, 9, 9}, 0},
      {"centred leftover", 100, 70, 4, true, {7, 7, 7, 7}, 1},
      {"smaller than content", 60, 70, 3, false, {-4, -3, -3}, 0},
      {"centred without stretching", 100, 70, 0, true, {}, 0},
      {"no stretching child", 100, 70, 0, false, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OwnedWidgets widgets;
    auto& box = static_cast<VerticalBox&>(widgets.Make(1, kTypeVerticalBox));
    box.centre = c.centre ? 1 : 0;
    WidgetBase& fixed = Leaf(widgets, box, 2, 40, c.content, false);
    for (int i = 0; i < c.stretching; ++i) Leaf(widgets, box, 10 + i, 0, 0, true);
    RunLayout(box, 80, c.boxHeight);

    EXPECT_EQ(fixed.height, c.content);
    EXPECT_EQ(fixed.width, 80);  // a plain child takes the cross axis
    EXPECT_EQ(fixed.y, c.firstY);
    // Children follow each other without gaps, and a negative height moves the next child back up.
    int32_t y = c.firstY + c.content;
    for (int i = 0; i < c.stretching; ++i) {
      const WidgetBase& child = *widgets.Find(10 + i);
      EXPECT_EQ(child.height, c.heights[i]) << "child " << i;
      EXPECT_EQ(child.y, y) << "child " << i;
      y += child.height;
    }
  }
}

TEST(VerticalBox, PicturesKeepTheirWidthAndAnUnsetPosition) {
  OwnedWidgets widgets;
  WidgetBase& box = widgets.Make(1, kTypeVerticalBox);
  // This type is laid out as a picture: unlike a plain child it keeps its own width across the
  // box.
  WidgetBase& picture = Leaf(widgets, box, 2, 20, 10, false, kTypeTimer);
  WidgetBase& wide = Leaf(widgets, box, 3, 20, 10, true, kTypeTimer);
  RunLayout(box, 100, 50);
  EXPECT_EQ(picture.width, 20);
  // 0x80000000 is the mark for a position that is not set. Only the cross axis gets it; y is still
  // placed by the box.
  EXPECT_EQ(picture.x, static_cast<int32_t>(0x80000000u));
  EXPECT_EQ(picture.y, 0);
  EXPECT_NE(picture.propertyMask & 0x2000, 0u);
  EXPECT_EQ(wide.width, 100);  // stretching: takes the width, position still unset
  EXPECT_EQ(wide.x, static_cast<int32_t>(0x80000000u));
}

TEST(HorizontalBox, SharesAlongItsWidth) {
  OwnedWidgets widgets;
  WidgetBase& box = widgets.Make(1, kTypeHorizontalBox);
  Leaf(widgets, box, 2, 72, 10, false);
  WidgetBase& a = Leaf(widgets, box, 3, 0, 0, true);
  WidgetBase& b = Leaf(widgets, box, 4, 0, 0, true);
  WidgetBase& c = Leaf(widgets, box, 5, 0, 0, true);
  // 100 - 72 leaves 28 for three children: 10, 9 and 9, which puts them at 72, 82 and 91.
  RunLayout(box, 100, 30);
  EXPECT_EQ(a.width, 10);
  EXPECT_EQ(b.width, 9);
  EXPECT_EQ(c.width, 9);
  EXPECT_EQ(a.x, 72);
  EXPECT_EQ(b.x, 82);
  EXPECT_EQ(c.x, 91);
  EXPECT_EQ(a.height, 30);
}

// Stores the settings through the same call that record fields use, so what that call does besides
// setting the members happens here too.
TableLayout& MakeTable(OwnedWidgets& widgets, uint32_t rows, uint32_t columns, bool fillGrid) {
  auto& table = static_cast<TableLayout&>(widgets.Make(1, kTypeTableLayout));
  table.StoreRecordField(RecordField::kTableShape, 0, rows, columns);
  table.StoreRecordField(RecordField::kTableFillGrid, 0, fillGrid ? 1 : 0, 0);
  return table;
}

TEST(TableLayout, GivesTheLeftoverToTheFirstCellOfEveryRow) {
  OwnedWidgets widgets;
  TableLayout& table = MakeTable(widgets, 2, 3, false);
  for (uint32_t i = 0; i < 6; ++i) Leaf(widgets, table, 10 + i, 0, 0, true);
  RunLayout(table, 100, 50);
  // 100 over three columns is 33 with 1 left over, which goes to column 0 of each row. The height
  // of 50 divides evenly into 25.
  const int32_t widths[] = {34, 33, 33, 34, 33, 33};
  const int32_t xs[] = {0, 34, 67, 0, 34, 67};
  const int32_t ys[] = {0, 0, 0, 25, 25, 25};
  for (uint32_t i = 0; i < 6; ++i) {
    const WidgetBase& cell = *widgets.Find(10 + i);
    EXPECT_EQ(cell.width, widths[i]) << "cell " << i;
    EXPECT_EQ(cell.height, 25) << "cell " << i;
    EXPECT_EQ(cell.x, xs[i]) << "cell " << i;
    EXPECT_EQ(cell.y, ys[i]) << "cell " << i;
  }
  // Set because six children fill the 2 by 3 grid.
  EXPECT_EQ(table.gridFull, 1);
}

TEST(TableLayout, FillGridCompletesTheGridWithGeneratedCells) {
  OwnedWidgets widgets;
  // Generated cells take their picture from this widget: its bitmap name is copied into each of
  // them.
  WidgetBase& source = widgets.Make(TableLayout::kCellBitmapWidget, 8);
  source.SetBitmapName("cell.api", false);
  source.flags &= ~WidgetBase::kShown;
  TableLayout& table = MakeTable(widgets, 2, 2, true);
  WidgetBase& first = Leaf(widgets, table, 10, 12, 8, false);
  first.designMarginLeft = 1;
  RunLayout(table, 100, 100);

  ASSERT_EQ(table.childCount, 4u);
  EXPECT_EQ(widgets.created, 6u);  // three cells, each with its picture
  // Each column is 13 wide, the cell's 12 plus the margin of 1 on its left, so the second starts
  // at 13 and its cell at 14. Rows are 8 high.
  const int32_t xs[] = {1, 14, 1, 14};
  const int32_t ys[] = {0, 0, 8, 8};
  for (uint32_t i = 0; i < 4; ++i) {
    const WidgetBase& cell = *widgets.Find(table.ChildIds()[i]);
    EXPECT_EQ(cell.x, xs[i]) << "cell " << i;
    EXPECT_EQ(cell.y, ys[i]) << "cell " << i;
  }
  // The last generated cell stands for all three: it takes size and margin from the first cell,
  // but is made stretching and gets the shared cell background.
  const WidgetBase& cell = *widgets.Find(table.ChildIds()[3]);
  EXPECT_EQ(cell.type, 8u);
  EXPECT_EQ(cell.width, 12);
  EXPECT_EQ(cell.height, 8);
  EXPECT_EQ(cell.designMarginLeft, 1);
  EXPECT_EQ(cell.stretch, 1);
  EXPECT_EQ(cell.propertyMask & 0x80004000u, 0x80004000u);
  EXPECT_EQ(cell.extPropertyMask & 0x1084u, 0x1084u);
  EXPECT_EQ(cell.sharedBackgroundIds[0], TableLayout::kCellBackground);
  EXPECT_EQ(cell.parentId, table.id);
  ASSERT_EQ(cell.childCount, 1u);
  const WidgetBase& picture = *widgets.Find(cell.ChildIds()[0]);
  EXPECT_EQ(picture.type, 9u);
  // The picture's design position is left unset on both axes.
  EXPECT_EQ(picture.designX, static_cast<int32_t>(0x80000000u));
  EXPECT_EQ(picture.designY, static_cast<int32_t>(0x80000000u));
  EXPECT_STREQ(picture.GetBitmapName(), "cell.api");
  EXPECT_EQ(picture.parentId, cell.id);

  RunLayout(table, 100, 100);  // the grid is full now: nothing more is made
  EXPECT_EQ(table.childCount, 4u);
  EXPECT_EQ(widgets.created, 6u);
}

TEST(TableLayout, EmptyCellsStayEmptyWithoutFillGridOrACellToMake) {
  struct Case {
    const char* name;
    bool fillGrid;
    uint32_t createLimit;
  };
  for (const Case& c : {Case{"fillGrid clear", false, UINT32_MAX}, Case{"no cell can be made", true, 0}}) {
    SCOPED_TRACE(c.name);
    OwnedWidgets widgets;
    // A limit of 0 makes every attempt to create a widget fail; the table must then give up and
    // not try forever.
    widgets.createLimit = c.createLimit;
    TableLayout& table = MakeTable(widgets, 2, 2, c.fillGrid);
    Leaf(widgets, table, 10, 12, 8, false);
    RunLayout(table, 100, 100);
    EXPECT_EQ(table.childCount, 1u);
    EXPECT_EQ(widgets.created, 0u);
  }
}

// Without rows or columns there is no grid to step through, so the second child lands on the first
// instead of beside it. The grid counts as full, which keeps fillGrid from making cells.
TEST(TableLayout, NoRowsOrColumnsPlaceAtTheStartAndGenerateNothing) {
  for (auto shape : {std::pair<uint32_t, uint32_t>{0, 3}, {2, 0}, {0, 0}}) {
    OwnedWidgets widgets;
    TableLayout& table = MakeTable(widgets, shape.first, shape.second, true);
    WidgetBase& a = Leaf(widgets, table, 10, 12, 8, false);
    WidgetBase& b = Leaf(widgets, table, 11, 12, 8, false);
    RunLayout(table, 100, 100);
    EXPECT_EQ(a.x, 0);
    EXPECT_EQ(b.x, 0);
    EXPECT_EQ(b.y, 0);
    EXPECT_EQ(table.gridFull, 1);
    EXPECT_EQ(widgets.created, 0u);
  }
}

TEST(TableLayout, GeneratedCellsStopAtTheCap) {
  OwnedWidgets widgets;
  // 100000 * 100000 is 10,000,000,000, more than 32 bits can hold, so the number of cells cannot
  // be trusted to a 32-bit product. The cap counts all children, including the one added by hand.
  TableLayout& table = MakeTable(widgets, 100000, 100000, true);
  Leaf(widgets, table, 10, 1, 1, false);
  RunLayout(table, 100, 100);
  EXPECT_EQ(table.childCount, TableLayout::kMaxCells);
}

TEST(Containers, FactoryMakesTheClassesAndCopiesTheirSettings) {
  OwnedWidgets widgets;
  auto& source = static_cast<TableLayout&>(widgets.Make(1, kTypeTableLayout));
  source.StoreRecordField(RecordField::kTableShape, 0, 4, 5);
  source.StoreRecordField(RecordField::kContainerCentre, 0, 1, 0);
  auto& copy = static_cast<TableLayout&>(widgets.Make(2, kTypeTableLayout));
  // Rows, columns and centring must come across together with the flag bits that belong to them.
  copy.CopyFrom(3, source);
  EXPECT_EQ(copy.rows, 4u);
  EXPECT_EQ(copy.columns, 5u);
  EXPECT_EQ(copy.centre, 1);
  EXPECT_EQ(copy.flags & 0x3u, 0x3u);
  // The cast works only if the factory made the real class for the type and not a plain widget.
  EXPECT_NE(dynamic_cast<VerticalBox*>(&widgets.Make(4, kTypeVerticalBox)), nullptr);
  EXPECT_NE(dynamic_cast<HorizontalBox*>(&widgets.Make(5, kTypeHorizontalBox)), nullptr);
}

} // namespace
} // namespace ostrellib::ui::testing
