/*
 * Exercises the map's marks one object at a time: anchors, boxes, hit tests, margins, ids, text
 * limits, drawing and activation. A test builds a mark, gives it an icon and a text size by hand
 * or through Measure, and then compares what it reports. For text marks Measure comes before Draw,
 * because it stores the font and text size that drawing uses. A recording painter turns drawing
 * calls into lines of text and a recording switcher collects requested screens, so no display is
 * needed. Icons belong to the tests; marks hold plain pointers to them, which are cleared with
 * SetBitmap(nullptr) before the mark is destroyed.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ostrellib/favorites/FavCat.h"
#include "ostrellib/favorites/tests/FavoritesFixtures.h"
#include "ostrellib/graphic/Image.h"
#include "ostrellib/ui/BitmapMarks.h"
#include "ostrellib/ui/MapStyle.h"
#include "ostrellib/ui/ShieldStyle.h"
#include "ostrellib/ui/TextMarks.h"
#include "ostrellib/ui/TmcEvents.h"
#include "ostrellib/ui/tests/MarkTestSupport.h"
#include "tests/display/RecordingPainter.h"
#include "tests/maps/ArchiveFixtures.h"

namespace ostrellib::ui {
namespace {

using display_testing::RecordingPainter;
using testing::MakeEntry;
using testing::RecordingSwitcher;

// Sets only the dimensions, which is all that anchoring, boxes and the recorded draw calls look
// at. The caller keeps ownership and has to keep the image alive while a mark points to it.
std::unique_ptr<Image> Icon(uint32_t width, uint32_t height) {
  auto image = std::make_unique<Image>();
  image->width = width;
  image->height = height;
  return image;
}

struct Anchor {
  int32_t x, y;
  bool operator==(const Anchor& other) const { return x == other.x && y == other.y; }
};
// GoogleTest picks this operator up when a comparison fails, so the message shows coordinates
// rather than raw bytes.
std::ostream& operator<<(std::ostream& out, const Anchor& a) { return out << "(" << a.x << ", " << a.y << ")"; }

Anchor AnchorOf(const AmsBlok& mark) { return {mark.anchorX, mark.anchorY}; }

// Alignments 0 to 8 run row by row through a three by three grid. Columns are 1, half the width
// and width minus 1; rows follow the same rule with the height. For the 20x10 icon, alignment 5 is
// the middle row and right column: (19, 5).
TEST(MapMark, AnchorsOfAnIconByAlignment) {
  auto icon = Icon(20, 10);
  const Anchor expected[] = {{1, 1}, {10, 1}, {19, 1}, {1, 5}, {10, 5}, {19, 5}, {1, 9}, {10, 9}, {19, 9}};
  ApoiBlok mark(40, nullptr);
  mark.SetBitmap(icon.get());
  for (uint32_t alignment = 0; alignment < 9; ++alignment) {
    mark.SetAnchor(alignment);
    EXPECT_EQ(AnchorOf(mark), expected[alignment]) << alignment;
  }
  mark.SetBitmap(nullptr);
}

TEST(MapMark, AnIconMarkWithoutIconHasAnEmptyBoxAndOnlyItsPointIsTested) {
  ApoiBlok mark(40, nullptr);
  // A leftover value, so that the zero expected below proves SetAnchor overwrote the anchor
  // instead of leaving it untouched.
  mark.anchorX = 3;
  mark.SetAnchor(4);
  EXPECT_EQ(AnchorOf(mark), (Anchor{0, 0}));
  mark.screenX = 5;
  mark.screenY = 6;
  ScreenRect box;
  mark.GetBox(box);
  EXPECT_EQ(box.left, box.right);
  EXPECT_EQ(box.top, box.bottom);
  // Right and bottom edges are exclusive, so a box without extent contains no point, not even its
  // own position.
  EXPECT_FALSE(mark.HitTest(5, 6));
  const ScreenRect view{0, 0, 10, 10};
  const ScreenRect farArea{100, 100, 101, 101};
  // For an empty box the first rectangle is ignored, however far away it is, and the mark's
  // position is tested against the view alone.
  EXPECT_TRUE(mark.FitsWithin(farArea, view));
  // The view spans 0 to 10 with its right edge excluded, so x = 10 is the first column outside.
  mark.screenX = 10;
  EXPECT_FALSE(mark.FitsWithin(farArea, view));
}

TEST(MapMark, StreetLabelStacksItsTextOverItsIcon) {
  auto icon = Icon(16, 16);
  AstreetBlok street(95, u"Main Street", 11, 7);
  street.SetBitmap(icon.get());
  // Text sizes are set by hand in place of Measure. The box is as wide as the wider part, max(40,
  // 16) = 40, and as high as both together, 12 + 16 = 28.
  street.textWidth = 40;
  street.textHeight = 12;
  street.SetAnchor(kAlignBottomCentre);
  // The anchor rule halves the width: the centre column of a 40-pixel box is 20.
  EXPECT_EQ(AnchorOf(street), (Anchor{20, 27}));
  street.screenX = 100;
  street.screenY = 100;
  ScreenRect box;
  street.GetBox(box);
  EXPECT_EQ(box.right - box.left, 40);
  EXPECT_EQ(box.bottom - box.top, 28);
  // The box starts at the screen position less the anchor: 100 - 20 = 80 across and 100 - 27 = 73
  // down.
  EXPECT_EQ(box.left, 80);
  EXPECT_EQ(box.top, 73);
  EXPECT_TRUE(street.HitTest(80, 73));
  // The box covers columns 80 to 119, so 120 is just past it while 80 still hits.
  EXPECT_FALSE(street.HitTest(120, 73));
  EXPECT_TRUE(street.FitsWithin({0, 0, 200, 200}, {0, 0, 200, 200}));
  // The area starts one pixel to the right of the box's left edge at 80, which is enough to refuse
  // the mark.
  EXPECT_FALSE(street.FitsWithin({81, 0, 200, 200}, {0, 0, 200, 200}));
  street.SetBitmap(nullptr);
}

// Here the parts lie side by side, so widths add up (16 + 50 = 66) and the larger height wins (20
// over 12).
TEST(MapMark, TrafficEventTextSitsBesideItsIconAndLower) {
  auto icon = Icon(16, 20);
  AtmcBlok event(u"Accident", 8, nullptr, 201);
  event.SetBitmap(icon.get());
  event.textWidth = 50;
  event.textHeight = 12;
  event.textOffsetY = 1;
  event.font = 0x11;
  ScreenRect box;
  event.GetBox(box);
  EXPECT_EQ(box.right - box.left, 66);
  EXPECT_EQ(box.bottom - box.top, 20);
  event.SetAnchor(4);  // on the icon alone
  // The text does not take part in the centring: 16 / 2 = 8 and 20 / 2 = 10, so the icon stays on
  // its point whatever the text's width.
  EXPECT_EQ(AnchorOf(event), (Anchor{8, 10}));
  RecordingPainter painter;
  event.Draw(&painter, 0, 10, 20, {0, 0, 800, 480});
  // Text starts at the icon's right edge, 10 + 16 = 26. Vertically it is centred on the icon and
  // then moved by its own offset: 20 + (20 - 12) / 2 + 1 = 25.
  EXPECT_EQ(painter.Log(), (std::vector<std::string>{"DrawBitmap 10,20 image=yes 16x20 clip=0,0,800,480",
                                                      "DrawText 26,25 \"Accident\" font=00000011 flags=0 clip=0,0,800,480"}));
  event.SetBitmap(nullptr);
  // Text and font are still set at this point; the missing icon alone suppresses the whole mark,
  // text included.
  painter.Clear();
  event.Draw(&painter, 0, 10, 20, {0, 0, 800, 480});
  EXPECT_TRUE(painter.Log().empty());
}

// The margin is the negated size divided by five, with the fraction dropped: 24 and 23 both give
// -4, 25 gives -5, and 4 gives 0. Taking the icon away brings back the margin of 5 that a mark
// starts with.
TEST(MapMark, PointOfInterestMarginsAreAFifthOfItsIcon) {
  struct Case {
    uint32_t size;
    int8_t margin;
  };
  const Case cases[] = {{24, -4}, {23, -4}, {25, -5}, {4, 0}};
  for (const Case& c : cases) {
    auto icon = Icon(c.size, c.size);
    ApoiBlok mark(40, nullptr);
    mark.SetBitmap(icon.get());
    EXPECT_EQ(mark.marginX, c.margin) << c.size;
    EXPECT_EQ(mark.marginY, c.margin) << c.size;
    mark.SetBitmap(nullptr);
    EXPECT_EQ(mark.marginX, 5);
  }
}

TEST(MapMark, FavouriteMarkIdCarriesItsCategoryNumber) {
  ostrellib::favorites::FavCat category;
  category.SetCategoryId(3);
  AfavBlock favourite(0xAB000042, &category);
  // The category number replaces the top byte of the favourite's id and the lower three bytes
  // stay: 0xAB000042 with category 3 becomes 0x03000042.
  EXPECT_EQ(favourite.FavouriteKey(), 0x03000042u);
  EXPECT_EQ(favourite.level, 66);
  EXPECT_EQ(favourite.flags, 0x2801);
  EXPECT_STREQ(favourite.GetDisplayName(), "");
  // A favourite that cannot be read has no mark id and no description.
  RecordingSwitcher screens;
  EXPECT_EQ(favourite.GetMarkId(), AfavBlock::kNoMarkId);
  EXPECT_EQ(favourite.GetDescription(), nullptr);
  // The two failed reads above ask for the "no favourite" screen once between them, not once per
  // call.
  EXPECT_EQ(screens.idents, (std::vector<uint32_t>{kNoFavouriteScreen}));

  // Without a category there is no key to build, so the result is 0 rather than the bare id 0x42.
  AfavBlock homeless(0x42, nullptr);
  EXPECT_EQ(homeless.FavouriteKey(), 0u);
  EXPECT_EQ(homeless.GetMarkId(), AfavBlock::kNoMarkId);
  // Emptied first, so that the check below sees only what Activate does; with no category it must
  // not switch screens.
  screens.idents.clear();
  homeless.Activate();
  EXPECT_TRUE(screens.idents.empty());
}

// Text is stored with a terminator at two bytes a character, so the longest one takes (255 + 1) *
// 2 = 512 bytes on top of the object. Longer input is cut without an error.
TEST(MapMark, TextsAreCutAt255Characters) {
  const std::u16string longest(255, u'a');
  AstreetBlok street(95, longest.data(), 255, 1);
  EXPECT_EQ(street.TextLength(), 255);
  EXPECT_EQ(std::u16string(street.Text()), longest);
  EXPECT_EQ(street.GetByteSize(), sizeof(AstreetBlok) + 512);

  const std::u16string tooLong(300, u'b');
  AshieldBlok shield(90, tooLong.data(), 300, 2, nullptr);
  EXPECT_EQ(shield.TextLength(), 255);
  // The string is rebuilt from the pointer alone, which also shows that a cut text is still
  // terminated right after character 255.
  EXPECT_EQ(std::u16string(shield.Text()), std::u16string(255, u'b'));

  AaddrBlok empty(50, u"", 0, nullptr);
  EXPECT_FALSE(empty.HasText());
  // An empty text takes no storage at all, not even the two bytes of a terminator.
  EXPECT_EQ(empty.GetByteSize(), sizeof(AaddrBlok));
}

TEST(MapMark, ByteSizesAndFlagsByClass) {
  auto entry = MakeEntry(11, 0);
  struct Case {
    const char* name;
    // A factory rather than a finished mark, so each mark lives for one pass of the loop while the
    // shared entry outlives them all.
    std::function<std::unique_ptr<AmsBlok>()> make;
    uint32_t byteSize;
    uint16_t flags;
  };
  // Text classes report their own size plus (length + 1) * 2 bytes: "abc" adds 8, "Town" adds 10.
  // The elevation point adds nothing although it has four characters. Favourites, points of
  // interest, traffic events and traffic signs report fixed numbers that do not come from sizeof,
  // so a change to their members does not move these values.
  const Case cases[] = {
      {"favourite", [] { return std::make_unique<AfavBlock>(1, nullptr); }, 168, 0x2801},
      {"poi", [&] { return std::make_unique<ApoiBlok>(40, entry.get()); }, 240, 0x0801},
      {"traffic event", [] { return std::make_unique<AtmcBlok>(u"x", 1, nullptr, 1); }, 88, 0x0229},
      {"traffic sign", [] { return std::make_unique<TrafficSign>(u"x", 1, 1, 2, nullptr); }, 92, 0x4029},
      {"street", [] { return std::make_unique<AstreetBlok>(95, u"abc", 3, 1); }, sizeof(AstreetBlok) + 8, 0},
      {"water line", [] { return std::make_unique<AwaterElevationLine>(95, u"", 0, 1); },
       sizeof(AwaterElevationLine), 0},
      {"shield", [] { return std::make_unique<AshieldBlok>(90, u"A1", 2, 1, nullptr); }, sizeof(AshieldBlok) + 6, 0},
      {"city", [&] { return std::make_unique<AcityBlok>(30, u"Town", 4, entry.get()); }, sizeof(AcityBlok) + 10,
       0x0009},
      {"region", [&] { return std::make_unique<AlandBlok>(30, u"Land", 4, entry.get()); }, sizeof(AlandBlok) + 10,
       0x0001},
      {"house number", [&] { return std::make_unique<AaddrBlok>(50, u"12", 2, entry.get()); },
       sizeof(AaddrBlok) + 6, 0x0001},
      {"elevation", [&] { return std::make_unique<ElevationPointTitle>(50, u"1200", 4, entry.get()); },
       sizeof(ElevationPointTitle), 0x0001},
  };
  for (const Case& c : cases) {
    auto mark = c.make();
    EXPECT_EQ(mark->GetByteSize(), c.byteSize) << c.name;
    EXPECT_EQ(mark->flags, c.flags) << c.name;
    EXPECT_EQ(mark->marginX, 5) << c.name;
  }
}

// Every class measured and drawn: the painter's log of Measure, SetAnchor's
// result, and Draw at the box corner (100, 50).
TEST(MapMark, EveryClassMeasuresAndDrawsThroughThePainter) {
  auto roadIcon = Icon(16, 16);
  auto lineIcon = Icon(12, 8);
  auto poiIcon = Icon(24, 24);
  auto signIcon = Icon(20, 30);
  // Every slot gets a different font number, so the number in the log tells which table and which
  // index a mark used. A road of class 3 must log 0x23, a city of class 2 must log 0x32.
  MapStyle style;
  style.trafficEventFont = 0x11;
  style.trafficSignFont = 0x12;
  style.houseNumberFont = 0x13;
  style.elevationFont = 0x14;
  style.lineLabelIcon = lineIcon.get();
  for (uint32_t c = 0; c < MapStyle::kRoadClasses; ++c) style.streetFonts[c] = 0x20 + c;
  // The other road slots stay without an icon, so a street label that picked the wrong class would
  // lose its bitmap line.
  style.roadIcons[3] = roadIcon.get();
  for (uint32_t c = 0; c < MapStyle::kCityClasses; ++c) {
    style.cityFonts[c] = 0x30 + c;
    style.cityLayoutWords[c] = 0x100 + c;
  }
  for (uint32_t c = 0; c < MapStyle::kRegionClasses; ++c) {
    style.regionFonts[c] = 0x40 + c;
    style.regionLayoutWords[c] = 0x200 + c;
  }
  ShieldStyle shieldStyle{0x55, 0xFF0000FF, 0xFFFFFFFF, 1, 3, 24, 1};
  // The second argument is the class that indexes the style's tables: 3 for the road, 2 for the
  // town.
  auto road = MakeEntry(10, 3);
  auto town = MakeEntry(11, 2);

  struct Case {
    const char* name;
    std::function<std::unique_ptr<AmsBlok>()> make;
    Anchor anchor;
    std::vector<std::string> log;
  };
  const std::string clip = " clip=0,0,800,480";
  // Positions follow from a measured text of 40x12 with offset 2, or a layout of 60x30. The shield
  // pads its text by 2 on each side, giving 44x16 and a centre anchor of (22, 8). House numbers
  // and elevations anchor at (20, 6), the centre of the text; city and region names at (30, 15),
  // the centre of the layout.
  const Case cases[] = {
      {"favourite",
       [&] {
         // A mark of nothing but an icon asks the painter for no measurement, and Measure leaves
         // its anchor at the starting (0, 0).
         auto mark = std::make_unique<AfavBlock>(1, nullptr);
         mark->SetBitmap(poiIcon.get());
         return mark;
       },
       {0, 0},
       {"DrawBitmap 100,50 image=yes 24x24" + clip}},
      {"poi",
       [&] {
         auto mark = std::make_unique<ApoiBlok>(40, town.get());
         mark->SetBitmap(poiIcon.get());
         return mark;
       },
       {0, 0},
       {"DrawBitmap 100,50 image=yes 24x24" + clip}},
      {"traffic event",
       [&] {
         // The text goes to the right of the 20-pixel icon, at 100 + 20 = 120, and down at 50 +
         // (30 - 12) / 2 + 2 = 61.
         auto mark = std::make_unique<AtmcBlok>(u"Jam", 3, road.get(), 101);
         mark->SetBitmap(signIcon.get());
         return mark;
       },
       {0, 0},
       {"MeasureText \"Jam\" font=00000011 flag=0", "DrawBitmap 100,50 image=yes 20x30" + clip,
        "DrawText 120,61 \"Jam\" font=00000011 flags=0" + clip}},
      {"traffic sign",
       [&] {
         // Unlike the event, a sign lays its text over the icon. Both are centred in a box of
         // 40x30, which puts the icon at 100 + (40 - 20) / 2 = 110, and the anchor is the bottom
         // centre (20, 29).
         auto mark = std::make_unique<TrafficSign>(u"3.5 m", 5, 1, 3500, road.get());
         mark->SetBitmap(signIcon.get());
         return mark;
       },
       {20, 29},
       {"MeasureText \"3.5 m\" font=00000012 flag=1", "DrawBitmap 110,50 image=yes 20x30" + clip,
        "DrawText 100,61 \"3.5 m\" font=00000012 flags=0" + clip}},
      {"street",
       [&] {
         // The label learns its road class only from an added entry. The next case has none, so it
         // is neither measured nor given a font or icon, yet its text is still drawn.
         auto mark = std::make_unique<AstreetBlok>(95, u"High Street", 11, 9);
         mark->AddEntry(road.get());
         return mark;
       },
       {20, 27},
       {"MeasureText \"High Street\" font=00000023 flag=0", "DrawText 100,52 \"High Street\" font=00000023 flags=0" + clip,
        "DrawBitmap 112,62 image=yes 16x16" + clip}},
      {"street without entry", [&] { return std::make_unique<AstreetBlok>(95, u"Lane", 4, 9); }, {0, 0},
       {"DrawText 100,50 \"Lane\" font=00000000 flags=0" + clip}},
      {"water line", [&] { return std::make_unique<AwaterElevationLine>(96, u"River", 5, 10); }, {20, 19},
       {"MeasureText \"River\" font=00000014 flag=0", "DrawText 100,52 \"River\" font=00000014 flags=0" + clip,
        "DrawBitmap 114,62 image=yes 12x8" + clip}},
      {"shield", [&] { return std::make_unique<AshieldBlok>(90, u"A7", 2, 11, &shieldStyle); }, {22, 8},
       {"MeasureText \"A7\" font=00000055 flag=1",
        "FillRect 100,50,144,66 fill=FF0000FF width=1 border=FFFFFFFF" + clip + " edges=TBLR",
        "DrawText 102,54 \"A7\" font=00000055 flags=0" + clip}},
      {"city", [&] { return std::make_unique<AcityBlok>(30, u"Town", 4, town.get()); }, {30, 15},
       {"LayoutText \"Town\" font=00000032 word=00000102 layout=yes",
        "DrawLayout 100,50 layout=yes font=00000032 mode=3 flags=0" + clip}},
      {"region", [&] { return std::make_unique<AlandBlok>(30, u"Land", 4, town.get()); }, {30, 15},
       {"LayoutText \"Land\" font=00000042 word=00000202 layout=yes",
        "DrawLayout 100,50 layout=yes font=00000042 mode=3 flags=0" + clip}},
      {"house number", [&] { return std::make_unique<AaddrBlok>(50, u"12", 2, town.get()); }, {20, 6},
       {"MeasureText \"12\" font=00000013 flag=0", "DrawText 100,52 \"12\" font=00000013 flags=0" + clip}},
      {"elevation", [&] { return std::make_unique<ElevationPointTitle>(50, u"1200", 4, town.get()); }, {20, 6},
       {"MeasureText \"1200\" font=00000014 flag=0", "DrawText 100,52 \"1200\" font=00000014 flags=0" + clip}},
  };
  for (const Case& c : cases) {
    RecordingPainter painter;
    // The value 1 reports success; with 0 the sizes below would not be taken over.
    painter.SetDefault("MeasureText", 1);
    painter.SetDefault("MeasureText.width", 40);
    painter.SetDefault("MeasureText.height", 12);
    painter.SetDefault("MeasureText.offset", 2);
    painter.SetDefault("LayoutText", 1);
    painter.SetDefault("LayoutText.width", 60);
    painter.SetDefault("LayoutText.height", 30);
    painter.SetDefault("LayoutText.offset", 3);
    auto mark = c.make();
    mark->Measure(&painter, style, 0);
    EXPECT_EQ(AnchorOf(*mark), c.anchor) << c.name;
    mark->Draw(&painter, 0, 100, 50, {0, 0, 800, 480});
    EXPECT_EQ(painter.Log(), c.log) << c.name;
    // Not every class carries a bitmap, hence the cast. The icon is detached here because the mark
    // is destroyed at the end of this pass while the image stays with the test.
    if (auto* bitmapMark = dynamic_cast<AmsBitmapBlok*>(mark.get())) bitmapMark->SetBitmap(nullptr);
  }
}

TEST(MapMark, FailedOrMissingMeasurementsLeaveTheBoxEmpty) {
  auto town = MakeEntry(11, 2);
  MapStyle style;  // no fonts
  RecordingPainter painter;
  painter.SetDefault("MeasureText", 0);
  // A width that must not be taken over, because the call itself reports failure.
  painter.SetDefault("MeasureText.width", 40);
  AaddrBlok number(50, u"12", 2, town.get());
  number.Measure(&painter, style, 0);
  AtmcBlok event(u"Jam", 3, nullptr, 101);
  event.Measure(&painter, style, 0);
  // A font of 0 means there is nothing to measure with, so the painter is not called at all.
  EXPECT_TRUE(painter.Log().empty());
  style.houseNumberFont = 0x13;
  number.Measure(&painter, style, 0);
  EXPECT_EQ(painter.Log().size(), 1u);
  EXPECT_EQ(number.textWidth, 0);
  // The font is stored before the outcome is known, so a failed measurement leaves a mark with a
  // font but no width.
  EXPECT_EQ(number.font, 0x13u);
  AaddrBlok empty(50, u"", 0, town.get());
  empty.Measure(&painter, style, 0);
  // The font is set by now; the empty text is what stops the call, and the log stays at one line.
  EXPECT_EQ(painter.Log().size(), 1u);
}

// The name's class comes from map data: one beyond the style's tables must
// not index past them.
TEST(MapMark, CityAndRegionClassesOutsideTheStyleMeasureNothing) {
  MapStyle style;
  // All fonts are filled in, so a class that measures nothing does so because of its range and not
  // for want of a font. City classes end at 4 and region classes at 5.
  style.cityFonts.fill(0x30);
  style.regionFonts.fill(0x40);
  struct Case {
    bool region;
    uint32_t subClass;
    bool measured;
  };
  const Case cases[] = {{false, 4, true}, {false, 5, false}, {false, 15, false},
                        {true, 5, true},  {true, 6, false},  {true, 15, false}};
  for (const Case& c : cases) {
    auto source = MakeEntry(11, c.subClass);
    RecordingPainter painter;
    painter.SetDefault("LayoutText", 1);
    std::unique_ptr<AmsBlok> mark;
    if (c.region) {
      mark = std::make_unique<AlandBlok>(30, u"Name", 4, source.get());
    } else {
      mark = std::make_unique<AcityBlok>(30, u"Name", 4, source.get());
    }
    mark->Measure(&painter, style, 0);
    EXPECT_EQ(painter.Log().size(), c.measured ? 1u : 0u) << c.region << "/" << c.subClass;
  }
}

TEST(MapMark, TrafficEventDescriptions) {
  struct Case {
    int32_t code;
    const char* text;
  };
  // The description comes from the code, not from the mark's text. A code without an entry gives
  // an empty string, never null, both inside the range (2) and outside it (-1, 2048).
  const Case cases[] = {{1, "traffic problem"}, {101, "stationary traffic"}, {201, "accident"}, {401, "closed"},
                        {2047, "null message"},  {2, ""},  {0, ""},  {-1, ""},  {2048, ""}};
  for (const Case& c : cases) {
    AtmcBlok event(u"", 0, nullptr, c.code);
    EXPECT_STREQ(event.GetDescription(), c.text) << c.code;
  }
}

TEST(MapMark, TrafficIconKeysByUpdateClass) {
  struct Case {
    uint32_t updateClass;
    uint32_t key;
  };
  // The upper half of a key is the icon group and the lower half the index in it: class 41 gives
  // group 2, index 0. Classes without an icon of their own fall back to 0x80002.
  const Case cases[] = {{1, 0x80000},  {20, 0x80000}, {43, 0x80000}, {3, 0x80001},  {5, 0x80003},
                        {9, 0x80003},  {11, 0x80003}, {44, 0x80004}, {40, 0x10000}, {41, 0x20000},
                        {42, 0x40000}, {0, 0x80002},  {2, 0x80002},  {10, 0x80002}, {2047, 0x80002}};
  for (const Case& c : cases) EXPECT_EQ(TmcIconKey(c.updateClass), c.key) << c.updateClass;
}

TEST(MapMark, ActivationOpensTheMarksScreen) {
  RecordingSwitcher screens;
  ostrellib::favorites::FavCat category;
  AfavBlock(1, &category).Activate();
  ApoiBlok(40, nullptr).Activate();
  AtmcBlok(u"", 0, nullptr, 1).Activate();
  TrafficSign(u"", 0, 1, 1, nullptr).Activate();
  AstreetBlok(95, u"", 0, 1).Activate();
  // Five marks are activated but four screens recorded: events and signs share the traffic screen,
  // and a street label opens none.
  EXPECT_EQ(screens.idents, (std::vector<uint32_t>{kFavouriteScreen, kPoiScreen, kTrafficScreen, kTrafficScreen}));
}

TEST(MapMark, DisplayNames) {
  ApoiBlok poi(40, nullptr);
  EXPECT_STREQ(poi.GetDisplayName(), "");
  poi.flags |= kMarkNickname;
  EXPECT_STREQ(poi.GetDisplayName(), "nickname");
  auto source = MakeEntry(11, 0);
  source->element.kind |= 200u << 16;  // a map tag beyond the map set
  // The tag is used to look up the map for the name, so one past the set has to end in an empty
  // name rather than a read beyond it.
  ApoiBlok placed(40, source.get());
  EXPECT_STREQ(placed.GetDisplayName(), "");
}

TEST(MapMark, LineLabelEntriesGrowAndShrinkBy16) {
  AstreetBlok street(95, u"Road", 4, 1);
  std::vector<std::unique_ptr<AesBlok>> entries;
  for (int i = 0; i < 17; ++i) {
    entries.push_back(MakeEntry(10, 1));
    street.AddEntry(entries.back().get());
  }
  // Set behind the list's back: the shown count is a stored number, so it still reads 17
  // afterwards.
  entries[3]->marksHidden = 1;
  EXPECT_EQ(street.Entries().Capacity(), 32u);
  EXPECT_EQ(street.Entries().Shown(), 17u);
  street.RemoveEntry(entries[0].get());
  // 16 entries fit one block of 16 again, so the removal gives the second block back.
  EXPECT_EQ(street.Entries().Capacity(), 16u);
  EXPECT_EQ(street.Entries().Shown(), 16u);
  // Removal lowers the shown count only for an entry that is not hidden, so here the total drops
  // to 15 while the shown count remains 16.
  street.RemoveEntry(entries[3].get());  // hidden: the shown count stays
  EXPECT_EQ(street.Entries().Shown(), 16u);
  EXPECT_EQ(street.GetEntryCount(), 15u);
  street.RemoveEntry(entries[3].get());  // absent: nothing
  EXPECT_EQ(street.GetEntryCount(), 15u);
}

}  // namespace
}  // namespace ostrellib::ui

namespace ostrellib::ui {
namespace {

TEST(MapMark, TrafficSignDescriptions) {
  struct Case {
    int32_t kind;
    int32_t value;
    bool imperial;
    const char* text;
  };
  // Values are millimetres for kinds 1 to 3 and kilograms for kind 4. Inches are cut: 1803 / 25.4
  // = 70.98 gives 5 feet 10. Pounds are rounded: 1000 kg is 2204.6, shown as 2205. Kinds 0 and 5
  // have no description and return null, not an empty string.
  const Case cases[] = {
      {1, 4250, false, "4.25m"}, {2, 1803, true, "5'10\""}, {3, 12000, false, "12.00m"},
      {4, 3250, false, "3.25t"}, {4, 1000, true, "2205lb"}, {0, 100, false, nullptr}, {5, 100, false, nullptr},
  };
  for (const Case& c : cases) {
    SetImperialUnits(c.imperial);
    TrafficSign sign(u"", 0, c.kind, c.value, nullptr);
    const char* text = sign.GetDescription();
    if (c.text == nullptr) {
      EXPECT_EQ(text, nullptr) << c.kind;
    } else {
      EXPECT_STREQ(text, c.text) << c.kind << " " << c.value;
    }
  }
  // The unit setting is shared by the whole process, so it is put back for tests that run later.
  SetImperialUnits(false);
}

}  // namespace
}  // namespace ostrellib::ui

namespace ostrellib::ui {
namespace {

TEST(MapMark, AFavouriteReadFromItsCategoryGivesItsMarkIdAndName) {
  const std::string path = archive_fixtures::TempPath("marks_favourites.db");
  ostrellib::favorites::testing::FixtureCategory fixture;
  // The favourites are read back under ids 1 and 2, in this order; 9 below is an id the file does
  // not have.
  fixture.favorites = {{"Bakery", 4500000, 2250000, std::nullopt}, {"", 4500100, 2250100, std::nullopt}};
  ostrellib::favorites::testing::WriteCategory(path, fixture);
  ostrellib::favorites::FavCat category;
  ASSERT_TRUE(category.Open(Astring(path.c_str())));
  category.SetCategoryId(3);

  AfavBlock bakery(1, &category);
  EXPECT_EQ(bakery.GetMarkId(), 0x03000001u);
  EXPECT_STREQ(bakery.GetDescription(), "Bakery");
  AfavBlock unnamed(2, &category);
  // A favourite that was read but has no name gives an empty string, which keeps it apart from the
  // null of one that cannot be read.
  EXPECT_STREQ(unnamed.GetDescription(), "");
  AfavBlock missing(9, &category);
  EXPECT_EQ(missing.GetMarkId(), AfavBlock::kNoMarkId);
  category.CloseStatements();
}

}  // namespace
}  // namespace ostrellib::ui
