// The map's mark creators over maps written by the map writer, with their
// address name sections, a point-of-interest provider, the screens' and the
// point-of-interest resource containers and the favourites' category files.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "ostrellib/address/AddressIndex.h"
#include "ostrellib/address/ElementReader.h"
#include "ostrellib/address/MapSet.h"
#include "ostrellib/address/PoiProvider.h"
#include "ostrellib/address/tests/MapFixtures.h"
#include "ostrellib/core/Crc32.h"
#include "ostrellib/core/Crc32OfString.h"
#include "ostrellib/favorites/FavCat.h"
#include "ostrellib/favorites/tests/FavoritesFixtures.h"
#include "ostrellib/graphic/Image.h"
#include "ostrellib/graphic/ImageCache.h"
#include "ostrellib/raster/TableFontService.h"
#include "ostrellib/ui/BitmapMarks.h"
#include "ostrellib/ui/ControlSet.h"
#include "ostrellib/ui/MapStyle.h"
#include "ostrellib/ui/MarkCreator.h"
#include "ostrellib/ui/MarkLayer.h"
#include "ostrellib/ui/ShieldStyle.h"
#include "ostrellib/ui/TextMarks.h"
#include "ostrellib/ui/TmcEvents.h"
#include "ostrellib/ui/WidgetFonts.h"
#include "ostrellib/ui/tests/MarkTestSupport.h"
#include "ostrellib/ui/tests/WidgetFixture.h"
#include "tests/maps/ArchiveFixtures.h"
#include "tests/maps/MapWriter.h"
#include "tests/support/CaptureSink.h"

namespace ostrellib::ui {
namespace {

using namespace map_writer;
using testing::RecordWriter;
using testing::SolidPicture;
using testing::TestContainer;

constexpr int32_t kLon = 10000000;
constexpr uint32_t kLat = 20000000;
constexpr uint32_t kBitmapType = 31;
constexpr uint32_t kTextBoxType = 4;
constexpr uint32_t kEventIconBase = 0x1000;  // record id of icon table slot i: base + i
constexpr uint32_t kSignIconBase = 0x2000;   // of sign kind k: base + k
constexpr uint32_t kAllLabels = 0xFF;

// Latitudes are unsigned, so the offset is added in signed arithmetic and cast back. That way a
// negative offset works: dy = -50 gives 19999950.
MapPoint P(int32_t dx, int32_t dy) { return MapPoint{kLon + dx, uint32_t(int32_t(kLat) + dy)}; }
GeoPoint G(int32_t dx, int32_t dy) { return GeoPoint{kLon + dx, uint32_t(int32_t(kLat) + dy)}; }

// Writes the lowest byte first: 0x01020304 becomes 04 03 02 01. The position may be at most 4,
// since four bytes have to fit in an array of eight.
void PutLe32(std::array<uint8_t, 8>& bytes, size_t at, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) bytes[at + i] = uint8_t(value >> (8 * i));
}

// Text is a second base class beside the mark's own, so this is a cast across the hierarchy; it
// gives null for marks that carry only an icon.
const TextMarkInfo* TextOf(const AmsBlok* mark) { return dynamic_cast<const TextMarkInfo*>(mark); }
// Returns an empty string both for a mark without text and for one whose text is empty, so the
// case tables need no separate value for icons.
std::u16string Text(const AmsBlok* mark) {
  const TextMarkInfo* info = TextOf(mark);
  return info != nullptr && info->HasText() ? std::u16string(info->Text(), info->TextLength()) : u"";
}
// Runs over the UTF-16 bytes without the terminator, two per character. The ids of street labels
// are built on this sum.
uint32_t Crc16(const std::u16string& text) { return Crc32Update(0, text.data(), text.size() * 2); }

// Categories 5 (an anchored icon), 6 (a text label), 7 (an icon no
// container holds); every other category is unknown.
class TestPoiProvider : public address::PoiProvider {
public:
  // An empty text is reported as zero labels instead of one empty label.
  void GetLabel(const ARelement&, MapArchive&, address::PoiLabel& label) override {
    label.text = labelText;
    label.count = labelText.empty() ? 0 : 1;
  }
  // Category 5 must have its anchor (3, 4) carried to the mark, and 6 must turn into text instead
  // of an icon. An unknown id gets the default answer, which names no icon.
  address::PoiCategoryInfo GetCategoryInfo(uint32_t id) override {
    address::PoiCategoryInfo info;
    if (id == 5) {
      info.iconName = "poi_icon";
      info.anchored = true;
      info.anchorX = 3;
      info.anchorY = 4;
    } else if (id == 6) {
      info.iconName = "poi_icon";
      info.label = true;
    } else if (id == 7) {
      info.iconName = "missing_icon";
    }
    return info;
  }
  std::u16string labelText = u"Caf\u00e9";
};

// Holds the services that mark creation reaches through process-wide pointers, and a creator wired
// to its layer, style and shield cache. Members are destroyed in reverse order, so the creator
// goes before the objects it works on, the layer with its marks goes before the entries, and the
// image cache goes last.
class MarkCreatorTest : public ::testing::Test {
protected:
  void SetUp() override {
    map_fixtures::InstallMapMemory();
    // The process-wide services are replaced by the fixture's own, and the earlier ones are kept
    // so that TearDown can restore them.
    previousCache_ = graphic::SetImageCache(&cache_);
    previousLookup_ = SetWidgetLookup(&screens_);
    previousFonts_ = SetWidgetFontService(&fonts_);
    SetMapSet(&maps_);

    screensContainer_.Picture("traffic_icon", SolidPicture(8, 8));
    // Each event slot has a record id of its own, although the records share one picture, so a
    // test can tell which slot was chosen from the record it looks up.
    for (uint32_t slot = 0; slot < kSignIcons; ++slot) {
      screensContainer_.Record(kEventIconBase + slot,
                               RecordWriter().Id(kEventIconBase + slot).Type(kBitmapType).Bitmap("traffic_icon").Build());
      layer_.iconTable[slot] = kEventIconBase + slot;
    }
    // Sign kinds 0 to 5 have icons; 6 and 7 name records that are missing.
    for (uint32_t kind = 0; kind < kSignKinds; ++kind) {
      if (kind < 6) {
        screensContainer_.Record(kSignIconBase + kind,
                                 RecordWriter().Id(kSignIconBase + kind).Type(kBitmapType).Bitmap("traffic_icon").Build());
      }
      // Signs follow the event icons in the same table, so sign kind k is found at kSignIcons + k.
      // The entry is filled in even for kinds 6 and 7, whose records do not exist.
      layer_.iconTable[kSignIcons + kind] = kSignIconBase + kind;
    }
    // Maps of the code "ABC" draw their road numbers of kind 3 in a shield.
    const uint32_t shieldId = ShieldIconId("ABC", 3);
    // Stored under the id computed from map code and shield kind. That id is how a style is found,
    // so a map with another code has no style for the same kind.
    screensContainer_.Record(shieldId, RecordWriter()
                                           .Id(shieldId)
                                           .Type(kTextBoxType)
                                           .Pair(0x800, 7, 7)
                                           .Pair(0x80000, 0xFF0000FF, 0xFF0000FF)
                                           .Pair(0x100000, 0xFFFFFFFF, 0xFFFFFFFF)
                                           .Value(3)
                                           .Build());
    // The traffic icons' pictures load from the default container.
    screens_.resourceId = graphic::kDefaultContainer;
    // Opened once its pictures and records are in. The point-of-interest container is filled below
    // but stays closed until a test calls OpenPoiContainer.
    screensContainer_.Open(true, graphic::kDefaultContainer);
    poiContainer_.Picture("poi_icon", SolidPicture(10, 12));
    poiContainer_.Picture("cat_icon", SolidPicture(6, 6));

    // Names form a tree, and a child's text continues its parent's: the entry "|3A1" under "Main
    // St" reads as "Main St|3A1". A bar and a digit introduce a road number and its shield kind.
    praha_ = municipalities_.Add(municipalities_.Root(), u"Praha");
    const uint32_t main = streets_.Add(streets_.Root(), u"Main St");
    mainA1_ = streets_.Add(main, u"|3A1");
    shieldOnly_ = streets_.Add(streets_.Root(), u"|3D8");
    badBar_ = streets_.Add(main, u"|xY");
    number_ = numbers_.Add(numbers_.Root(), u"12a");
    emptyNumber_ = numbers_.Add(numbers_.Root(), u"");

    layer_.labelSwitches = kAllLabels;
    // Only city class 2 gets a font, so that class 3 can serve as the case of a name that cannot
    // be shown.
    style_.cityFonts[2] = 1;
    style_.houseNumberFont = 1;
    style_.elevationFont = 1;
    creator_.SetAddressIndex(&addresses_);
  }
  // Runs before the members are destroyed, so that no process-wide pointer is left aimed at a dead
  // cache, font service, map set or lookup.
  void TearDown() override {
    SetMapSet(nullptr);
    SetWidgetFontService(previousFonts_);
    SetWidgetLookup(previousLookup_);
    graphic::SetImageCache(previousCache_);
  }
  // Kept out of SetUp because some tests check what happens before this container is open.
  void OpenPoiContainer() { poiContainer_.Open(true, graphic::kPoiIconContainer); }

  // Writes a map of the code holding the element and the address names, puts
  // it in the map set in place of the previous one, and reads the element
  // back into a display entry.
  AesBlok& Load(const ElementSpec& spec, const std::string& code = "ABC") {
    MapParams params;
    params.code = std::string(code.c_str(), 4);
    params.bounds = MapBounds{kLon, kLat, kLon + 100000, kLat + 100000};
    GrafWriter graf(params);
    // The map holds this single element, so the reader's first element below is the one asked for.
    graf.Add(spec);
    MapArchiveWriter writer(params);
    writer.SetSection(Tag("GRAF"), graf.Data());
    writer.SetSection(Tag("AIMU"), municipalities_.Data());
    writer.SetSection(Tag("AIST"), streets_.Data());
    writer.SetSection(Tag("AIHN"), numbers_.Data());
    // The previous map leaves slot 0 before the new one is added. Its archive remains open in
    // mapFiles_ until the test ends.
    maps_.Remove(0);
    mapFiles_.push_back(map_fixtures::OpenWrittenMap(writer));
    MapArchive* map = mapFiles_.back().get();
    EXPECT_NE(map, nullptr);
    map->SetPoiProvider(&provider_);
    maps_.Add(map);
    address::Node node;
    node.map = map;
    // The node spans the whole element section, so selecting it brings the reader to the element
    // written above.
    node.end = uint32_t(graf.Data().size());
    ElementReader reader;
    reader.SelectMap(node);
    // Entries are held by pointer, so the returned reference stays valid when later calls make the
    // vector grow.
    entries_.push_back(std::make_unique<AesBlok>());
    entries_.back()->element.AssignFromRaw(reader.GetElement(), true);
    return *entries_.back();
  }
  // A road entry of three points (a crafted shape, no map).
  AesBlok& Road(uint8_t signKind, uint32_t signValue) {
    // The odd offsets are deliberate for the midpoint test: half of (101, 51) is not whole, which
    // shows how the creator rounds.
    entries_.push_back(testing::MakeEntry(10, 2, {{G(0, 0), G(101, 51), G(301, 151)}}));
    entries_.back()->element.signKind = signKind;
    entries_.back()->element.signValue = signValue;
    return *entries_.back();
  }

  graphic::ImageCache cache_;
  graphic::ImageCache* previousCache_ = nullptr;
  TestContainer screensContainer_;
  TestContainer poiContainer_;
  ActrlSez screens_;
  WidgetLookup* previousLookup_ = nullptr;
  raster::TableFontService fonts_{{{'8', 9}}, 5, 12};
  graphic::FontService* previousFonts_ = nullptr;
  MapSet maps_;
  std::vector<std::unique_ptr<MapArchive>> mapFiles_;
  TestPoiProvider provider_;
  address::AddressIndex addresses_;
  NameSectionWriter municipalities_;
  NameSectionWriter streets_;
  NameSectionWriter numbers_;

public:
  // The name ids the cases refer to.
  uint32_t praha_ = 0, mainA1_ = 0, shieldOnly_ = 0, badBar_ = 0, number_ = 0, emptyNumber_ = 0;

protected:
  std::vector<std::unique_ptr<AesBlok>> entries_;  // outlive the layer's marks
  MapStyle style_;
  ShieldStyleCache shields_;
  MarkLayer layer_;
  MarkCreator creator_{layer_, style_, shields_};
};

// One expected mark: its class, text and position.
struct ExpectedMark {
  const std::type_info* type;
  std::u16string text;
  std::optional<GeoPoint> position;
};

struct ElementCase {
  const char* name;
  // Takes the fixture because the name ids exist only after SetUp has filled the name trees.
  std::function<ElementSpec(const MarkCreatorTest&)> spec;
  std::vector<ExpectedMark> marks;
  uint32_t switches = kAllLabels;
};

// The upper four bits of the kind are the class and the lower four the subclass: 0xB2 is class 11,
// subclass 2. The flags tell which optional fields are present, so a helper that fills a field has
// to set its bit as well. The default shape has bounds of 4000 by 4000, which puts their centre at
// (2000, 2000).
ElementSpec Element(uint8_t kind, uint8_t flags, std::vector<MapPoint> shape = {P(0, 0), P(4000, 4000)}) {
  ElementSpec spec;
  spec.kind = kind;
  spec.kind2 = 0xF0;
  spec.flags = flags;
  spec.shape = Shape::Line(shape);
  return spec;
}

// Flag 0x01 goes with the text and 0x20 with the label point. The point is stored divided by four,
// so offsets must be multiples of four to come back exactly: longitude 10001000 is stored as
// 2500250. Without the point the label goes to the centre of the bounds.
ElementSpec Land(bool labelPoint, int32_t dx, int32_t dy, const std::string& text = "Bohemia") {
  ElementSpec spec = Element(0x30, uint8_t(0x01 | (labelPoint ? 0x20 : 0)));
  spec.attributes.assign(text.begin(), text.end());
  // The label point in quarters; the latitude's flag bits are set to be cleared.
  PutLe32(spec.extra, 0, uint32_t(kLon + dx) / 4);
  PutLe32(spec.extra, 4, (uint32_t(int32_t(kLat) + dy) / 4) | 0xC0000000);
  return spec;
}

// The value is a name id in one of the trees; the element's class decides which tree it is looked
// up in.
ElementSpec Valued(uint8_t kind, uint32_t value) {
  ElementSpec spec = Element(kind, 0x02);
  spec.values = {value};
  return spec;
}

ElementSpec Poi(uint8_t category) {
  ElementSpec spec = Element(0xC0, 0x08);
  spec.sizeByte = category;
  return spec;
}

// Without a number the flag stays clear and the size field is 0, which a water line then shows as
// the text "0".
ElementSpec LineText(uint8_t subClass, std::optional<uint32_t> n) {
  ElementSpec spec = Element(uint8_t(0xE0 | subClass), n ? 0x04 : 0x00);
  spec.class14Size = n.value_or(0);
  return spec;
}

TEST_F(MarkCreatorTest, ElementMarksByClass) {
  // Three things can leave an element bare: a label switch that is off, nothing to show (an empty
  // text, no font, no icon) or a place outside the bounds, such as dx = 5000 against a width of
  // 4000. A point of interest shown as text becomes a city mark.
  const ElementCase cases[] = {
      {"land label at its label point", [](auto&) { return Land(true, 1000, 2000); },
       {{&typeid(AlandBlok), u"Bohemia", G(1000, 2000)}}},
      {"land label at the bounds centre", [](auto&) { return Land(false, 0, 0); },
       {{&typeid(AlandBlok), u"Bohemia", G(2000, 2000)}}},
      {"land label point outside the bounds", [](auto&) { return Land(true, 5000, 2000); }, {}},
      {"land without text", [](auto&) { return Land(true, 1000, 2000, ""); }, {}},
      {"land labels switched off", [](auto&) { return Land(true, 1000, 2000); }, {}, kAllLabels & ~kLandLabels},
      {"city", [](auto& t) { return Valued(0xB2, t.praha_); }, {{&typeid(AcityBlok), u"Praha", G(0, 0)}}},
      {"city of a class without a font", [](auto& t) { return Valued(0xB3, t.praha_); }, {}},
      {"city labels switched off", [](auto& t) { return Valued(0xB2, t.praha_); }, {}, kAllLabels & ~kCityLabels},
      {"poi icon", [](auto&) { return Poi(5); }, {{&typeid(ApoiBlok), u"", G(0, 0)}}},
      {"poi text label", [](auto&) { return Poi(6); }, {{&typeid(AcityBlok), u"Caf\u00e9", G(0, 0)}}},
      {"poi icon no container holds", [](auto&) { return Poi(7); }, {}},
      {"poi of an unknown category", [](auto&) { return Poi(9); }, {}},
      {"house number", [](auto& t) { return Valued(0xD0, t.number_); }, {{&typeid(AaddrBlok), u"12a", G(0, 0)}}},
      {"empty house number", [](auto& t) { return Valued(0xD0, t.emptyNumber_); }, {}},
      {"water line", [](auto&) { return LineText(0, 7); }, {{&typeid(AwaterElevationLine), u"7", std::nullopt}}},
      {"water line without a number", [](auto&) { return LineText(0, std::nullopt); },
       {{&typeid(AwaterElevationLine), u"0", std::nullopt}}},
      {"elevation point", [](auto&) { return LineText(1, 1234); },
       {{&typeid(ElevationPointTitle), u"1234", G(0, 0)}}},
      {"elevation labels switched off", [](auto&) { return LineText(1, 1234); }, {},
       kAllLabels & ~kWaterElevationLabels},
      {"class without marks", [](auto&) { return Element(0x60, 0); }, {}},
  };
  // Icon cases load their pictures from this container, so without it they would yield no marks.
  OpenPoiContainer();
  for (const ElementCase& c : cases) {
    SCOPED_TRACE(c.name);
    layer_.labelSwitches = c.switches;
    AesBlok& entry = Load(c.spec(*this));
    creator_.CreateElementMarks(entry);
    ASSERT_EQ(entry.MarkCount(), int32_t(c.marks.size()));
    for (size_t i = 0; i < c.marks.size(); ++i) {
      const AmsBlok* mark = entry.Mark(int32_t(i));
      EXPECT_EQ(typeid(*mark), *c.marks[i].type);
      EXPECT_EQ(Text(mark), c.marks[i].text);
      EXPECT_EQ(mark->level, LabelLevel(entry.element.kind, 0));
      EXPECT_EQ(mark->heading, 0);
      // Water lines give no position, since one label can stand for several elements.
      if (c.marks[i].position) {
        EXPECT_EQ(mark->geoPosition.lon, c.marks[i].position->lon);
        EXPECT_EQ(mark->geoPosition.lat, c.marks[i].position->lat);
      }
    }
  }
}

TEST_F(MarkCreatorTest, PoiIconsAreAnchoredByTheirCategory) {
  OpenPoiContainer();
  AesBlok& entry = Load(Poi(5));
  creator_.CreateElementMarks(entry);
  ASSERT_EQ(entry.MarkCount(), 1);
  const auto* mark = static_cast<const ApoiBlok*>(entry.Mark(0));
  EXPECT_EQ(mark->anchorX, 3);
  EXPECT_EQ(mark->anchorY, 4);
  // Both bits of the mask have to be set; a plain test for non-zero would accept one of them.
  EXPECT_EQ(mark->flags & 0x28, 0x28);
  ASSERT_NE(mark->Bitmap(), nullptr);
  // A width of 10 identifies poi_icon, as the other pictures are 8 and 6 wide.
  EXPECT_EQ(mark->Bitmap()->width, 10u);
}

TEST_F(MarkCreatorTest, NoMarksWithoutTheScreensContainerOrThePoiContainer) {
  // The point-of-interest container is not open: icons need it, text labels do not.
  AesBlok& icon = Load(Poi(5));
  creator_.CreateElementMarks(icon);
  EXPECT_EQ(icon.MarkCount(), 0);
  AesBlok& label = Load(Poi(6));
  creator_.CreateElementMarks(label);
  EXPECT_EQ(label.MarkCount(), 1);

  // A city name needs no icon, yet no mark is made: the screens' container is required for text as
  // well. This comes last because the setting stays in force for the rest of the test.
  screens_.resourceId = 0x12345678;  // a container the configuration does not have
  AesBlok& city = Load(Valued(0xB2, praha_));
  creator_.CreateElementMarks(city);
  EXPECT_EQ(city.MarkCount(), 0);
}

// Line labels are looked up by id before a new one is made. The second element with number 7 is
// added to the existing label as another entry, and only number 8 brings a second label.
TEST_F(MarkCreatorTest, WaterLinesOfOneNumberShareTheirLabel) {
  AesBlok& first = Load(LineText(0, 7));
  creator_.CreateElementMarks(first);
  AesBlok& second = Load(LineText(0, 7));
  creator_.CreateElementMarks(second);
  AesBlok& other = Load(LineText(0, 8));
  creator_.CreateElementMarks(other);
  ASSERT_EQ(layer_.LineLabels().Count(), 2u);
  ASSERT_EQ(second.MarkCount(), 1);
  // The same object, not merely an equal one: both elements point to a single mark, whose id is
  // the water line's number.
  EXPECT_EQ(second.Mark(0), first.Mark(0));
  EXPECT_EQ(first.Mark(0)->GetEntryCount(), 2u);
  EXPECT_EQ(first.Mark(0)->GetId(), 7u);
}

struct StreetLabel {
  const std::type_info* type;
  std::u16string text;
  uint32_t shieldKind;
  bool shieldIcon;  // the id is built on the shield's icon id, else on the road icon's
};

TEST_F(MarkCreatorTest, StreetNamesAreCutIntoLabelsAndShields) {
  struct Case {
    const char* name;
    std::string code;
    // A pointer to the member, because the id itself is not known until SetUp has run for the
    // test.
    uint32_t MarkCreatorTest::*nameId;
    std::vector<StreetLabel> labels;
  };
  // The text before the bar becomes a street label of kind 0, and the digit after the bar is taken
  // off: "Main St|3A1" gives "Main St" and "A1" of kind 3. Without a shield style "D8" is still
  // shown, but as a street label. A bar followed by another character drops the rest and keeps
  // what came before.
  const Case cases[] = {
      {"name and a road number with an enabled shield style", "ABC", &MarkCreatorTest::mainA1_,
       {{&typeid(AstreetBlok), u"Main St", 0, false}, {&typeid(AshieldBlok), u"A1", 3, true}}},
      {"a road number alone with an enabled shield style", "ABC", &MarkCreatorTest::shieldOnly_,
       {{&typeid(AshieldBlok), u"D8", 3, true}}},
      {"a road number without a shield style", "XYZ", &MarkCreatorTest::shieldOnly_,
       {{&typeid(AstreetBlok), u"D8", 3, false}}},
      {"a bar before another character ends the labels", "ABC", &MarkCreatorTest::badBar_,
       {{&typeid(AstreetBlok), u"Main St", 0, false}}},
      {"a map without a code", std::string(), &MarkCreatorTest::mainA1_, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Subclass 2 is the road class, which is why the expected ids below use RoadIconId(2).
    ElementSpec spec = Valued(0xA2, this->*c.nameId);
    spec.id = 1;
    AesBlok& entry = Load(spec, c.code);
    creator_.CreateElementMarks(entry);
    ASSERT_EQ(entry.MarkCount(), int32_t(c.labels.size()));
    for (size_t i = 0; i < c.labels.size(); ++i) {
      const StreetLabel& want = c.labels[i];
      const AmsBlok* mark = entry.Mark(int32_t(i));
      EXPECT_EQ(typeid(*mark), *want.type);
      EXPECT_EQ(Text(mark), want.text);
      // The level follows the shield kind even when the number is drawn without a shield.
      EXPECT_EQ(mark->level, LabelLevel(entry.element.kind, want.shieldKind));
      const uint32_t icon = want.shieldIcon ? ShieldIconId(c.code.c_str(), want.shieldKind) : RoadIconId(2);
      // The id is the icon's id plus the checksum of the text, so the same text on another icon
      // counts as another label.
      EXPECT_EQ(mark->GetId(), icon + Crc16(want.text));
    }
  }
}

// A sign goes on the first and on the last segment. For the points (0, 0), (101, 51), (301, 151)
// the middles are (50.5, 25.5), cut to (50, 25), and exactly (201, 101).
TEST_F(MarkCreatorTest, TrafficSignsSitAtTheMidpointsOfTheFirstAndLastSegments) {
  struct Case {
    uint8_t kind;
    uint32_t value;
    int marks;
    std::u16string text;
  };
  // Only heights and weights turn their value into text; the weight 7500 kg carries its unit as
  // 7.5t. Kinds 0 and 5 show a bare icon.
  const Case cases[] = {
      {1, 3500, 2, u"3.5"},  // a height in millimetres, metres without unit
      {4, 7500, 2, u"7.5t"},
      {0, 1, 2, u""},
      {5, 1, 2, u""},
      {6, 1, 0, u""},  // its icon record is missing
      {8, 1, 0, u""},  // no sign
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.kind));
    AesBlok& road = Road(c.kind, c.value);
    creator_.CreateLineSignMarks(road);
    ASSERT_EQ(road.MarkCount(), c.marks);
    // Without marks there is nothing to index, so the checks below are passed over.
    if (c.marks == 0) continue;
    const auto* first = static_cast<const TrafficSign*>(road.Mark(0));
    const auto* last = static_cast<const TrafficSign*>(road.Mark(1));
    EXPECT_EQ(first->geoPosition.lon, G(50, 25).lon);  // rounded towards zero
    EXPECT_EQ(first->geoPosition.lat, G(50, 25).lat);
    EXPECT_EQ(last->geoPosition.lon, G(201, 101).lon);
    EXPECT_EQ(last->geoPosition.lat, G(201, 101).lat);
    EXPECT_EQ(Text(first), c.text);
    EXPECT_EQ(Text(last), c.text);
    EXPECT_EQ(first->Kind(), c.kind);
  }
  // Two points: one sign; switched off: none.
  entries_.push_back(testing::MakeEntry(10, 2, {{G(0, 0), G(10, 10)}}));
  entries_.back()->element.signKind = 1;
  creator_.CreateLineSignMarks(*entries_.back());
  EXPECT_EQ(entries_.back()->MarkCount(), 1);
  layer_.labelSwitches = kAllLabels & ~kTrafficSignLabels;
  AesBlok& off = Road(1, 100);
  creator_.CreateLineSignMarks(off);
  EXPECT_EQ(off.MarkCount(), 0);
}

TEST_F(MarkCreatorTest, TrafficEventIconsFollowTheUpdateClass) {
  struct Case {
    int32_t code;
    int32_t slot;  // -1: no mark
  };
  // Update class 41 → group 2 index 0; 3 → group 8 index 1; 44 → group 8
  // index 4; codes without an event (class 0), also outside 0..2,047, take
  // the default key, group 8 index 2.
  const Case cases[] = {{2, int32_t(kEventIconsGroup4)}, {201, 1},  {401, 4},       {2001, 2},
                        {2048, 2},                      {-1, 2},    {-100000, 2},   {1, int32_t(kEventIconsGroup2)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    AesBlok& road = Road(8, 0);
    // The last argument picks the road side and is kept in flag 0x0400: set for 1 here, clear for
    // 0 further down. The code is stored as given, even when it lies outside the known range.
    AtmcBlok* mark = creator_.CreateTrafficEventMark(G(7, 9), road, c.code, 1);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(road.MarkCount(), 1);
    EXPECT_EQ(mark->EventCode(), c.code);
    EXPECT_NE(mark->flags & 0x0400, 0);
    EXPECT_EQ(mark->geoPosition.lon, G(7, 9).lon);
    // Codes without a description still get a mark, with an icon and an empty text.
    const std::u16string text = c.code == 201 ? u"accident" : c.code == 401 ? u"closed" : c.code == 1 ? u"traffic problem" : u"";
    EXPECT_EQ(Text(mark), text);
    EXPECT_EQ(mark->Bitmap(), cache_.GetFromRecord(kEventIconBase + uint32_t(c.slot), 0, nullptr));
    // Balances the lookup made for the comparison in the line above, so the cache's count of users
    // is as before.
    cache_.Release(mark->Bitmap());
  }
  EXPECT_EQ(TmcUpdateClass(2048), 0u);
  EXPECT_EQ(TmcUpdateClass(-1), 0u);
  // 2047 is the last code with a table entry; one further, or below zero, gives class 0 instead of
  // reading past the table.
  EXPECT_EQ(TmcUpdateClass(2047), 31u);
  AtmcBlok* left = creator_.CreateTrafficEventMark(G(0, 0), Road(8, 0), 101, 0);
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(left->flags & 0x0400, 0);
  // Slot 2 is the default icon that code 2048 falls back to. With its record missing no mark is
  // made at all, rather than one without a picture.
  layer_.iconTable[2] = 0x9999;  // a record that does not exist
  EXPECT_EQ(creator_.CreateTrafficEventMark(G(0, 0), Road(8, 0), 2048, 0), nullptr);
}

TEST_F(MarkCreatorTest, TrafficMarksSitBesideTheRoadOncePerSide) {
  struct Case {
    const char* name;
    std::vector<GeoPoint> points;
    uint8_t side;
    uint8_t sideFlag;
    std::vector<GeoPoint> want;
  };
  // Eastwards: the left of the road is north. Offset 100 moves by 50.
  const Case cases[] = {
      {"side 0, flag 0: the segment's end, to the right", {G(0, 0), G(100, 0), G(200, 0)}, 0, 0, {G(100, -50)}},
      {"side 0, flag 1: to the left", {G(0, 0), G(100, 0)}, 0, 1, {G(100, 50)}},
      {"side 1, flag 0: the segment's start, to the left", {G(0, 0), G(100, 0)}, 1, 0, {G(0, 50)}},
      {"a zero-length segment is passed over", {G(0, 0), G(0, 0), G(0, 100)}, 0, 0, {G(50, 100)}},
      {"one point", {G(0, 0)}, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AesBlok& road = Road(8, 0);
    creator_.PlaceTrafficMarks(c.points.data(), uint32_t(c.points.size()), c.side, 100, road, 201, c.sideFlag);
    ASSERT_EQ(road.MarkCount(), int32_t(c.want.size()));
    for (size_t i = 0; i < c.want.size(); ++i) {
      EXPECT_EQ(road.Mark(int32_t(i))->geoPosition.lon, c.want[i].lon);
      EXPECT_EQ(road.Mark(int32_t(i))->geoPosition.lat, c.want[i].lat);
    }
  }
  // Both sides of one road, once each; the road's other mark (no event,
  // no side) does not hold side 0.
  AesBlok& road = Road(8, 0);
  // Put on the road first, so that the search for an existing traffic mark meets one of another
  // kind and has to pass over it.
  ASSERT_TRUE(layer_.AddPointMark(new testing::BoxMark(90, kMarkPoint), &road));
  const std::vector<GeoPoint> line = {G(0, 0), G(100, 0), G(200, 0)};
  creator_.PlaceTrafficMarks(line.data(), 3, 1, 100, road, 201, 0);
  creator_.PlaceTrafficMarks(line.data(), 3, 0, 100, road, 201, 0);
  // Repeats the call before it. Side 0 is already taken, so the total is three: the plain mark and
  // one traffic mark for each side.
  creator_.PlaceTrafficMarks(line.data(), 3, 0, 100, road, 201, 0);
  EXPECT_EQ(road.MarkCount(), 3);
}

TEST_F(MarkCreatorTest, FavouriteMarks) {
  const std::string path = archive_fixtures::TempPath("creator_favourites.db");
  favorites::testing::FixtureCategory fixture;
  fixture.favorites = {{"Bakery", 4500000, 2250000, std::nullopt}};
  // The category's icon is one of its own images.
  fixture.iconIdent = Crc32OfString("cat_icon");
  fixture.images = {{"cat_icon", fixture.iconIdent, ""}};
  favorites::testing::WriteCategory(path, fixture);
  favorites::FavCat category;
  ASSERT_TRUE(category.Open(Astring(path.c_str())));
  category.SetCategoryId(2);
  favorites::FavRecord record;
  // The top byte is 1 while the category's number is 2; the key checked below has to take the
  // category's. The category file has no such favourite, so the mark is made from the record
  // alone.
  record.id = 0x1000007;
  record.category = &category;
  record.position = G(5, 6);

  {
    // Limited to this block, so the message is caught only for the call that has to fail.
    lmv::testing::CaptureSink log("A3Dengine", ostrellib::debug::kError);
    EXPECT_EQ(creator_.CreateFavMark(record), nullptr);
    EXPECT_TRUE(log.Has("Failed to find poi container."));
  }
  OpenPoiContainer();
  AfavBlock* mark = creator_.CreateFavMark(record);
  ASSERT_NE(mark, nullptr);
  // Anchor offsets 0: the icon's bottom centre.
  AfavBlock reference(1, &category);
  // The expected anchor comes from the same rule on a second mark: for the 6x6 picture the bottom
  // centre is (3, 5).
  reference.SetBitmap(cache_.GetByName("cat_icon", graphic::kPoiIconContainer));
  reference.SetAnchor(kAlignBottomCentre);
  EXPECT_EQ(mark->anchorX, reference.anchorX);
  EXPECT_EQ(mark->anchorY, reference.anchorY);
  // Guards the comparison above, which would also hold if neither mark had been anchored.
  EXPECT_NE(mark->anchorY, 0);
  EXPECT_EQ(mark->flags & 0x28, 0x28);
  EXPECT_EQ(mark->geoPosition.lon, G(5, 6).lon);
  EXPECT_EQ(mark->FavouriteKey(), 0x02000007u);
  // The earlier failed call left nothing behind in the layer.
  EXPECT_EQ(layer_.PointMarks().Count(), 1u);

  // The container is open by now, so the missing category is what makes this call return null.
  record.category = nullptr;  // no category, no icon
  EXPECT_EQ(creator_.CreateFavMark(record), nullptr);
  category.CloseStatements();
}

}  // namespace
}  // namespace ostrellib::ui
