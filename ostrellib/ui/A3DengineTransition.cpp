// The change of screen with a transition: the frame before and the frame
// after are drawn into buffers of their own, and effects 0 to 3 slide the new
// picture in over the old one (0 from the right, 1 from the left, 2 from the
// bottom, 3 from the top) in frames presented as fast as the window takes
// them; effects 4 to 9 switch at once.
//
// The slide's offset follows the time since the transition began, capped at
// the full width or height, so it ends once the duration has passed however
// long each frame takes (a step-by-step advance of elapsed / duration x
// extent rounds to nothing for every step shorter than the duration). The
// time comes from the engine's clock, which tests script.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "ostrellib/ui/A3Dengine.h"
#include "ostrellib/ui/ControlSet.h"

namespace ostrellib::ui {
namespace {

constexpr uint32_t kTransitionEffects = 10;
constexpr uint32_t kSlidingTransitions = 4;

// One frame of a slide at `offset` pixels: the old picture moved out by it,
// the new one moved in by it.
void ComposeSlide(uint16_t* out, const uint16_t* before, const uint16_t* after, uint32_t width, uint32_t height,
                  uint32_t effect, uint32_t offset) {
  const bool reverse = (effect & 1) != 0;
  if (effect < 2) {
    const uint32_t rest = width - offset;
    for (uint32_t y = 0; y < height; ++y) {
      const size_t row = static_cast<size_t>(y) * width;
      if (!reverse) {
        std::copy_n(before + row + offset, rest, out + row);
        std::copy_n(after + row, offset, out + row + rest);
      } else {
        std::copy_n(after + row + rest, offset, out + row);
        std::copy_n(before + row, rest, out + row + offset);
      }
    }
    return;
  }
  const uint32_t rest = height - offset;
  auto row = [width](const uint16_t* picture, uint32_t y) { return picture + static_cast<size_t>(y) * width; };
  for (uint32_t y = 0; y < height; ++y) {
    const uint16_t* source;
    if (!reverse) {
      source = y < rest ? row(before, y + offset) : row(after, y - rest);
    } else {
      source = y < offset ? row(after, y + rest) : row(before, y - offset);
    }
    std::copy_n(source, width, out + static_cast<size_t>(y) * width);
  }
}

} // namespace

bool A3Dengine::Transition(uint32_t effect, AcsBlok* newScreen, uint32_t previousScreenId) {
  ActrlSez* set = CurrentControlSet();
  // Without a frame there is nothing to animate, and a screen that the new
  // screen's own bindings show is part of this transition: in both cases
  // the caller switches itself.
  if (transitionDurationMs_ <= 0 || effect >= kTransitionEffects || (newScreen == nullptr && previousScreenId == 0) ||
      set == nullptr || frame_.pixels.empty() || transitionRunning_ != 0) {
    return false;
  }
  const std::vector<uint16_t> before = frame_.pixels;
  transitionRunning_ = 1;
  if (newScreen != nullptr) {
    ShowScreenAndInit(*set, newScreen->widget->id, previousScreenId);
  } else {
    set->CloseTopScreen();
  }
  // The new picture whole, whatever the frame divider says; Frame does not
  // present it while the transition runs.
  set->RequestRedrawAll();
  divider_.skip = 0;
  Frame(true);
  const std::vector<uint16_t> after = frame_.pixels;
  if (effect < kSlidingTransitions) Slide(effect, before, after);
  // Into the frame's own block: the painter draws there.
  std::copy(after.begin(), after.end(), frame_.pixels.begin());
  Present();
  transitionRunning_ = 0;
  return true;
}

void A3Dengine::Slide(uint32_t effect, const std::vector<uint16_t>& before, const std::vector<uint16_t>& after) {
  const auto width = static_cast<uint32_t>(frame_.width);
  const auto height = static_cast<uint32_t>(frame_.height);
  const uint32_t extent = effect < 2 ? width : height;
  const auto duration = static_cast<uint64_t>(transitionDurationMs_);
  const uint32_t start = Now();
  for (;;) {
    // Unsigned difference: the tick wraps.
    const uint32_t elapsed = Now() - start;
    const auto offset = static_cast<uint32_t>(std::min<uint64_t>(extent, uint64_t{elapsed} * extent / duration));
    if (offset >= extent) return;
    ComposeSlide(frame_.pixels.data(), before.data(), after.data(), width, height, effect, offset);
    Present();
  }
}

} // namespace ostrellib::ui
