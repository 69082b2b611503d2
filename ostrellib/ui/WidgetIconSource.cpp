/*
 * Turns widget records into icon entries. LoadIconSet takes the container and the icon variant
 * from the display configuration, has a widget tree collect its leaf ids, and passes them to
 * LoadIcons, which loads each record and adds an entry for each named bitmap. Entries are appended
 * to the caller's list, which is not cleared first.
 */
#include "ostrellib/ui/WidgetIconSource.h"

#include "ostrellib/favorites/FavLog.h"
#include "ostrellib/graphic/DisplaySettings.h"
#include "ostrellib/ui/WidgetBase.h"
#include "ostrellib/ui/WidgetRecordReader.h"
#include "ostrellib/ui/WidgetTreeIndex.h"

namespace ostrellib::ui {

bool WidgetIconSource::LoadIconSet(const char* rootName, const char* setName, uint32_t setNumber,
                                   std::vector<favorites::FavIconEntry>& out) {
  const graphic::EngineConfiguration* configuration = graphic::GetDisplaySettings().configuration;
  if (configuration == nullptr) return true;  // no container: no icon to read
  const uint32_t container = graphic::kPoiIconContainer;
  const uint32_t variant = configuration->iconVariant;
  WidgetTreeIndex tree(setName, container, variant, rootName);
  std::vector<uint32_t> leaves;
  return LoadIcons(tree.GetLeaves(leaves), container, variant, setNumber, out);
}

bool WidgetIconSource::LoadIcons(const std::vector<uint32_t>& ids, uint32_t container, uint32_t variant,
                                 uint32_t setNumber, std::vector<favorites::FavIconEntry>& out) {
  bool all = true;
  // One widget object serves all the ids, so an entry must take its values before the next load.
  WidgetBase widget;
  for (uint32_t id : ids) {
    if (!LoadWidgetFromResource(widget, container, id, variant)) {
      LMV_LOG(g_logFavorites, ostrellib::debug::kError, "Failed to load POI icon ident %X from container %u set %u", id,
              container, variant);
      all = false;
      continue;
    }
    // Other widget types and bitmaps without a name are passed over without making the result
    // false.
    if (widget.type != kTypeBitmapBackground || widget.GetBitmapName() == nullptr) continue;
    favorites::FavIconEntry entry(Astring(widget.GetText() != nullptr ? widget.GetText() : ""),
                                  Astring(widget.GetBitmapName()));
    entry.source = setNumber;
    entry.ident = widget.id;
    // Without the position bit the entry keeps its default anchor.
    if ((widget.propertyMask & 0x2000) != 0) {
      entry.anchorX = widget.x;
      entry.anchorY = widget.y;
    }
    out.push_back(entry);
  }
  return all;
}

} // namespace ostrellib::ui
