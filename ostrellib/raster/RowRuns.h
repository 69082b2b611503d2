// The runs of one opaque paint gathered row by row and written merged.
//
// A wide line is drawn as many overlapping parts (its segments' rectangles
// and the discs at its points), each a run per row; on a map of short
// segments most of a part's pixels are another's too. Written as they come,
// every pixel is written several times over and each run costs a call.
// Gathered here, each run handed on is a union of the runs added, and each
// added pixel is handed on. For paint whose pixels end the same however
// often they are written (one colour, opaque), the frame ends as if every
// run had been written.
//
// Two ways of gathering, chosen by the width of the box the runs lie in:
//   - up to 64 pixels (a line on a map seen from afar, a few pixels long
//     and some wide), a row is a bit per pixel, and its runs are those of
//     its bits: no test per run, and none of a row's runs is written twice;
//   - wider, a row holds one run: a run that overlaps or touches it joins
//     it, and any other sends the held one on first.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <vector>

#include "ostrellib/graphic/ScreenRect.h"
#include "ostrellib/raster/PixelCoverage.h"
#include "ostrellib/raster/PolygonFill.h"
#include "ostrellib/raster/ShapeBits.h"

namespace ostrellib::raster {

class RowRuns {
public:
  // Shapes go to ShapeBits where the processor allows it, unless told not
  // to (tests of the other way).
  explicit RowRuns(bool shapeBits = ShapeBitsAvailable()) : shapeBits_(shapeBits) {}

  // The widest box gathered as bits.
  static constexpr int32_t kBitWidth = 64;

  // Starts gathering runs that lie inside `bounds`; nothing may be held.
  void Begin(const ScreenRect& bounds) {
    bounds_ = bounds;
    top_ = bounds.top;
    left_ = bounds.left;
    const size_t count = bounds.bottom > bounds.top ? static_cast<size_t>(bounds.bottom - bounds.top) : 0;
    bits_ = bounds.right - bounds.left <= kBitWidth;
    if (bits_) {
      // Three rows more for the shapes' bits, taken four rows at a time.
      if (masks_.size() < count + 3) {
        masks_.resize(count + 3, 0);
      }
      rowCount_ = count;
      return;
    }
    if (rows_.size() < count) {
      rows_.resize(count, Run{});
    }
    first_ = count;
    last_ = 0;
  }

  // Adds the run [x0, x1) of row y (inside the bounds begun; nothing when
  // x0 >= x1); span(y, x0, x1) may take held runs.
  template <typename Span>
  void Add(int32_t y, int32_t x0, int32_t x1, Span& span) {
    const size_t i = static_cast<size_t>(y - top_);
    if (bits_) {
      // Without a branch: the bits below x1 but not below x0, none when the
      // run is empty.
      masks_[i] |= kBelow[x1 - left_] & ~kBelow[x0 - left_];
      return;
    }
    if (x0 >= x1) {
      return;
    }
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

  // Adds the runs of a disc inside the bounds begun, as FillDiscRows gives
  // them.
  template <typename Span>
  void AddDisc(Vec2 centre, double r, Span& span) {
    if (bits_ && shapeBits_) {
      OrDiscBits(centre, r, bounds_, left_, top_, masks_.data());
      return;
    }
    FillDiscRows(centre, r, bounds_, [&](int32_t y, int32_t x0, int32_t x1) { Add(y, x0, x1, span); });
  }

  // Adds the runs of a convex polygon inside the bounds begun, as
  // FillConvex gives them.
  template <typename Span>
  void AddConvex(const Vec2* points, size_t count, Span& span) {
    if (bits_ && shapeBits_ && OrConvexBits(points, count, bounds_, left_, top_, masks_.data())) {
      return;
    }
    FillConvex(points, count, bounds_, [&](int32_t y, int32_t x0, int32_t x1) { Add(y, x0, x1, span); });
  }

  // Hands on every held run, rows top to bottom, and holds none after.
  template <typename Span>
  void Flush(Span& span) {
    if (bits_) {
      for (size_t i = 0; i < rowCount_; ++i) {
        uint64_t mask = masks_[i];
        masks_[i] = 0;
        const int32_t y = top_ + static_cast<int32_t>(i);
        int32_t x = left_;
        while (mask != 0) {
          const int gap = std::countr_zero(mask);
          mask >>= gap;
          x += gap;
          const int length = std::countr_one(mask);
          span(y, x, x + length);
          if (length == kBitWidth) {
            break;
          }
          mask >>= length;
          x += length;
        }
      }
      rowCount_ = 0;
      return;
    }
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

  // Flush for paint drawn last to first: hands on, as span(y, x0, x1), the
  // held runs' pixels that `coverage` does not hold yet, and marks them all
  // held. (Runs handed on by Add go to its span, which does the same.)
  template <typename Span>
  void FlushUncovered(PixelCoverage& coverage, Span& span) {
    if (bits_) {
      coverage.TakeBits(top_, rowCount_, left_, masks_.data());
      Flush(span);
      return;
    }
    auto take = [&](int32_t y, int32_t x0, int32_t x1) { coverage.Take(y, x0, x1, span); };
    Flush(take);
  }

private:
  // kBelow[n]: the n lowest bits.
  static constexpr auto kBelow = [] {
    std::array<uint64_t, kBitWidth + 1> below{};
    for (int32_t n = 1; n <= kBitWidth; ++n) {
      below[static_cast<size_t>(n)] = below[static_cast<size_t>(n - 1)] << 1 | 1;
    }
    return below;
  }();

  // An empty run holds nothing.
  struct Run {
    int32_t x0 = 0;
    int32_t x1 = 0;
  };
  std::vector<Run> rows_;
  std::vector<uint64_t> masks_;  // bit x - left_ of a row: pixel x
  bool shapeBits_;
  bool bits_ = false;
  ScreenRect bounds_;
  int32_t top_ = 0;
  int32_t left_ = 0;
  size_t rowCount_ = 0;  // the rows that may hold bits
  size_t first_ = 0;     // the rows that may hold a run
  size_t last_ = 0;
};

} // namespace ostrellib::raster
