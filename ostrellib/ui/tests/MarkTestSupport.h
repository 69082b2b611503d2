// What the display-list, mark and mark-layer tests share: a plain point or
// line mark with a fixed box, and display entries with crafted shapes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ostrellib/geomath/ShapeBuilder.h"
#include "ostrellib/ui/AesBlok.h"
#include "ostrellib/ui/MapMark.h"
#include "ostrellib/ui/ScreenSwitcher.h"

namespace ostrellib::ui {
class MarkLayer;
}

namespace ostrellib::ui::testing {

// The overlap rule of MarkLayer::Overlaps as a plain walk from the mark back
// over every mark before it (to the list's head or its first mark of level
// 0): the reference that the layer's grid is checked against.
bool WalkOverlaps(const MarkLayer& layer, const AmsBlok* mark);

// A mark with a box of its own size that draws nothing; it counts the live
// test marks so that tests can see the layer delete them.
class BoxMark : public AmsBlok {
public:
  BoxMark(uint8_t level, uint16_t flags, int32_t width = 10, int32_t height = 10, uint32_t id = 0);
  ~BoxMark() override;
  uint32_t GetId() const override { return id_; }
  void Draw(ostrellib::graphic::Painter*, uint32_t, int32_t, int32_t, const ScreenRect&) override {}
  static int Live();

protected:
  void BoxSize(int32_t& width, int32_t& height) const override {
    width = width_;
    height = height_;
  }

private:
  int32_t width_;
  int32_t height_;
  uint32_t id_;
};

// One part of points, (lon, lat word) each.
using TestPart = std::vector<GeoPoint>;

// The shape chain of the parts as words, and the element's bounds set from it.
void SetShape(ARelement& element, const std::vector<TestPart>& parts);
// A new entry of a class and sub-class with the given shape.
std::unique_ptr<AesBlok> MakeEntry(uint32_t cls, uint32_t subClass, const std::vector<TestPart>& parts = {});
// The parts of a chain as lists of points.
std::vector<TestPart> PartsOf(const ShapePart* chain);

}  // namespace ostrellib::ui::testing

namespace ostrellib::ui::testing {

// Installs itself as the process-wide screen switcher while it lives and
// keeps the idents it was asked for.
class RecordingSwitcher : public ScreenSwitcher {
public:
  RecordingSwitcher() { SetScreenSwitcher(this); }
  ~RecordingSwitcher() override { SetScreenSwitcher(nullptr); }
  bool SwitchScreen(uint32_t ident) override {
    idents.push_back(ident);
    return true;
  }
  std::vector<uint32_t> idents;
};

}  // namespace ostrellib::ui::testing
