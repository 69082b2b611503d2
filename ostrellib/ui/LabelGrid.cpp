#include "ostrellib/ui/LabelGrid.h"

#include <algorithm>

#include "ostrellib/ui/MapMark.h"

namespace ostrellib::ui {
namespace {

// Cells of 32 pixels suit labels of a few dozen pixels; a large area gets
// larger cells rather than more than this many on a side.
constexpr uint32_t kFirstShift = 5;
constexpr int64_t kMaxCellsPerSide = 64;

int32_t CellsFor(int64_t extent, uint32_t shift) {
  return int32_t(std::max<int64_t>(1, (extent + (int64_t{1} << shift) - 1) >> shift));
}

}  // namespace

bool MarksOverlap(const AmsBlok& mark, const ScreenRect& box, const AmsBlok& other) {
  ScreenRect otherBox;
  other.GetBox(otherBox);
  const int32_t mx = std::max<int32_t>(mark.marginX, other.marginX);
  const int32_t my = std::max<int32_t>(mark.marginY, other.marginY);
  return RectsOverlapWithMargins(box, mx, my, otherBox, mx, my);
}

void LabelGrid::Reset(const ScreenRect& area) {
  area_ = area;
  const int64_t width = std::max<int64_t>(0, int64_t{area.right} - area.left);
  const int64_t height = std::max<int64_t>(0, int64_t{area.bottom} - area.top);
  shift_ = kFirstShift;
  while (CellsFor(width, shift_) > kMaxCellsPerSide || CellsFor(height, shift_) > kMaxCellsPerSide) ++shift_;
  columns_ = CellsFor(width, shift_);
  rows_ = CellsFor(height, shift_);
  const size_t count = size_t(columns_) * size_t(rows_);
  // Cells keep their storage from one pass to the next.
  if (cells_.size() > count) cells_.resize(count);
  for (std::vector<Entry>& cell : cells_) cell.clear();
  cells_.resize(count);
  listed_ = 0;
  maxMarginX_ = 0;
  maxMarginY_ = 0;
}

void LabelGrid::CellRange(int64_t low, int64_t high, int32_t origin, int32_t count, uint32_t shift, int32_t& first,
                          int32_t& last) {
  // Clamping to the edge cells keeps the mapping monotonic, so two ranges
  // that meet always share a cell.
  auto cell = [&](int64_t value) {
    const int64_t offset = value - origin;
    if (offset < 0) return int32_t{0};
    return int32_t(std::min<int64_t>(offset >> shift, count - 1));
  };
  first = cell(std::min(low, high));
  last = cell(std::max(low, high));
}

void LabelGrid::Insert(const AmsBlok* mark, uint64_t order) {
  ScreenRect box;
  mark->GetBox(box);
  int32_t firstColumn = 0;
  int32_t lastColumn = 0;
  int32_t firstRow = 0;
  int32_t lastRow = 0;
  CellRange(box.left, box.right, area_.left, columns_, shift_, firstColumn, lastColumn);
  CellRange(box.top, box.bottom, area_.top, rows_, shift_, firstRow, lastRow);
  for (int32_t row = firstRow; row <= lastRow; ++row) {
    for (int32_t column = firstColumn; column <= lastColumn; ++column) {
      cells_[size_t(row) * size_t(columns_) + size_t(column)].push_back(Entry{mark, order});
    }
  }
  maxMarginX_ = listed_ == 0 ? mark->marginX : std::max<int32_t>(maxMarginX_, mark->marginX);
  maxMarginY_ = listed_ == 0 ? mark->marginY : std::max<int32_t>(maxMarginY_, mark->marginY);
  ++listed_;
}

bool LabelGrid::Overlaps(const AmsBlok& mark, const ScreenRect& box, uint64_t before) const {
  if (listed_ == 0) return false;
  // A listed box b overlaps when b.left < box.right + 2m and b.right >
  // box.left - 2m, m the pair's larger margin, at most `reachX`; likewise
  // vertically. Such a b touches the closed range between box.left - 2 reach
  // and box.right + 2 reach, which may be reversed when the reach is
  // negative: b then spans it.
  const int64_t reachX = 2 * int64_t{std::max<int32_t>(mark.marginX, maxMarginX_)};
  const int64_t reachY = 2 * int64_t{std::max<int32_t>(mark.marginY, maxMarginY_)};
  int32_t firstColumn = 0;
  int32_t lastColumn = 0;
  int32_t firstRow = 0;
  int32_t lastRow = 0;
  CellRange(box.left - reachX, box.right + reachX, area_.left, columns_, shift_, firstColumn, lastColumn);
  CellRange(box.top - reachY, box.bottom + reachY, area_.top, rows_, shift_, firstRow, lastRow);
  for (int32_t row = firstRow; row <= lastRow; ++row) {
    for (int32_t column = firstColumn; column <= lastColumn; ++column) {
      for (const Entry& entry : cells_[size_t(row) * size_t(columns_) + size_t(column)]) {
        if (entry.order >= before || (entry.mark->flags & kMarkShown) == 0) continue;
        if (MarksOverlap(mark, box, *entry.mark)) return true;
      }
    }
  }
  return false;
}

}  // namespace ostrellib::ui
