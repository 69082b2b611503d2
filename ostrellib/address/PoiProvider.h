// The point-of-interest provider of a map: the embedding application's
// object that knows the categories of a map's points of interest (their
// icons, anchors, and whether they are drawn as a text label) and the label
// texts of such elements. A map holds at most one; without one its points of
// interest get no marks.
//
// Threads: called on the display engine's thread only.
#pragma once

#include <cstdint>
#include <string>

class ARelement;
class MapArchive;

namespace ostrellib::address {

// The label text of an element; a count of 0 means no label.
struct PoiLabel {
  std::u16string text;
  uint32_t count = 0;
};

// One category of points of interest. An empty icon name means none.
struct PoiCategoryInfo {
  std::string iconName;
  bool anchored = false;  // the icon sits at (anchorX, anchorY), else at its bottom centre
  int16_t anchorX = 0;
  int16_t anchorY = 0;
  bool label = false;     // drawn as a text label from GetLabel instead of an icon

  bool Exists() const { return !iconName.empty(); }
};

class PoiProvider {
public:
  virtual ~PoiProvider() = default;
  virtual void GetLabel(const ARelement& element, MapArchive& map, PoiLabel& label) = 0;
  virtual PoiCategoryInfo GetCategoryInfo(uint32_t categoryId) = 0;
};

}  // namespace ostrellib::address
