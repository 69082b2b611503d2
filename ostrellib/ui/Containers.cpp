/*
 * Computes sizes and positions for a container's children: the base runs the passes, and the
 * overrides supply the axis or grid arithmetic. Measure leaves the content size and stretchCount
 * behind, Arrange uses them to hand out the container's width and height and to set the start
 * offset, and Place walks a running position from that offset. Since one pass reads what the one
 * before it stored, they have to run in that order. The table also keeps a row and column cursor
 * that Arrange and Place both use, and it may add children at the end of Place.
 */
#include "ostrellib/ui/Containers.h"

#include <algorithm>

#include "ostrellib/ui/WidgetEnvironment.h"
#include "ostrellib/ui/WidgetLayout.h"

namespace ostrellib::ui {
namespace {

// The subtraction is unsigned so that overflow wraps, and the low 16 bits are then read as signed:
// 40000 - 0 gives -25536.
int32_t SubtractSize16(int32_t a, int32_t b) {
  return static_cast<int16_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

int32_t AddSize16(int32_t a, int32_t b) {
  return static_cast<int16_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// A generated cell is a plain widget that holds one picture.
constexpr uint32_t kCellType = 8;

int32_t StepSign(int32_t v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// Calls fn for every child that takes part in layout, in the order of the ids.
template <typename Fn>
void ForEachLaidOutChild(const WidgetBase& w, Fn fn) {
  // The id pointer is fetched once, so fn must not add children to w. The table adds its cells
  // after this loop has ended.
  const uint32_t* ids = w.ChildIds();
  for (uint32_t i = 0; i < w.childCount && ids != nullptr; ++i) {
    if (WidgetBase* child = ResolveLaidOut(ids[i])) fn(*child);
  }
}

// The unsigned quotient and remainder of a table axis (a negative size divides as unsigned).
int32_t TableShare(int32_t size, uint32_t count) {
  // With no columns or rows the whole size is one share. 100 over 3 gives 33 and a rest of 1,
  // while -1 over 3 gives 21845, because the division is unsigned.
  return count == 0 ? size : static_cast<int16_t>(static_cast<uint32_t>(size) / count);
}
int32_t TableRest(int32_t size, uint32_t count) {
  return count == 0 ? 0 : static_cast<int16_t>(static_cast<uint32_t>(size) % count);
}

} // namespace

// ---- Container -----------------------------------------------------------------------

bool Container::CopyFrom(uint32_t newId, const WidgetBase& source) {
  // A source that is not a container leaves stretchCount and centre as they were. The offsets are
  // not copied, as Arrange sets them anew.
  const bool copied = WidgetBase::CopyFrom(newId, source);
  if (const auto* other = dynamic_cast<const Container*>(&source)) {
    stretchCount = other->stretchCount;
    centre = other->centre;
  }
  return copied;
}

bool Container::StoreRecordField(RecordField field, uint32_t, uint32_t a, uint32_t) {
  // False tells the caller that the field is not one this class stores.
  if (field != RecordField::kContainerCentre) return false;
  centre = a != 0 ? 1 : 0;
  return true;
}

void Container::Measure(PackedSize* out, float scaleX, float scaleY) {
  LayoutVisit visit(LayoutVisit::kMeasure, this);
  if (!BeginMeasure(visit.First(), out, scaleX, scaleY)) return;
  // Counting starts afresh, or a second Measure would double the number that the boxes divide
  // their free space by.
  stretchCount = 0;
  Extent content;
  ForEachLaidOutChild(*this, [&](WidgetBase& child) {
    PackedSize childSize = 0;
    child.Measure(&childSize, scaleX, scaleY);
    AddToContent(content, childSize);
    if (Stretches(child)) ++stretchCount;
  });
  contentWidth = static_cast<int16_t>(content.width);
  contentHeight = static_cast<int16_t>(content.height);
  // A stretching container asks for the size of its content. One that does not asks for its scaled
  // specification whatever the content needs, so its free space can turn out negative.
  if (stretch != 0) {
    measuredWidth = contentWidth;
    measuredHeight = contentHeight;
  } else {
    const PackedSize scaled = ScaleSize(PackSize(sizeSpecWidth, sizeSpecHeight), scaleX, scaleY);
    measuredWidth = SizeWidth(scaled);
    measuredHeight = SizeHeight(scaled);
  }
  EndMeasure(out);
}

void Container::Arrange() {
  LayoutVisit visit(LayoutVisit::kArrange, this);
  if (!visit.First()) return;
  // Both calls read this container's own width and height, so these must be set before Arrange
  // runs. Leftover also resets the table's cursor, which TakeLeftoverStep counts with below.
  const Extent share = ShareOfFreeSpace();
  Extent leftover = Leftover();
  Extent step;
  // Take 11 free pixels and 3 stretching children in a box: the share is 3 and the rest 2. With
  // centre, all three get 3 and the start moves by 1. Without it, the step is 1 and they get 4, 4
  // and 3.
  if (centre != 0) {
    offsetX = leftover.width / 2;
    offsetY = leftover.height / 2;
    leftover = Extent{};
  } else {
    offsetX = offsetY = 0;
    step.width = StepSign(leftover.width);
    step.height = StepSign(leftover.height);
  }
  ForEachLaidOutChild(*this, [&](WidgetBase& child) {
    // The step is updated before the size is computed, because it belongs to this very child.
    // Children that do not stretch use up none of the rest.
    if (centre == 0 && Stretches(child)) TakeLeftoverStep(leftover, step);
    const Extent extra{share.width + step.width, share.height + step.height};
    child.SetSize(ChildSize(child, extra), true);
  });
}

void Container::Place(float scaleX, float scaleY) {
  LayoutVisit visit(LayoutVisit::kPlace, this);
  if (!visit.First()) return;
  int32_t px = 0;
  int32_t py = 0;
  StartPosition(px, py);
  WidgetBase* last = nullptr;
  ForEachLaidOutChild(*this, [&](WidgetBase& child) {
    PlaceChild(child, px, py);
    child.Place(scaleX, scaleY);
    // OuterSize is read after the child's own Place, so a size changed there still counts.
    Advance(px, py, child.OuterSize());
    last = &child;
  });
  // In a container with no laid-out child, last is still null here, and overrides have to allow
  // for that.
  FinishPlacing(px, py, last, scaleX, scaleY);
}

void Container::StartPosition(int32_t& px, int32_t& py) {
  px = offsetX;
  py = offsetY;
}

// The step stays in force while some rest remains and drops to zero at the first child after it is
// used up. It works downwards too: -5 over 3 children gives shares of -1 and a rest of -2, so they
// change by -2, -2 and -1.
void Container::TakeLeftoverStep(Extent& leftover, Extent& step) {
  auto axis = [](int32_t& rest, int32_t& stepAxis) {
    if (rest == 0) {
      stepAxis = 0;
    } else {
      rest += rest > 0 ? -1 : 1;
    }
  };
  axis(leftover.width, step.width);
  axis(leftover.height, step.height);
}

void Container::PlaceChild(WidgetBase& child, int32_t px, int32_t py) {
  child.x = static_cast<int32_t>(static_cast<uint32_t>(child.marginLeft) + static_cast<uint32_t>(px));
  child.y = static_cast<int32_t>(static_cast<uint32_t>(child.marginTop) + static_cast<uint32_t>(py));
}

void Container::FinishPlacing(int32_t&, int32_t&, WidgetBase*, float, float) {}

// ---- Boxes ---------------------------------------------------------------------------

Box::Box(bool stacksVertically) : vertical_(stacksVertically) {}

VerticalBox::VerticalBox() : Box(true) { type = kTypeVerticalBox; }
HorizontalBox::HorizontalBox() : Box(false) { type = kTypeHorizontalBox; }

// Sizes add up along the stacking axis and the largest one counts across it: 10x5 and 8x7 stacked
// vertically give 10x12.
void Box::AddToContent(Extent& content, PackedSize child) {
  if (vertical_) {
    content.height = AddSize16(content.height, SizeHeight(child));
    content.width = std::max<int32_t>(content.width, SizeWidth(child));
  } else {
    content.width = AddSize16(content.width, SizeWidth(child));
    content.height = std::max<int32_t>(content.height, SizeHeight(child));
  }
}

int32_t Box::FreeSpace() const {
  return vertical_ ? SubtractSize16(height, contentHeight) : SubtractSize16(width, contentWidth);
}

// The count comes from the last Measure. Testing it for zero also keeps the division valid.
Extent Box::ShareOfFreeSpace() {
  if (stretchCount == 0) return {};
  const int32_t share = FreeSpace() / static_cast<int32_t>(stretchCount);
  return vertical_ ? Extent{0, share} : Extent{share, 0};
}

Extent Box::Leftover() {
  if (stretchCount == 0) return {};
  const int32_t rest = FreeSpace() % static_cast<int32_t>(stretchCount);
  return vertical_ ? Extent{0, rest} : Extent{rest, 0};
}

// A child with a bitmap background keeps its measured size across the box, unless it is a text
// box.
bool Box::FillsCrossAxis(const WidgetBase& child) {
  return child.type != kTypeTimer && (!child.HasBitmapBackground() || child.type == kTypeTextBox);
}

// Extra space goes to children that pass Stretches, but the cross axis tests stretch alone. A
// stretching child with keepSize therefore keeps its length and still spans the box.
PackedSize Box::ChildSize(const WidgetBase& child, Extent extra) {
  int32_t w = child.measuredWidth;
  int32_t h = child.measuredHeight;
  const bool cross = FillsCrossAxis(child) || child.stretch != 0;
  if (vertical_) {
    if (Stretches(child)) h = AddSize16(h, extra.height);
    if (cross) w = width;
  } else {
    if (Stretches(child)) w = AddSize16(w, extra.width);
    if (cross) h = height;
  }
  return PackSize(w, h);
}

void Box::Advance(int32_t& px, int32_t& py, PackedSize childOuter) {
  if (vertical_) {
    py = static_cast<int32_t>(static_cast<uint32_t>(py) + static_cast<uint32_t>(SizeHeight(childOuter)));
  } else {
    px = static_cast<int32_t>(static_cast<uint32_t>(px) + static_cast<uint32_t>(SizeWidth(childOuter)));
  }
}

void Box::PlaceChild(WidgetBase& child, int32_t px, int32_t py) {
  Container::PlaceChild(child, px, py);
  // Unlike ChildSize, this test ignores stretch, so a stretching child with a bitmap background
  // has the full cross size and still gets the marker.
  if (!FillsCrossAxis(child)) {
    // Left for the drawing to centre: the marker of an unset position.
    if (vertical_) {
      child.x = static_cast<int32_t>(kCentred);
    } else {
      child.y = static_cast<int32_t>(kCentred);
    }
  }
  child.propertyMask |= 0x2000;
}

// ---- Table ---------------------------------------------------------------------------

TableLayout::TableLayout() { type = kTypeTableLayout; }

bool TableLayout::CopySettings(const WidgetBase& source) {
  WidgetBase::CopySettings(source);
  if (const auto* other = dynamic_cast<const TableLayout*>(&source)) {
    rows = other->rows;
    columns = other->columns;
  }
  return true;
}

bool TableLayout::CopyFrom(uint32_t newId, const WidgetBase& source) {
  const bool copied = Container::CopyFrom(newId, source);
  if (const auto* other = dynamic_cast<const TableLayout*>(&source)) {
    rows = other->rows;
    columns = other->columns;
  }
  return copied;
}

bool TableLayout::StoreRecordField(RecordField field, uint32_t which, uint32_t a, uint32_t b) {
  switch (field) {
    case RecordField::kTableShape:
      rows = a;
      columns = b;
      return true;
    case RecordField::kTableFillGrid:
      fillGrid = a != 0 ? 1 : 0;
      return true;
    default:
      return Container::StoreRecordField(field, which, a, b);
  }
}

// The first child with a size decides for the whole table and later ones are ignored. A 20x10
// child with 3 rows and 4 columns gives 80x30.
void TableLayout::AddToContent(Extent& content, PackedSize child) {
  if (content.width != 0 || content.height != 0) return;
  content.width = static_cast<int16_t>(static_cast<uint32_t>(SizeWidth(child)) * columns);
  content.height = static_cast<int16_t>(static_cast<uint32_t>(SizeHeight(child)) * rows);
}

// For a table the share is a whole cell, not an addition to the child's measured size as in a box.
// ChildSize relies on this.
Extent TableLayout::ShareOfFreeSpace() { return {TableShare(width, columns), TableShare(height, rows)}; }

Extent TableLayout::Leftover() {
  rowIndex = columnIndex = 0;
  return {TableRest(width, columns), TableRest(height, rows)};
}

PackedSize TableLayout::ChildSize(const WidgetBase& child, Extent extra) {
  if (Stretches(child)) return PackSize(extra.width, extra.height);
  return PackSize(child.measuredWidth, child.measuredHeight);
}

void TableLayout::TakeLeftoverStep(Extent& leftover, Extent& step) {
  auto heightStep = [&] {
    if (leftover.height > 0) {
      --leftover.height;
    } else {
      step.height = 0;
    }
  };
  // Zero is tested first because columns - 1 is unsigned and would wrap to a huge limit. The same
  // holds for rows below.
  if (columns != 0 && columnIndex < columns - 1) {
    ++columnIndex;
    if (leftover.width > 0) {
      --leftover.width;
      // The step may have dropped to zero in an earlier column, and has to come back once a new
      // row has refilled the rest.
      if (step.width == 0) step.width = 1;
    } else {
      step.width = 0;
    }
    // The height rest is checked here but used up at a row's last child, so the cells of one row
    // agree. With several columns, a height of 11 over 3 rows gives rows of 4, 4 and 3.
    if (leftover.height <= 0) step.height = 0;
    return;
  }
  if (rows != 0 && rowIndex < rows - 1) {
    ++rowIndex;
    columnIndex = 0;
    leftover.width = TableRest(width, columns);
    heightStep();
  }
}

void TableLayout::StartPosition(int32_t& px, int32_t& py) {
  Container::StartPosition(px, py);
  // Arrange has moved the same cursor, so Place must start it again from the first cell.
  rowIndex = columnIndex = 0;
  gridFull = 0;
}

// Walks the grid row by row, returning to offsetX and moving down by the height of the row's last
// child. After the last cell the position stays put, so surplus children land on that cell.
void TableLayout::Advance(int32_t& px, int32_t& py, PackedSize childOuter) {
  if (rows == 0 || columns == 0) {
    gridFull = 1;
    return;
  }
  if (columnIndex < columns - 1) {
    px = static_cast<int32_t>(static_cast<uint32_t>(px) + static_cast<uint32_t>(SizeWidth(childOuter)));
    ++columnIndex;
    return;
  }
  if (rowIndex >= rows - 1) {
    gridFull = 1;
    return;
  }
  px = offsetX;
  py = static_cast<int32_t>(static_cast<uint32_t>(py) + static_cast<uint32_t>(SizeHeight(childOuter)));
  ++rowIndex;
  columnIndex = 0;
}

// The position now points at the first empty cell: a 2x3 table with 4 children gets two more. An
// empty table stays empty, as there is no child to copy. If a cell cannot be created, those
// already added remain.
void TableLayout::FinishPlacing(int32_t& px, int32_t& py, WidgetBase* lastChild, float scaleX, float scaleY) {
  if (fillGrid == 0 || rows == 0 || columns == 0 || lastChild == nullptr) return;
  const PackedSize outer = lastChild->OuterSize();
  while (gridFull == 0 && childCount < kMaxCells) {
    WidgetBase* cell = MakeCell(*lastChild);
    if (cell == nullptr) return;
    AddChild(cell->id);
    PlaceChild(*cell, px, py);
    cell->Place(scaleX, scaleY);
    Advance(px, py, outer);
  }
}

// A cell is made during Place, when measuring and arranging are over, so it takes the model's
// finished size and margins instead of working out its own.
WidgetBase* TableLayout::MakeCell(const WidgetBase& model) {
  WidgetLookup* lookup = CurrentWidgetLookup();
  if (lookup == nullptr) return nullptr;
  WidgetBase* cell = lookup->CreateWidget(kCellType);
  if (cell == nullptr) return nullptr;
  cell->SetType(kCellType);
  cell->width = model.width;
  cell->height = model.height;
  cell->propertyMask |= 0x4000;
  cell->designMarginLeft = model.designMarginLeft;
  cell->designMarginRight = model.designMarginRight;
  cell->designMarginTop = model.designMarginTop;
  cell->designMarginBottom = model.designMarginBottom;
  cell->marginLeft = model.marginLeft;
  cell->marginRight = model.marginRight;
  cell->marginTop = model.marginTop;
  cell->marginBottom = model.marginBottom;
  cell->fixedMargins = model.fixedMargins;
  // In later passes this makes ChildSize give the cell a full grid share, as long as keepSize is
  // clear.
  cell->stretch = 1;
  cell->propertyMask |= 0x80000000u;
  cell->extPropertyMask |= 0x1084;
  cell->sharedBackgroundIds[kNormal] = kCellBackground;
  cell->UseSharedBackground(kNormal);
  cell->parentId = id;

  WidgetBase* picture = lookup->CreateWidget(kTypeTimer);
  // Without a picture the cell still fills its place in the grid.
  if (picture == nullptr) return cell;
  picture->SetType(kTypeTimer);
  picture->designX = static_cast<int32_t>(kCentred);
  picture->designY = static_cast<int32_t>(kCentred);
  const char* name = nullptr;
  // The name may point into this widget, so it has to outlive the SetBitmapName call below. It is
  // filled only when the lookup does not already hold the source widget.
  WidgetBase loaded;
  if (WidgetBase* source = lookup->Find(kCellBitmapWidget)) {
    name = source->GetBitmapName();
  } else if (lookup->Load(loaded, kCellBitmapWidget)) {
    name = loaded.GetBitmapName();
  }
  if (name != nullptr) picture->SetBitmapName(name, false);
  picture->parentId = cell->id;
  cell->AddChild(picture->id);
  return cell;
}

} // namespace ostrellib::ui
