/*
 * Places marks on the screen and carries their label text. A mark's box starts at its screen point
 * minus its anchor, and hit tests and fit checks both use that one box. Derived marks supply the
 * size through BoxSize. SetAnchor reads that size when called, so a mark whose size changes
 * afterwards keeps its old anchor until SetAnchor runs again. The text class keeps its own copy of
 * a label, which the painter then measures and draws.
 */
#include "ostrellib/ui/MapMark.h"

#include <algorithm>
#include <cstring>

#include "ostrellib/address/MapArchive.h"
#include "ostrellib/address/MapSet.h"
#include "ostrellib/ui/AesBlok.h"

namespace ostrellib::ui {
namespace {
// A map name shorter than this is no name to show.
constexpr size_t kShortestMapName = 4;
}  // namespace

AmsBlok::AmsBlok(uint8_t markLevel, uint16_t markFlags) : level(markLevel), flags(markFlags) {}

AmsBlok::~AmsBlok() = default;

void AmsBlok::AnchorBox(uint32_t alignment, int32_t width, int32_t height) {
  anchorX = 1;
  anchorY = 1;
  // For a box of 40 x 20, alignment 7 gives the anchor (20, 19), and alignment 0 keeps the (1, 1)
  // set above.
  if (alignment == 1 || alignment == 4 || alignment == 7) anchorX = int16_t(width >> 1);
  if (alignment == 2 || alignment == 5 || alignment == 8) anchorX = int16_t(width - 1);
  if (alignment > 5) anchorY = int16_t(height - 1);
  if (alignment >= 3 && alignment <= 5) anchorY = int16_t(height >> 1);
}

void AmsBlok::SetAnchor(uint32_t alignment) {
  int32_t width = 0;
  int32_t height = 0;
  BoxSize(width, height);
  AnchorBox(alignment, width, height);
}

void AmsBlok::GetBox(ScreenRect& out) const {
  int32_t width = 0;
  int32_t height = 0;
  BoxSize(width, height);
  out.left = int32_t{screenX} - anchorX;
  out.top = int32_t{screenY} - anchorY;
  out.right = out.left + width;
  out.bottom = out.top + height;
}

bool AmsBlok::HitTest(int32_t x, int32_t y) const {
  ScreenRect box;
  GetBox(box);
  // Right and bottom lie outside the box: with left 100 and width 40, x hits from 100 to 139.
  return box.left <= x && x < box.right && box.top <= y && y < box.bottom;
}

bool AmsBlok::FitsWithin(const ScreenRect& area, const ScreenRect& view) const {
  if (!(view.left <= screenX && screenX < view.right && view.top <= screenY && screenY < view.bottom)) return false;
  ScreenRect box;
  GetBox(box);
  return area.left <= box.left && area.top <= box.top && box.right <= area.right && box.bottom <= area.bottom;
}

const char* AmsBlok::GetDisplayName() {
  // Clearing first makes "" the answer when no source, map or long enough name is found. The
  // returned pointer goes into name_, so the next call may invalidate it.
  name_.clear();
  if ((flags & kMarkNickname) != 0) {
    name_ = "nickname";
    return name_.c_str();
  }
  if (const AesBlok* source = GetSource()) {
    const MapArchive* map = MapFromMapSet((source->element.kind >> 16) & 0xFF);
    if (map != nullptr && map->Name().size() >= kShortestMapName) name_ = map->Name();
  }
  return name_.c_str();
}

TextMarkInfo::TextMarkInfo(const char16_t* text, uint32_t length) {
  // The cut must precede the allocation and the cast below, since the stored length is one byte.
  length = std::min(length, kMaxLength);
  // Leaves text_ null, so HasText is false and TextBytes is 0.
  if (text == nullptr || length == 0) return;
  text_.reset(new char16_t[length + 1]);
  std::copy(text, text + length, text_.get());
  text_[length] = 0;
  textLength_ = static_cast<uint8_t>(length);
}

TextMarkInfo::~TextMarkInfo() = default;

bool TextMarkInfo::MeasureWith(ostrellib::graphic::Painter* painter, uint32_t withFont, uint32_t flag,
                               uint32_t context) {
  font = withFont;
  if (painter == nullptr) return false;
  uint16_t width = 0;
  uint16_t height = 0;
  uint16_t offset = 0;
  if (!painter->MeasureText(text_.get(), textLength_, withFont, width, height, offset, flag, &context)) return false;
  textWidth = width;
  textHeight = height;
  // The painter's unsigned offset is read back as signed: 0xFFFE becomes -2.
  textOffsetY = static_cast<int16_t>(offset);
  return true;
}

void TextMarkInfo::DrawTextAt(ostrellib::graphic::Painter* painter, int32_t x, int32_t y, uint32_t withFont,
                              const ScreenRect& clip) const {
  painter->DrawText(x, y, text_.get(), textLength_, withFont, 0, clip);
}

}  // namespace ostrellib::ui
