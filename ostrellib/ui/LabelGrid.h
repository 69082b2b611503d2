// A uniform grid of the boxes of shown marks, which label placement asks
// which placed marks may overlap a mark's box: a box is listed in every cell
// it touches, and a question looks only at the cells near the tested box,
// so placing a frame's labels costs the same per label however many there
// are. Boxes beyond the grid's area are listed in its edge cells.
//
// Each listed mark carries its order (its position in the layer's ordered
// list); a question counts only marks listed with a lower order that are
// still shown, and tests them with their boxes and margins of the moment.
// The grid keeps pointers: it must be emptied before a listed mark dies.
//
// Threads: the engine's thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "ostrellib/graphic/ScreenRect.h"

namespace ostrellib::ui {

class AmsBlok;

// Whether two marks' boxes overlap, each widened by the larger of the two
// marks' margins on each axis (a negative margin lets them overlap by that
// much).
bool MarksOverlap(const AmsBlok& mark, const ScreenRect& box, const AmsBlok& other);

class LabelGrid {
public:
  // Empties the grid and lays its cells over `area`.
  void Reset(const ScreenRect& area);
  void Insert(const AmsBlok* mark, uint64_t order);
  // Whether a mark listed with an order below `before`, and shown now,
  // overlaps `mark`, whose box is `box` (MarksOverlap).
  bool Overlaps(const AmsBlok& mark, const ScreenRect& box, uint64_t before) const;

private:
  struct Entry {
    const AmsBlok* mark;
    uint64_t order;
  };
  // The cells that the closed range [low, high] touches on one axis.
  static void CellRange(int64_t low, int64_t high, int32_t origin, int32_t count, uint32_t shift, int32_t& first,
                        int32_t& last);

  ScreenRect area_{};
  uint32_t shift_ = 5;  // a cell is 2^shift_ pixels square
  int32_t columns_ = 1;
  int32_t rows_ = 1;
  std::vector<std::vector<Entry>> cells_;
  uint32_t listed_ = 0;
  // The largest margins of the listed marks: a mark can overlap only boxes
  // within twice the larger of its own margin and these.
  int32_t maxMarginX_ = 0;
  int32_t maxMarginY_ = 0;
};

}  // namespace ostrellib::ui
