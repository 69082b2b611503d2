// A frame for drawing tests with guard rows before and after it: a write
// outside the frame shows in the guards (and the sanitizer build sees
// nothing outside the allocation either way). Rows are addressed as they lie
// in memory.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ostrellib::graphic::testing {

inline constexpr uint16_t kGuard = 0xA5A5;
inline constexpr uint8_t kOpacityGuard = 0x5A;

class GuardedFrame {
public:
  static constexpr uint32_t kGuardRows = 4;

  GuardedFrame(uint32_t width, uint32_t height, bool withOpacity, uint16_t fill = 0xFFFF)
      : width_(width), height_(height),
        pixels_(static_cast<size_t>(width) * (height + 2 * kGuardRows), kGuard),
        opacity_(withOpacity ? pixels_.size() : 0, kOpacityGuard) {
    std::fill(Pixels(), Pixels() + Size(), fill);
    if (withOpacity) {
      std::fill(Opacity(), Opacity() + Size(), 0);
    }
  }

  uint32_t Width() const { return width_; }
  uint32_t Height() const { return height_; }
  uint16_t* Pixels() { return pixels_.data() + Guard(); }
  uint8_t* Opacity() { return opacity_.empty() ? nullptr : opacity_.data() + Guard(); }
  size_t Size() const { return static_cast<size_t>(width_) * height_; }
  uint16_t At(uint32_t x, uint32_t memoryRow) const { return pixels_[Guard() + memoryRow * width_ + x]; }
  uint8_t OpacityAt(uint32_t x, uint32_t memoryRow) const { return opacity_[Guard() + memoryRow * width_ + x]; }
  void SetOpacity(uint32_t x, uint32_t memoryRow, uint8_t value) { opacity_[Guard() + memoryRow * width_ + x] = value; }

  bool GuardsIntact() const {
    for (size_t i = 0; i < Guard(); ++i) {
      if (pixels_[i] != kGuard || pixels_[pixels_.size() - 1 - i] != kGuard) {
        return false;
      }
      if (!opacity_.empty() && (opacity_[i] != kOpacityGuard || opacity_[opacity_.size() - 1 - i] != kOpacityGuard)) {
        return false;
      }
    }
    return true;
  }

  size_t CountChanged(uint16_t from) const {
    size_t n = 0;
    for (size_t i = 0; i < Size(); ++i) {
      n += pixels_[Guard() + i] != from;
    }
    return n;
  }

private:
  size_t Guard() const { return static_cast<size_t>(width_) * kGuardRows; }
  uint32_t width_;
  uint32_t height_;
  std::vector<uint16_t> pixels_;
  std::vector<uint8_t> opacity_;
};

} // namespace ostrellib::graphic::testing
