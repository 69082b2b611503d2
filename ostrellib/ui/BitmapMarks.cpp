/*
 * Implements map marks that show an icon, alone or together with text: favourites, points of
 * interest, traffic events and signs, and street and line names. Text marks are sized and anchored
 * by Measure from the fonts of a map style, and Draw then places icon and text with those sizes.
 * Icons are held through SetBitmap, which hands a replaced one back to the image cache.
 * Descriptions are built on request into a string member of the mark, so a returned pointer holds
 * only until the next request or the mark's end. The translator, the units setting and the
 * point-of-interest name service are process-wide state shared by the marks.
 */
#include "ostrellib/ui/BitmapMarks.h"

#include <algorithm>

#include "ostrellib/core/Translator.h"
#include "ostrellib/favorites/FavCat.h"
#include "ostrellib/graphic/Image.h"
#include "ostrellib/graphic/ImageCache.h"
#include "ostrellib/ui/AesBlok.h"
#include "ostrellib/ui/MapStyle.h"
#include "ostrellib/ui/ScreenSwitcher.h"
#include "ostrellib/ui/TmcEvents.h"
#include "ostrellib/ui/UnitFormat.h"

namespace ostrellib::ui {
namespace {

// Traffic signs measure their text with the sign flag.
constexpr uint32_t kSignFlag = 1;

// Borrowed, not owned: the setter only stores the pointer, so the service must stay alive until it
// is replaced or reset to null.
PoiNameService* g_poiNames = nullptr;
// Read each time a sign builds its description, so a change shows at the next request without
// rebuilding marks.
bool g_imperial = false;

// Sign kinds: three dimension limits and a weight limit.
constexpr int32_t kFirstLengthSign = 1;
constexpr int32_t kLastLengthSign = 3;
constexpr int32_t kWeightSign = 4;
constexpr uint8_t kLengthPrecision = 2;
constexpr uint8_t kWeightPrecision = 3;

// Tolerates a null image and a missing cache. The image is never deleted here, because the cache
// owns it.
void ReleaseToCache(Image* image) {
  if (image == nullptr) return;
  if (graphic::ImageCache* cache = graphic::CurrentImageCache()) cache->Release(image);
}

void Switch(uint32_t ident) { SwitchScreenIfAny(CurrentScreenSwitcher(), ident); }

}  // namespace

// The result may be the argument itself or text held by the translator, so callers copy it into
// their own string. The text must not be null, since its first character is read once a catalogue
// is loaded.
const char* Translated(const char* text) {
  const Translator* translator = GetTranslator();
  // The empty key names a catalogue's header, not a text.
  if (translator == nullptr || !translator->IsLoaded() || *text == 0) return text;
  const char* translated = translator->Translate(text);
  return translated != nullptr ? translated : text;
}

bool ImperialUnits() { return g_imperial; }
void SetImperialUnits(bool imperial) { g_imperial = imperial; }

PoiNameService* CurrentPoiNameService() { return g_poiNames; }
void SetPoiNameService(PoiNameService* service) { g_poiNames = service; }

// ---- Bitmap marks -------------------------------------------------------------

AmsBitmapBlok::~AmsBitmapBlok() { ReleaseToCache(bitmap_); }

int32_t AmsBitmapBlok::IconWidth() const { return bitmap_ != nullptr ? int32_t(bitmap_->width) : 0; }
int32_t AmsBitmapBlok::IconHeight() const { return bitmap_ != nullptr ? int32_t(bitmap_->height) : 0; }

void AmsBitmapBlok::BoxSize(int32_t& width, int32_t& height) const {
  width = IconWidth();
  height = IconHeight();
}

void AmsBitmapBlok::SetAnchor(uint32_t alignment) {
  if (bitmap_ == nullptr) {
    anchorX = 0;
    anchorY = 0;
    return;
  }
  AmsBlok::SetAnchor(alignment);
}

// Without an icon the area is ignored and the view is half-open: with a view from 0 to 320, a
// point at 319 is inside and one at 320 is outside.
bool AmsBitmapBlok::FitsWithin(const ScreenRect& area, const ScreenRect& view) const {
  if (bitmap_ != nullptr) return AmsBlok::FitsWithin(area, view);
  return view.left <= screenX && screenX < view.right && view.top <= screenY && screenY < view.bottom;
}

void AmsBitmapBlok::Draw(ostrellib::graphic::Painter* painter, uint32_t, int32_t x, int32_t y,
                         const ScreenRect& clip) {
  if (bitmap_ != nullptr) painter->DrawBitmap(x, y, bitmap_, clip);
}

void AmsBitmapBlok::SetBitmap(Image* image) {
  // Setting the icon already held must not release it, or the mark would go on using an image it
  // had given back.
  if (image == bitmap_) return;
  ReleaseToCache(bitmap_);
  bitmap_ = image;
}

// ---- Favourites -------------------------------------------------------------------

AfavBlock::AfavBlock(uint32_t favouriteId, ostrellib::favorites::FavCat* category)
    : AmsBitmapBlok(kLevel, kMarkPoint | kMarkPoi | kMarkFavourite), category_(category), favouriteId_(favouriteId) {}

// Refills record_ on every call, so callers see the category's current data and must not use the
// record when this returns false.
bool AfavBlock::ReadRecord() {
  return category_ != nullptr && category_->GetFavorite(int32_t(favouriteId_), record_);
}

uint32_t AfavBlock::FavouriteKey() const {
  if (category_ == nullptr) return 0;
  // Category 3 with favourite 0x123 gives 0x03000123; id bits above the low 24 are dropped so that
  // they cannot spill into the category byte.
  return (uint32_t(category_->CategoryId()) << 24) | (favouriteId_ & 0xFFFFFF);
}

uint32_t AfavBlock::GetMarkId() {
  if (!ReadRecord()) return kNoMarkId;
  // Takes the category from the record just read, not from category_ as FavouriteKey does; a
  // record without one counts as category 0.
  const uint32_t categoryNumber = record_.category != nullptr ? uint32_t(record_.category->CategoryId()) : 0;
  return (uint32_t(record_.id) & 0xFFFFFF) | (categoryNumber << 24);
}

const char* AfavBlock::GetDescription() {
  if (!ReadRecord()) {
    Switch(kNoFavouriteScreen);
    return nullptr;
  }
  description_ = Translated(record_.name.c_str());
  return description_.c_str();
}

void AfavBlock::Activate() {
  // Checks only that a category is set; the record is not read here.
  if (category_ != nullptr) Switch(kFavouriteScreen);
}

// ---- Points of interest ---------------------------------------------------------

void ApoiBlok::Activate() { Switch(kPoiScreen); }

const char* ApoiBlok::GetDescription() {
  if (source_ == nullptr || g_poiNames == nullptr) return nullptr;
  // The map tag sits in bits 16 to 23 of the element's kind: 0x00120034 gives 0x12.
  const uint32_t tag = (source_->element.kind >> 16) & 0xFF;
  if (!g_poiNames->PoiName(tag, *source_, description_)) return nullptr;
  return description_.c_str();
}

// The base class stores the icon and releases the old one; the margins are then derived anew,
// since they depend on its size. An icon 32 wide gives -640 / 100 = -6, a negative margin that
// permits overlap, while no icon gives a positive margin of 5.
void ApoiBlok::SetBitmap(Image* image) {
  AmsBitmapBlok::SetBitmap(image);
  if (image == nullptr) {
    marginX = 5;
    marginY = 5;
    return;
  }
  // A fifth of the icon's size, truncated toward zero.
  marginX = int8_t(-(int32_t(image->width) * 20) / 100);
  marginY = int8_t(-(int32_t(image->height) * 20) / 100);
}

// ---- Traffic events -------------------------------------------------------------

AtmcBlok::AtmcBlok(const char16_t* text, uint32_t length, AesBlok* source, int32_t eventCode)
    : AmsBitmapTextBlok(kLevel, kMarkPoint | kMarkTurnsWithMap | kMarkTraffic | kMarkTrafficEvent, text, length),
      source_(source),
      eventCode_(eventCode) {}

// Leaves the text width out, although BoxSize includes it, so that a longer text does not move the
// icon away from its point.
void AtmcBlok::SetAnchor(uint32_t alignment) { AnchorBox(alignment, IconWidth(), IconHeight()); }

void AtmcBlok::BoxSize(int32_t& width, int32_t& height) const {
  width = IconWidth() + textWidth;
  height = std::max<int32_t>(IconHeight(), textHeight);
}

void AtmcBlok::Activate() { Switch(kTrafficScreen); }

void AtmcBlok::Measure(ostrellib::graphic::Painter* painter, const MapStyle& style, uint32_t context) {
  // A font of 0 in the style skips measuring and leaves the text sizes as they were.
  if (style.trafficEventFont == 0) return;
  MeasureWith(painter, style.trafficEventFont, 0, context);
}

void AtmcBlok::Draw(ostrellib::graphic::Painter* painter, uint32_t, int32_t x, int32_t y, const ScreenRect& clip) {
  // Without an icon the text is not drawn either, unlike a street name.
  if (bitmap_ == nullptr) return;
  painter->DrawBitmap(x, y, bitmap_, clip);
  // Centres a text lower than the icon: icon height 20 and text height 12 move it down by 4. A
  // taller text starts at the top.
  const int32_t lower = IconHeight() > textHeight ? (IconHeight() - textHeight) >> 1 : 0;
  DrawTextAt(painter, x + IconWidth(), y + textOffsetY + lower, font, clip);
}

const char* AtmcBlok::GetDescription() {
  description_ = Translated(TmcEventText(eventCode_));
  return description_.c_str();
}

// ---- Traffic signs ----------------------------------------------------------------

TrafficSign::TrafficSign(const char16_t* text, uint32_t length, int32_t kind, int32_t value, AesBlok* source)
    : AmsBitmapTextBlok(kLevel, kMarkPoint | kMarkTurnsWithMap | kMarkTraffic | kMarkTrafficSign, text, length),
      kind_(kind),
      value_(value),
      source_(source) {}

// Icon and text lie over each other, so the box takes the larger of each dimension instead of
// their sum.
void TrafficSign::BoxSize(int32_t& width, int32_t& height) const {
  width = std::max<int32_t>(IconWidth(), textWidth);
  height = std::max<int32_t>(IconHeight(), textHeight);
}

void TrafficSign::Activate() { Switch(kTrafficScreen); }

void TrafficSign::Measure(ostrellib::graphic::Painter* painter, const MapStyle& style, uint32_t context) {
  if (style.trafficSignFont == 0) return;
  // The anchor is set only after a successful measurement, because the box depends on the text
  // size.
  if (MeasureWith(painter, style.trafficSignFont, kSignFlag, context)) SetAnchor(kAlignBottomCentre);
}

void TrafficSign::Draw(ostrellib::graphic::Painter* painter, uint32_t, int32_t x, int32_t y,
                       const ScreenRect& clip) {
  if (bitmap_ == nullptr) return;
  const int32_t iconWidth = IconWidth();
  const int32_t iconHeight = IconHeight();
  // The narrower (shorter) of icon and text is centred in the box.
  const int32_t iconDx = textWidth > iconWidth ? (textWidth - iconWidth) >> 1 : 0;
  // For an icon of 40 by 40 and a text of 24 by 10, the text moves by 8 and 15 and the icon stays
  // at the corner. In each direction at most one of the two offsets is nonzero.
  const int32_t textDx = iconWidth > textWidth ? (iconWidth - textWidth) >> 1 : 0;
  const int32_t iconDy = textHeight > iconHeight ? (textHeight - iconHeight) >> 1 : 0;
  const int32_t textDy = iconHeight > textHeight ? (iconHeight - textHeight) >> 1 : 0;
  // The icon goes first so that the text ends up on top of it.
  painter->DrawBitmap(x + iconDx, y + iconDy, bitmap_, clip);
  DrawTextAt(painter, x + textDx, y + textOffsetY + textDy, font, clip);
}

const char* TrafficSign::GetDescription() {
  Astring text;
  if (kind_ >= kFirstLengthSign && kind_ <= kLastLengthSign) {
    FormatLength(text, g_imperial, value_, kLengthPrecision, /*withoutUnit=*/false);
  } else if (kind_ == kWeightSign) {
    FormatWeight(text, g_imperial, value_, kWeightPrecision);
  } else {
    description_.clear();
    return nullptr;
  }
  // The formatted text is local, so it is copied into the member before a pointer to it is
  // returned.
  description_ = text.c_str();
  return description_.c_str();
}

// ---- Street and line names ------------------------------------------------------

void AstreetBlok::BoxSize(int32_t& width, int32_t& height) const {
  width = std::max<int32_t>(IconWidth(), textWidth);
  height = IconHeight() + textHeight;
}

void AstreetBlok::MeasureAndAnchor(ostrellib::graphic::Painter* painter, uint32_t withFont, uint32_t context) {
  // The bitmap must already be set when this runs, because it decides the alignment.
  if (MeasureWith(painter, withFont, 0, context)) SetAnchor(bitmap_ != nullptr ? kAlignBottomCentre : kAlignCentre);
}

// The first entry decides the road class, held in the low four bits of its kind: 0x23 gives class
// 3. With no entries, or a class of 0 or beyond the style's tables, the mark keeps its former icon
// and measurements.
void AstreetBlok::Measure(ostrellib::graphic::Painter* painter, const MapStyle& style, uint32_t context) {
  if (entries_.Count() == 0) return;
  const uint32_t roadClass = entries_.At(0)->element.kind & 0x0F;
  if (roadClass < 1 || roadClass >= MapStyle::kRoadClasses) return;
  SetBitmap(style.roadIcons[roadClass]);
  MeasureAndAnchor(painter, style.streetFonts[roadClass], context);
}

// Stacks the text above the icon, each centred in the wider one's width: with a text 80 wide and
// an icon 24 wide, the icon moves right by 28. Without an icon the text is drawn alone at the
// mark's position.
void AstreetBlok::Draw(ostrellib::graphic::Painter* painter, uint32_t, int32_t x, int32_t y,
                       const ScreenRect& clip) {
  if (bitmap_ == nullptr) {
    DrawTextAt(painter, x, y + textOffsetY, font, clip);
    return;
  }
  int32_t width = 0;
  int32_t height = 0;
  BoxSize(width, height);
  DrawTextAt(painter, x + ((width - textWidth) >> 1), y + textOffsetY, font, clip);
  painter->DrawBitmap(x + ((width - IconWidth()) >> 1), y + textHeight, bitmap_, clip);
}

void AwaterElevationLine::Measure(ostrellib::graphic::Painter* painter, const MapStyle& style, uint32_t context) {
  // Icon and font come straight from the style, so no entries or road class are needed here. The
  // icon is set first because the anchoring depends on it.
  SetBitmap(style.lineLabelIcon);
  MeasureAndAnchor(painter, style.elevationFont, context);
}

}  // namespace ostrellib::ui
