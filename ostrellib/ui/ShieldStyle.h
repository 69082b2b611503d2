// The style of a road-number shield (its font, fill and frame colours,
// padding and the minimum width of its digits) and the engine's cache of
// them by style ident. A style is read once from the widget record of its
// ident in the engine's resource container; a missing record gives a style
// of zeros (not valid), which is cached too.
//
// Threads: the engine's thread only.
#pragma once

#include <cstdint>
#include <map>

class ResourceFile;

namespace ostrellib::graphic {
class FontService;
}

namespace ostrellib::ui {

struct ShieldStyle {
  uint32_t font = 0;
  uint32_t fillColour = 0;
  uint32_t frameColour = 0;
  uint32_t padding = 0;
  uint32_t digits = 0;
  uint32_t minWidth = 0;
  uint8_t valid = 0;
};

class ShieldStyleCache {
public:
  // The style of the ident; read from the container's widget record when it
  // is not cached (the minimum width is the width of "8" in its font, with
  // the text flags, times its digits). The record stays valid as long as
  // the cache.
  const ShieldStyle& Lookup(uint32_t ident, uint32_t textFlags, ResourceFile* resources,
                            ostrellib::graphic::FontService* fonts);
  size_t Size() const { return styles_.size(); }

private:
  std::map<uint32_t, ShieldStyle> styles_;
};

}  // namespace ostrellib::ui
