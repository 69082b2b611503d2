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
  // The icons of the given widget ids of the container; false when one of
  // them failed to load.
  static bool LoadIcons(const std::vector<uint32_t>& ids, uint32_t container, uint32_t variant, uint32_t setNumber,
                        std::vector<favorites::FavIconEntry>& out);
};

} // namespace ostrellib::ui
