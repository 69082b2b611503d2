// The runs of one opaque paint gathered row by row and written merged.
//
// A wide line is drawn as many overlapping parts (its segments' rectangles
// and the discs at its points), each a run per row; on a map of short
// segments most of a part's pixels are another's too. Written as they come,
// every pixel is written several times over and each run costs a call.
// Gathered here, a run that overlaps or touches the one held for its row
// joins it, and any other sends the held one on first; so each run handed
// on is a union of the runs added, and each added pixel is handed on. For
// paint whose pixels end the same however often they are written (one
// colour, opaque), the frame ends as if every run had been written.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace ostrellib::raster {

class RowRuns {
public:
  // Starts gathering for the rows [top, bottom); nothing may be held.
  void Begin(int32_t top, int32_t bottom) {
    top_ = top;
    const size_t count = bottom > top ? static_cast<size_t>(bottom - top) : 0;
    if (rows_.size() < count) {
      rows_.resize(count, Run{});
    }
    first_ = count;
    last_ = 0;
  }

  // Adds the run [x0, x1) of row y (inside the rows begun, x0 < x1);
  // span(y, x0, x1) takes a held run that it does not join.
  template <typename Span>
  void Add(int32_t y, int32_t x0, int32_t x1, Span& span) {
    const size_t i = static_cast<size_t>(y - top_);
    Run& run = rows_[i];
    if (run.x0 < run.x1) {
      if (x0 <= run.x1 && run.x0 <= x1) {
        run.x0 = std::min(run.x0, x0);
        run.x1 = std::max(run.x1, x1);
        return;
      }
      span(y, run.x0, run.x1);
    }
    run = {x0, x1};
    first_ = std::min(first_, i);
    last_ = std::max(last_, i);
  }

  // Hands on every held run, rows top to bottom, and holds none after.
  template <typename Span>
  void Flush(Span& span) {
    for (size_t i = first_; i <= last_ && i < rows_.size(); ++i) {
      Run& run = rows_[i];
      if (run.x0 < run.x1) {
        span(top_ + static_cast<int32_t>(i), run.x0, run.x1);
        run = Run{};
      }
    }
    first_ = rows_.size();
    last_ = 0;
  }

private:
  // An empty run holds nothing.
  struct Run {
    int32_t x0 = 0;
    int32_t x1 = 0;
  };
  std::vector<Run> rows_;
  int32_t top_ = 0;
  size_t first_ = 0;  // the rows that may hold a run
  size_t last_ = 0;
};

} // namespace ostrellib::raster
