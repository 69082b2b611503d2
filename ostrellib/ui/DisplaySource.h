// A display source: items other than map elements (registered by the
// embedding application) that the area loader turns into display entries,
// and the process-wide array of them.
//
// Threads: the engine's thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "ostrellib/geomath/GeoRect.h"

namespace ostrellib::ui {

class AesBlok;

class DisplaySource {
public:
  virtual ~DisplaySource() = default;
  // Starts a walk over the items of the query; false when it has none.
  virtual bool Begin(const GeoRect& rect, uint32_t level) = 0;
  // Moves to the next item; false when the walk is exhausted.
  virtual bool Next() = 0;
  // The current item's key in the element map.
  virtual uint64_t GetKey() = 0;
  // A new display entry for the current item (the caller owns it); null for none.
  virtual AesBlok* CreateEntry() = 0;
};

// The registered sources, walked in order; the application adds and removes them.
std::vector<DisplaySource*>& DisplaySources();

}  // namespace ostrellib::ui
