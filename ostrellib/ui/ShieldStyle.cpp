/*
 * Builds a shield style on first request from a temporary widget made out of the ident's resource
 * record, then answers later requests from the map, whose key is the ident alone.
 */
#include "ostrellib/ui/ShieldStyle.h"

#include <memory>

#include "ostrellib/files/ResourceFile.h"
#include "ostrellib/graphic/FontService.h"
#include "ostrellib/ui/WidgetBase.h"
#include "ostrellib/ui/WidgetRecordReader.h"

namespace ostrellib::ui {
namespace {
constexpr uint32_t kAnyVariant = 0xFFFFFFFF;
constexpr uint32_t kShieldPadding = 1;
}  // namespace

const ShieldStyle& ShieldStyleCache::Lookup(uint32_t ident, uint32_t textFlags, ResourceFile* resources,
                                            ostrellib::graphic::FontService* fonts) {
  auto found = styles_.find(ident);
  if (found != styles_.end()) return found->second;
  // The entry goes in before anything can fail, so every early return leaves a zeroed style cached
  // and the record is not tried again.
  ShieldStyle& style = styles_[ident];
  if (resources == nullptr || !resources->OpenBlock(ident, kAnyVariant, kAnyVariant)) return style;
  std::unique_ptr<WidgetBase> widget = CreateWidgetFromRecord(*resources);
  if (!widget) return style;
  style.font = widget->GetFont();
  style.fillColour = widget->GetColor();
  style.frameColour = widget->GetColor2();
  style.digits = uint32_t(widget->GetValue());
  style.padding = kShieldPadding;
  const int32_t eight = fonts != nullptr ? fonts->CharWidth('8', style.font, textFlags) : 0;
  // An '8' 7 pixels wide and 3 digits give 21.
  style.minWidth = uint32_t(eight > 0 ? eight : 0) * style.digits;
  style.valid = 1;
  return style;
}

}  // namespace ostrellib::ui
