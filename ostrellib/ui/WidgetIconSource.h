// The favourites' icons from the widget records of the point-of-interest
// container: an icon set is the leaves of a widget tree below a named root,
// and each bitmap background (type 31) among them is an icon.
#pragma once

#include <cstdint>
#include <vector>

#include "ostrellib/favorites/FavIconSource.h"

namespace ostrellib::ui {

class WidgetIconSource : public favorites::FavIconSource {
public:
  // Logs each icon that fails to load and goes on with the next.
  bool LoadIconSet(const char* rootName, const char* setName, uint32_t setNumber,
                   std::vector<favorites::FavIconEntry>& out) override;
};

} // namespace ostrellib::ui
