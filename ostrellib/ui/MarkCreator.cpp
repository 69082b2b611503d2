/*
 * Turns the data of a map element, a road sign, a traffic event or a favourite into marks on the
 * mark layer. CreateElementMarks picks a creator by element class. A creator reads its text or
 * icon, builds the mark and passes it on: point marks go through AddPointMark, line labels through
 * AttachToLineLabel and then AddLineLabel, and favourites straight to the layer. Ownership moves
 * to the layer at the moment it accepts a mark. Names need the address index, and text is measured
 * with the painter, so both have to be set before entries are created for their marks to come out
 * complete.
 */
#include "ostrellib/ui/MarkCreator.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "ostrellib/address/AddressIndex.h"
#include "ostrellib/address/MapArchive.h"
#include "ostrellib/address/MapSet.h"
#include "ostrellib/address/PoiProvider.h"
#include "ostrellib/core/Astring.h"
#include "ostrellib/core/Crc32.h"
#include "ostrellib/debug/Log.h"
#include "ostrellib/favorites/FavCat.h"
#include "ostrellib/geomath/IntSqrt.h"
#include "ostrellib/graphic/DisplaySettings.h"
#include "ostrellib/graphic/Image.h"
#include "ostrellib/graphic/ImageCache.h"
#include "ostrellib/ui/AesBlok.h"
#include "ostrellib/ui/BitmapMarks.h"
#include "ostrellib/ui/ControlSet.h"
#include "ostrellib/ui/MapStyle.h"
#include "ostrellib/ui/MarkLayer.h"
#include "ostrellib/ui/ShieldStyle.h"
#include "ostrellib/ui/TextMarks.h"
#include "ostrellib/ui/TmcEvents.h"
#include "ostrellib/ui/UnitFormat.h"
#include "ostrellib/ui/WidgetFonts.h"

LMV_DEFINE_LOG_MODULE(g_logEngine, "A3Dengine");

namespace ostrellib::ui {
namespace {

constexpr uint32_t kLandClassA = 3;
constexpr uint32_t kLandClassB = 4;
constexpr uint32_t kStreetClass = 10;
constexpr uint32_t kCityClass = 11;
constexpr uint32_t kPoiClass = 12;
constexpr uint32_t kHouseNumberClass = 13;
constexpr uint32_t kLineTextClass = 14;
// Land labels need this flag as well as a non-zero attribute length before the name bytes are
// read.
constexpr uint16_t kElementHasAttributes = 0x01;
constexpr uint16_t kElementHasSizeValue = 0x04;   // class 14: the number of its label
constexpr uint16_t kElementHasCategory = 0x08;    // class 12: the size value is the category id
constexpr uint16_t kElementHasLabelPoint = 0x20;  // the 8 extra bytes hold the label point
constexpr uint16_t kPoiMarkFlags = 0x28;
// Written by CreateTrafficEventMark and read back by PlaceTrafficMarks to tell which side of the
// road an event mark occupies.
constexpr uint16_t kRightSide = 0x0400;
// Where the shield icon ids' CRC starts: its register, not an inverted result.
constexpr uint32_t kShieldCrcRegister = 0xBB158206;

// Indexed by sub-class minus one; the nine entries have to match the 1..9 range test in
// RoadIconId.
constexpr uint32_t kRoadIconIds[] = {0xAE7B214B, 0x3EC43CDA, 0x49C30C4C, 0xD0CA5DF6, 0xA7CD6D60,
                                     0x39A9F8C3, 0x4EAEC855, 0xD7A799EF, 0xA0A0A979};

// The cast keeps bits 16 to 23 of the kind: 0x00050A00 gives 5.
uint8_t MapTag(const ARelement& element) { return uint8_t(element.kind >> 16); }

// An element without values yields 0. CreateStreetLabels takes that as "no name", while the city
// and house number creators pass it on to the address index.
uint32_t FirstValue(const ARelement& element) { return element.values.empty() ? 0 : element.values[0]; }

// Assembles the value byte by byte, lowest first, so neither the alignment of the data nor the
// byte order of the machine matters: 01 02 00 00 gives 513.
uint32_t ReadU32(const uint8_t* bytes) {
  return uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) | (uint32_t(bytes[3]) << 24);
}

// The element's 4-byte size value; 0 without an extra block.
uint32_t SizeValue(const ARelement& element) {
  const uint8_t* extra = element.ExtraBlock();
  // The extra block holds the label point in bytes 0 to 7, this value in bytes 8 to 11 and, for
  // land labels, the name from byte 12.
  return extra != nullptr ? ReadU32(extra + 8) : 0;
}

// Looks at the first shape part alone. On false, out is left as it was.
bool FirstPoint(const ARelement& element, GeoPoint& out) {
  const ShapePart* part = element.Shape();
  if (part == nullptr || part->PointCount() == 0) return false;
  out = part->Points()[0];
  return true;
}

// Counts UTF-16 units up to the terminating zero, so a surrogate pair counts as two. The text must
// not be null; callers test that first.
uint32_t Length16(const char16_t* text) {
  uint32_t length = 0;
  while (text[length] != 0) ++length;
  return length;
}

ResourceFile* ScreensContainer() {
  const ActrlSez* screens = CurrentControlSet();
  return screens != nullptr ? screens->ResourceContainer() : nullptr;
}

// An icon of the image cache that has pixels; anything else goes back.
Image* UsableIcon(Image* image) {
  // A null image passes straight through. Both callers have already found an image cache before
  // they get here.
  if (image != nullptr && image->width == 0) {
    graphic::CurrentImageCache()->Release(image);
    return nullptr;
  }
  return image;
}

// A record id of 0, such as an unfilled place in the icon table, means no icon.
Image* IconFromScreens(uint32_t recordId) {
  graphic::ImageCache* cache = graphic::CurrentImageCache();
  ResourceFile* resources = ScreensContainer();
  if (cache == nullptr || resources == nullptr || recordId == 0) return nullptr;
  return UsableIcon(cache->GetFromRecord(recordId, recordId, resources));
}

Image* PoiIcon(const std::string& name) {
  graphic::ImageCache* cache = graphic::CurrentImageCache();
  if (cache == nullptr || name.empty()) return nullptr;
  return UsableIcon(cache->GetByName(name.c_str(), graphic::kPoiIconContainer));
}

// A number label's text.
std::u16string NumberText(uint32_t n) {
  // The value is shown as signed, so 0xFFFFFFFB becomes "-5". The longest result, "-2147483648",
  // takes 12 characters with its terminator and fits.
  char digits[16];
  std::snprintf(digits, sizeof(digits), "%d", int32_t(n));
  return std::u16string(digits, digits + std::char_traits<char>::length(digits));
}

std::u16string Utf16(const char* utf8) {
  Astring text(utf8);
  // The result is copied out because the local Astring ends with this function; a null conversion
  // becomes an empty string.
  const char16_t* wide = text.WStr();
  return std::u16string(wide != nullptr ? wide : u"");
}

}  // namespace

// The upper half of the key is the group, the lower half the index within it: 0x00020003 gives 9 +
// 3 = 12. The limits keep an index out of the next group's places; index 4 in group 1 would
// otherwise land on 9, the first icon of group 2.
int32_t EventIconSlot(uint32_t iconKey) {
  const uint32_t group = iconKey >> 16;
  const uint32_t index = iconKey & 0xFFFF;
  switch (group) {
    case 8:
      return index <= 4 ? int32_t(kEventIconsGroup8 + index) : -1;
    case 1:
      return index <= 3 ? int32_t(kEventIconsGroup1 + index) : -1;
    case 2:
      return index <= 3 ? int32_t(kEventIconsGroup2 + index) : -1;
    case 4:
      return index <= 3 ? int32_t(kEventIconsGroup4 + index) : -1;
    default:
      return -1;
  }
}

uint32_t ShieldIconId(const char code[3], uint32_t shieldKind) {
  // The kind is added as one digit, so it must stay within 0..9; code "ABC" with kind 3 hashes the
  // four bytes "ABC3", without a terminator.
  const char bytes[4] = {code[0], code[1], code[2], char('0' + shieldKind)};
  // Crc32Update inverts on entry and exit: entering with the inverted
  // register continues from it, and its result is the inverted register.
  return Crc32Update(~kShieldCrcRegister, bytes, sizeof(bytes));
}

uint32_t RoadIconId(uint32_t subClass) {
  return subClass >= 1 && subClass <= 9 ? kRoadIconIds[subClass - 1] : 0;
}

MarkCreator::MarkCreator(MarkLayer& layer, const MapStyle& style, ShieldStyleCache& shields)
    : layer_(layer), style_(style), shields_(shields) {}

bool MarkCreator::Switched(uint32_t bit) const { return (layer_.labelSwitches & bit) != 0; }

void MarkCreator::Measure(AmsBlok& mark) {
  // Measuring needs the font choices of the style and the layer's draw context, and is done after
  // the layer has accepted the mark.
  if (painter_ != nullptr) mark.Measure(painter_, style_, layer_.drawContext);
}

bool MarkCreator::AddPointMark(AmsBlok* mark, AesBlok* entry, const GeoPoint& position, uint16_t flags) {
  // Holds the mark until the layer accepts it, so a refusal deletes it on return and the caller's
  // pointer must not be used again.
  std::unique_ptr<AmsBlok> owned(mark);
  // Flags are added, not replaced, so those set earlier, such as kRightSide on an event mark,
  // survive.
  mark->flags |= flags;
  mark->heading = 0;
  mark->geoPosition = position;
  if (!layer_.AddPointMark(mark, entry)) return false;
  owned.release();
  Measure(*mark);
  return true;
}

bool MarkCreator::AddLineLabel(std::unique_ptr<AmsBlok> label, AesBlok& entry, int64_t index) {
  label->flags |= kMarkTurnsWithMap;
  label->heading = 0;
  // A provisional position: PlaceLabelOnLine overwrites it once it finds a free spot along the
  // roads. Without a shape the label keeps the position it was built with.
  FirstPoint(entry.element, label->geoPosition);
  if (!layer_.AddLineLabel(label.get(), &entry, index)) return false;
  Measure(*label.release());
  return true;
}

void MarkCreator::CreateElementMarks(AesBlok& entry) {
  // This gate covers text labels too, not just marks that take an icon from the container.
  if (ScreensContainer() == nullptr) return;
  switch (entry.element.Class()) {
    case kLandClassA:
    case kLandClassB:
      CreateLandLabel(entry);
      break;
    case kStreetClass:
      CreateStreetLabels(entry);
      break;
    case kCityClass:
      CreateCityLabel(entry);
      break;
    case kPoiClass:
      CreatePoiMark(entry);
      break;
    case kHouseNumberClass:
      CreateHouseNumber(entry);
      break;
    case kLineTextClass:
      // Class 14 splits by sub-class: 0 is a label shared along a line, 1 a mark at a point. Other
      // sub-classes get nothing.
      if (entry.element.SubClass() == 0) CreateWaterLine(entry);
      if (entry.element.SubClass() == 1) CreateElevationPoint(entry);
      break;
    default:
      break;
  }
}

void MarkCreator::CreateLandLabel(AesBlok& entry) {
  const ARelement& element = entry.element;
  const uint8_t* extra = element.ExtraBlock();
  if (!Switched(kLandLabels) || (element.flags & kElementHasAttributes) == 0 || extra == nullptr ||
      element.attributeLength == 0) {
    return;
  }
  GeoPoint position;
  if ((element.flags & kElementHasLabelPoint) != 0) {
    // Coordinates are stored in units of four, and the multiplication drops the top two bits. The
    // longitude is then read as signed: 0x3FFFFFFF becomes 0xFFFFFFFC, which is -4.
    position.lon = int32_t(ReadU32(extra) * 4);
    position.lat = (ReadU32(extra + 4) & 0x3FFFFFFF) * 4;
  } else {
    // Summed in 64 bits, as two longitudes can exceed 32: 2,000,000,000 and 2,100,000,000 give
    // 2,050,000,000 instead of overflowing.
    position.lon = int32_t((int64_t{element.bounds.lon0} + element.bounds.lon1) / 2);
    position.lat = uint32_t((int64_t{element.bounds.Lat0()} + element.bounds.Lat1()) / 2);
  }
  if (!element.bounds.ContainsPointInclusive(position)) return;
  // The name in the block is bounded by its length, so it is copied to gain a terminator.
  // Conversion then goes through c_str(), which ends the text at the first zero byte, if there is
  // one.
  const std::string bytes(reinterpret_cast<const char*>(extra + 12), element.attributeLength);
  const std::u16string text = Utf16(bytes.c_str());
  if (text.empty()) return;
  auto* mark = new AlandBlok(LabelLevel(element.kind, 0), text.data(), uint32_t(text.size()), &entry);
  AddPointMark(mark, &entry, position, kMarkTurnsWithMap);
}

void MarkCreator::CreateCityLabel(AesBlok& entry) {
  const ARelement& element = entry.element;
  const uint32_t subClass = element.SubClass();
  // The sub-class is range-checked before it indexes the fonts. A font of 0 turns off labels for
  // that class of city.
  if (!Switched(kCityLabels) || addresses_ == nullptr || subClass >= MapStyle::kCityClasses ||
      style_.cityFonts[subClass] == 0) {
    return;
  }
  GeoPoint position;
  if (!FirstPoint(element, position)) return;
  const char16_t* name = addresses_->GetMunicipalityName(FirstValue(element), MapTag(element));
  if (name == nullptr || *name == 0) return;
  auto* mark = new AcityBlok(LabelLevel(element.kind, 0), name, Length16(name), &entry);
  AddPointMark(mark, &entry, position);
}

void MarkCreator::CreatePoiMark(AesBlok& entry) {
  const ARelement& element = entry.element;
  MapArchive* map = MapFromMapSet(MapTag(element));
  address::PoiProvider* provider = map != nullptr ? map->GetPoiProvider() : nullptr;
  GeoPoint position;
  if (provider == nullptr || !FirstPoint(element, position)) return;
  // Without the category flag the size value means something else, so category 0 is looked up
  // instead.
  const uint32_t categoryId = (element.flags & kElementHasCategory) != 0 ? SizeValue(element) : 0;
  const address::PoiCategoryInfo category = provider->GetCategoryInfo(categoryId);
  if (!category.Exists()) return;
  const uint8_t level = LabelLevel(element.kind, 0);
  // The category decides the form: a text label drawn as a city mark, or an icon. The text branch
  // returns before the icon container is needed.
  if (category.label) {
    address::PoiLabel label;
    provider->GetLabel(element, *map, label);
    if (label.count == 0) return;
    auto* mark = new AcityBlok(level, label.text.data(), uint32_t(label.text.size()), &entry);
    AddPointMark(mark, &entry, position);
    return;
  }
  if (graphic::CurrentContainer(graphic::kPoiIconContainer) == nullptr) return;
  Image* icon = PoiIcon(category.iconName);
  if (icon == nullptr) return;
  auto* mark = new ApoiBlok(level, &entry);
  mark->SetBitmap(icon);
  // Drawing subtracts the anchor from the projected point, so it is the pixel of the icon that
  // sits on the map position. The default puts the middle of the bottom edge there.
  if (category.anchored) {
    mark->anchorX = category.anchorX;
    mark->anchorY = category.anchorY;
  } else {
    mark->SetAnchor(kAlignBottomCentre);
  }
  AddPointMark(mark, &entry, position, kPoiMarkFlags);
}

void MarkCreator::CreateHouseNumber(AesBlok& entry) {
  const ARelement& element = entry.element;
  if (!Switched(kHouseNumberLabels) || addresses_ == nullptr || style_.houseNumberFont == 0) return;
  GeoPoint position;
  if (!FirstPoint(element, position)) return;
  // The element's value is an index key, not the number to print; the text comes from the address
  // index, and an empty one makes no mark.
  const char16_t* number = addresses_->GetHouseNumber(int32_t(FirstValue(element)), MapTag(element));
  if (number == nullptr || *number == 0) return;
  auto* mark = new AaddrBlok(LabelLevel(element.kind, 0), number, Length16(number), &entry);
  AddPointMark(mark, &entry, position, kMarkTurnsWithMap);
}

void MarkCreator::CreateWaterLine(AesBlok& entry) {
  const ARelement& element = entry.element;
  if (!Switched(kWaterElevationLabels)) return;
  const uint32_t n = (element.flags & kElementHasSizeValue) != 0 ? SizeValue(element) : 0;
  const uint8_t level = LabelLevel(element.kind, 0);
  // Looked up by the same number and level the label is built with, so entries of equal value can
  // share one label. A negative index means there is no new label to insert, and the text is not
  // even built.
  const int64_t index = layer_.AttachToLineLabel(&entry, n, level);
  if (index < 0) return;
  const std::u16string text = NumberText(n);
  auto label = std::make_unique<AwaterElevationLine>(level, text.data(), uint32_t(text.size()), n);
  if (!AddLineLabel(std::move(label), entry, index)) return;
}

void MarkCreator::CreateElevationPoint(AesBlok& entry) {
  const ARelement& element = entry.element;
  if (!Switched(kWaterElevationLabels) || style_.elevationFont == 0) return;
  GeoPoint position;
  if (!FirstPoint(element, position)) return;
  // Without the size flag the number is 0, and the mark is still created with the text "0".
  const uint32_t n = (element.flags & kElementHasSizeValue) != 0 ? SizeValue(element) : 0;
  const std::u16string text = NumberText(n);
  auto* mark = new ElevationPointTitle(LabelLevel(element.kind, 0), text.data(), uint32_t(text.size()), &entry);
  AddPointMark(mark, &entry, position, kMarkTurnsWithMap);
}

void MarkCreator::CreateStreetLabels(AesBlok& entry) {
  const ARelement& element = entry.element;
  const uint32_t nameId = FirstValue(element);
  if (!Switched(kStreetLabels) || addresses_ == nullptr || nameId == 0) return;
  const MapArchive* map = MapFromMapSet(MapTag(element));
  if (map == nullptr) return;
  // The map code is part of the shield icon id. A map without one gets no street labels at all,
  // plain names included.
  const std::array<char, 4> code = map->GetCode();
  if (code[0] == 0) return;
  const char16_t* found = addresses_->GetStreetName(nameId, MapTag(element));
  if (found == nullptr) return;
  // The index's buffer lasts only until its next call.
  const std::u16string name(found);
  // A name is a run of parts, and "|" plus a digit starts a shield part. "Main|1A5|2E40" gives
  // "Main" with kind 0, "A5" with kind 1 and "E40" with kind 2.
  size_t pos = 0;
  while (pos < name.size()) {
    uint32_t shieldKind = 0;
    if (name[pos] == u'|') {
      // A bar at the end, or one not followed by 1..9, ends the parsing; labels already made from
      // earlier parts stay.
      if (pos + 1 >= name.size() || name[pos + 1] < u'1' || name[pos + 1] > u'9') return;
      shieldKind = uint32_t(name[pos + 1] - u'0');
      pos += 2;
    }
    // For the last part find returns npos, which min cuts to the length of the name. An empty
    // part, as in "|1|2B", ends the loop.
    const size_t end = std::min(name.find(u'|', pos), name.size());
    if (end == pos) return;
    const std::u16string part = name.substr(pos, end - pos);
    pos = end;

    uint32_t iconId = 0;
    const ShieldStyle* shield = nullptr;
    if (shieldKind > 0) {
      iconId = ShieldIconId(code.data(), shieldKind);
      const ShieldStyle& style = shields_.Lookup(iconId, 0, ScreensContainer(), CurrentFontService());
      if (style.valid != 0) shield = &style;
    }
    // A shield kind without a valid style falls back to the plain road label, as does a part
    // without a kind. The road icon id serves here just to form the mark id, and sub-classes
    // outside 1..9 end the loop.
    if (shield == nullptr) iconId = RoadIconId(element.SubClass());
    if (iconId == 0) return;
    // Mixing in the icon id keeps equal text apart when its look differs, such as "5" on a shield
    // and "5" as a plain name. The sum may wrap around, which is harmless for an id.
    const uint32_t markId = iconId + Crc32Update(0, part.data(), part.size() * sizeof(char16_t));
    const uint8_t level = LabelLevel(element.kind, shieldKind);
    const int64_t index = layer_.AttachToLineLabel(&entry, markId, level);
    // A negative index concerns this part alone, so the next one is still tried; a refusal by the
    // layer below ends the whole name.
    if (index < 0) continue;
    std::unique_ptr<AmsBlok> label;
    if (shield != nullptr) {
      label = std::make_unique<AshieldBlok>(level, part.data(), uint32_t(part.size()), markId, shield);
    } else {
      label = std::make_unique<AstreetBlok>(level, part.data(), uint32_t(part.size()), markId);
    }
    if (!AddLineLabel(std::move(label), entry, index)) return;
  }
}

void MarkCreator::CreateLineSignMarks(AesBlok& entry) {
  const ARelement& element = entry.element;
  const ShapePart* part = element.Shape();
  // The kind limit keeps the later icon table index within 17 to 24. The null test on the part
  // must precede its point count.
  if (!Switched(kTrafficSignLabels) || element.signKind >= kSignKinds || part == nullptr ||
      part->PointCount() < 2) {
    return;
  }
  const GeoPoint* points = part->Points();
  const uint32_t count = part->PointCount();
  auto midpoint = [](const GeoPoint& a, const GeoPoint& b) {
    GeoPoint m;
    m.lon = int32_t((int64_t{a.lon} + b.lon) / 2);
    m.lat = uint32_t((int64_t{a.Lat()} + b.Lat()) / 2);
    return m;
  };
  CreateSign(entry, midpoint(points[0], points[1]));
  // With two points the first and last segments are the same, so one sign is enough. Three points
  // give signs in the middle of segments 0-1 and 1-2.
  if (count > 2) CreateSign(entry, midpoint(points[count - 2], points[count - 1]));
}

void MarkCreator::CreateSign(AesBlok& entry, const GeoPoint& position) {
  const ARelement& element = entry.element;
  Image* icon = IconFromScreens(layer_.iconTable[kSignIcons + element.signKind]);
  if (icon == nullptr) return;
  Astring text;
  const int32_t value = int32_t(element.signValue);
  // Kinds 1 to 3 carry a length and kind 4 a weight. The other kinds leave the text empty, and the
  // mark is then built from a null text of length 0.
  if (element.signKind >= 1 && element.signKind <= 3) FormatLength(text, false, value, 1, true);
  if (element.signKind == 4) FormatWeight(text, false, value, 1);
  const std::u16string wide = Utf16(text.c_str());
  auto* mark = new TrafficSign(wide.empty() ? nullptr : wide.data(), uint32_t(wide.size()), element.signKind,
                               value, &entry);
  mark->SetBitmap(icon);
  AddPointMark(mark, &entry, position);
}

AtmcBlok* MarkCreator::CreateTrafficEventMark(const GeoPoint& position, AesBlok& entry, int32_t eventCode,
                                              uint8_t side) {
  // The event code leads to an update class, that to an icon key, and that to a place in the icon
  // table. A missing icon stops the mark, but a missing text does not.
  const int32_t slot = EventIconSlot(TmcIconKey(TmcUpdateClass(eventCode)));
  if (slot < 0) return nullptr;
  Image* icon = IconFromScreens(layer_.iconTable[uint32_t(slot)]);
  if (icon == nullptr) return nullptr;
  const std::u16string text = Utf16(Translated(TmcEventText(eventCode)));
  auto* mark = new AtmcBlok(text.empty() ? nullptr : text.data(), uint32_t(text.size()), &entry, eventCode);
  mark->SetBitmap(icon);
  if (side == 1) {
    mark->flags |= kRightSide;
  } else {
    // The bit is cleared explicitly, so that side 0 reads reliably when PlaceTrafficMarks compares
    // sides.
    mark->flags &= uint16_t(~kRightSide);
  }
  return AddPointMark(mark, &entry, position) ? mark : nullptr;
}

void MarkCreator::PlaceTrafficMarks(const GeoPoint* points, uint32_t count, uint8_t side, int32_t offset,
                                    AesBlok& entry, int32_t eventCode, uint8_t sideFlag) {
  if (points == nullptr || count < 2) return;
  const bool rightSide = side == 1;
  for (uint32_t i = 0; i + 1 < count; ++i) {
    const GeoPoint& a = points[i];
    const GeoPoint& b = points[i + 1];
    const int64_t dx = int64_t{b.lon} - a.lon;
    const int64_t dy = int64_t{b.Lat()} - a.Lat();
    const int64_t length = IntSqrt64(dx * dx + dy * dy);
    // Repeated points have no direction to move across, and the divisions below would divide by
    // zero.
    if (length == 0) continue;
    // Tested anew for each segment, so an event mark the entry gained on an earlier segment also
    // blocks later ones on that side. If creation failed there, the next segment gets its chance.
    if (entry.HasTrafficEventMark()) {
      bool sideTaken = false;
      // Only event marks carry a side: another mark of the entry (a street
      // label) must not count as one on side 0.
      for (int32_t m = 0; m < entry.MarkCount(); ++m) {
        const uint16_t flags = entry.Mark(m)->flags;
        sideTaken = sideTaken || ((flags & kMarkTrafficEvent) != 0 && ((flags & kRightSide) != 0) == rightSide);
      }
      if (sideTaken) continue;
    }
    // The vector (-dy, dx) points left of the direction of travel. With dx 300, dy 400 and offset
    // 100 the length is 500 and the shift is (-40, 30), 50 units long. Multiplying before dividing
    // keeps the fraction from being lost.
    const int64_t shiftX = -dy * offset / length / 2;
    const int64_t shiftY = dx * offset / length / 2;
    const int64_t sign = side != sideFlag ? 1 : -1;
    const GeoPoint& at = rightSide ? a : b;
    GeoPoint position;
    position.lon = int32_t(at.lon + sign * shiftX);
    // Latitude is unsigned, so a shift below 0 is held at 0 rather than wrapping to a huge value.
    position.lat = uint32_t(std::max<int64_t>(0, at.Lat() + sign * shiftY));
    CreateTrafficEventMark(position, entry, eventCode, side);
  }
}

AfavBlock* MarkCreator::CreateFavMark(const favorites::FavRef& record) {
  if (graphic::CurrentContainer(graphic::kPoiIconContainer) == nullptr) {
    LMV_LOG(g_logEngine, ostrellib::debug::kError, "Failed to find poi container.");
    return nullptr;
  }
  favorites::FavCat* category = record.category;
  Image* icon = category != nullptr ? PoiIcon(category->IconName().c_str()) : nullptr;
  // A null category also ends here, since it leaves the icon null; the code below may use the
  // category freely.
  if (icon == nullptr) return nullptr;
  auto mark = std::make_unique<AfavBlock>(uint32_t(record.id), category);
  mark->SetBitmap(icon);
  // Both anchor values must be non-zero to count; if either is 0, the bottom centre is used for
  // both directions.
  if (category->AnchorX() != 0 && category->AnchorY() != 0) {
    mark->anchorX = int16_t(category->AnchorX());
    mark->anchorY = int16_t(category->AnchorY());
  } else {
    mark->SetAnchor(kAlignBottomCentre);
  }
  mark->flags |= kPoiMarkFlags;
  mark->heading = 0;
  mark->geoPosition = record.position;
  // The record id fills the low 24 bits and the category id the top 8: record 0x12 in category 3
  // gives 0x03000012. Larger ids lose their upper bits, so records 0x1000000 apart in one category
  // share an id.
  const uint32_t markId = (uint32_t(record.id) & 0xFFFFFF) | (uint32_t(category->CategoryId()) << 24);
  if (!layer_.AddMark(mark.get(), markId)) return nullptr;
  return mark.release();
}

}  // namespace ostrellib::ui
