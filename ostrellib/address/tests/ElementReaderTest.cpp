// Element records written by the tests' map writer and read back field for
// field: six roads and a record of every other class, over three format
// versions (the three value codings), stored and compressed in chunks whose
// ends fall inside records, mapped and through the archive's memory copy.
#include <gtest/gtest.h>

#include <cstring>

#include "ostrellib/address/ARelement.h"
#include "ostrellib/address/ElementReader.h"
#include "ostrellib/address/MapSet.h"
#include "ostrellib/address/tests/MapFixtures.h"
#include "tests/maps/MapWriter.h"

using namespace map_writer;
using map_fixtures::OpenWrittenMap;

namespace {

constexpr int32_t kOriginLon = 10000000;
constexpr uint32_t kOriginLat = 20000000;

MapPoint P(int32_t dx, int32_t dy, uint32_t flags = 0) {
  return MapPoint{kOriginLon + 4 * dx, static_cast<uint32_t>(static_cast<int32_t>(kOriginLat) + 4 * dy) | flags};
}

Bytes Numbered(size_t size, uint8_t seed) {
  Bytes out(size);
  for (size_t i = 0; i < size; ++i) {
    out[i] = static_cast<uint8_t>(seed + i * 7);
  }
  return out;
}

MapParams BaseParams(uint32_t formatVersion) {
  MapParams params;
  params.formatVersion = formatVersion;
  params.idWidth = 20;
  params.valueWidth = 16;
  params.singleValueWidth = 12;
  params.valueCountWidth = 6;
  params.roadFlag = formatVersion != 6 ? 1 : 0;  // off: bit 19 of the roads' second word cleared
  params.class7SubKind = 0x0305;
  params.class13SubKind = 0x0A0C;
  params.mapTag = 3;
  params.bounds = MapBounds{kOriginLon, kOriginLat, kOriginLon + 400000, kOriginLat + 400000};
  return params;
}

// Six roads and one record of every other kind the format distinguishes.
std::vector<ElementSpec> FixtureElements() {
  std::vector<ElementSpec> elements;
  ElementSpec road;
  road.kind = 0xA0;
  road.kind2 = 0x10;
  road.flags = 0x04 | 0x02 | 0x40;
  road.roadAttributes = Numbered(8, 1);
  road.id = 1;
  road.values = {7, 0xDEADBEEF};
  road.references = {1, 0xFFFFFF, 0x123456};
  road.shape = Shape::Line({P(0, 0), P(10, -3), P(-5, 40)});
  elements.push_back(road);

  // No attribute bytes; two parts; code 100 after 001 keeps both flag bits.
  road = ElementSpec{};
  road.kind = 0xA1;
  road.flags = 0x04;
  road.id = 2;
  road.shape.Point(P(1, 1, 0xC0000000u)).Point(P(2, 2), PointCode::kRepeat100).NewPart()
      .Point(P(3, 3, 0x80000000u)).Point(P(4, 9), PointCode::kRepeat101).Point(P(5, 5)).End();
  elements.push_back(road);

  // 254 attribute bytes (no escape); the widest id; deltas of every width.
  road = ElementSpec{};
  road.kind = 0xA2;
  road.flags = 0x04 | 0x02;
  road.roadAttributes = Numbered(254, 3);
  road.id = 0xFFFFF;
  road.values = {};
  road.shape.Point(P(31, -32)).Point(P(31 + 127, -32 - 128)).Point(P(100000, 2000))
      .Point(P(-(1 << 20), (1 << 20))).Point(P((1 << 26), -(1 << 22))).Point(P(0, 0)).End();
  elements.push_back(road);

  // 255 attribute bytes (escape, then 0); extra bytes, a skipped byte, a size; a rectangle part.
  road = ElementSpec{};
  road.kind = 0xA3;
  road.flags = 0x04 | 0x20 | 0x10 | 0x08;
  road.extra = {1, 2, 3, 4, 5, 6, 7, 8};
  road.skipByte = 0x99;
  road.sizeByte = 17;
  road.roadAttributes = Numbered(255, 5);
  road.id = 3;
  road.shape.Point(P(7, 7)).Rect(P(-10, -20, 0xC0000000u), P(30, 40)).NewPart().Point(P(8, 8)).End();
  elements.push_back(road);

  // 300 bytes: the attribute field's 10, then an escape and 35 more.
  road = ElementSpec{};
  road.kind = 0xA4;
  road.flags = 0x04 | 0x01 | 0x80;
  road.sizeByTimes4 = 9;
  road.attributes = Numbered(10, 200);
  road.roadAttributes = Numbered(300, 9);
  road.id = 4;
  road.shape = Shape::Line({P(50, 50), P(51, 52)});
  elements.push_back(road);

  // 510 attribute bytes, the most references, a shape whose first code is the end.
  road = ElementSpec{};
  road.kind = 0xA5;
  road.flags = 0x04 | 0x40;
  road.roadAttributes = Numbered(510, 11);
  for (uint32_t i = 0; i < RawElement::kMaxReferences; ++i) {
    road.references.push_back(i * 4099 % 0x1000000);
  }
  road.id = 5;
  road.shape.End();
  elements.push_back(road);

  ElementSpec other;
  other.kind = 0x70;  // class 7 without flag 0x80: size 40, flag 0x80
  other.flags = 0x02;
  other.values = {5, 6};
  other.shape = Shape::Line({P(1, 2)});
  elements.push_back(other);

  other = ElementSpec{};
  other.kind = 0x71;  // class 7, kind bit 0: one flagged value
  other.flags = 0x02 | 0x80;
  other.sizeByTimes4 = 5;
  other.values = {0xABC};
  other.shape = Shape::Line({P(3, 4)});
  elements.push_back(other);

  other = ElementSpec{};
  other.kind = 0xD1;  // class 13: no flags byte, one flagged value
  other.values = {0x123};
  other.shape = Shape::Line({P(-3, -4), P(-3, -4)});
  elements.push_back(other);

  other = ElementSpec{};
  other.kind = 0xD0;  // class 13 with a value list
  other.values = {1, 2, 3};
  other.shape = Shape::Line({P(9, 9)});
  elements.push_back(other);

  other = ElementSpec{};
  other.kind = 0xC0;  // class 12: a name; an id below format version 8
  other.flags = 0x04 | 0x02;
  other.id = 0x5432;
  other.name = "Main Street";
  other.values = {0x8000};
  other.shape = Shape::Line({P(20, 20), P(24, 20)});
  elements.push_back(other);

  other = ElementSpec{};
  other.kind = 0xE0;  // class 14: four bytes replace the size value
  other.flags = 0x04 | 0x08;
  other.sizeByte = 3;
  other.class14Size = 0x12345678;
  other.shape = Shape::Line({P(6, 6)});
  elements.push_back(other);

  other = ElementSpec{};
  other.kind = 0x31;  // class 3 with its label point
  other.kind2 = 0x44;
  other.flags = 0x20 | 0x01;
  other.extra = {9, 8, 7, 6, 5, 4, 3, 2};
  other.attributes = Numbered(3, 77);
  other.shape.Rect(P(0, 0), P(100, 100)).End();
  elements.push_back(other);

  // The classes without fields of their own.
  for (uint8_t cls : {0, 1, 2, 4, 5, 6, 8, 9, 11, 15}) {
    other = ElementSpec{};
    other.kind = static_cast<uint8_t>(cls << 4 | (cls % 3));
    other.kind2 = cls;
    other.flags = 0x02 | 0x08;
    other.sizeByte = cls;
    other.values = {cls};
    other.shape = Shape::Line({P(cls, -cls)});
    elements.push_back(other);
  }
  return elements;
}

struct Layout {
  const char* name;
  size_t chunkSize;  // 0: stored
  bool mapped;
};

const Layout kLayouts[] = {
    {"stored, mapped", 0, true},
    {"stored, copied", 0, false},
    {"97-byte chunks, mapped", 97, true},
    {"1000-byte chunks, copied", 1000, false},
};

TEST(ElementReader, ReadsEveryFieldOfEveryRecordBack) {
  const std::vector<ElementSpec> elements = FixtureElements();
  for (uint32_t formatVersion : {8u, 7u, 6u}) {
    const MapParams params = BaseParams(formatVersion);
    GrafWriter graf(params);
    for (const ElementSpec& element : elements) {
      graf.Add(element);
    }
    for (const Layout& layout : kLayouts) {
      const std::string context = "format " + std::to_string(formatVersion) + ", " + layout.name;
      SCOPED_TRACE(context);
      MapArchiveWriter writer(params);
      writer.SetSection(Tag("GRAF"), graf.Data());
      writer.CompressAll(layout.chunkSize);
      auto map = OpenWrittenMap(writer, layout.mapped);
      ASSERT_NE(map, nullptr);
      ElementReader reader;
      ostrellib::address::Node node;
      node.first = 0;
      node.end = static_cast<uint32_t>(graf.Data().size());
      node.map = map.get();
      reader.SelectMap(node);
      size_t index = 0;
      while (reader.HasMore()) {
        ASSERT_LT(index, elements.size());
        EXPECT_EQ(reader.CurrentOffset(), graf.Offsets()[index]);
        const RawElement& raw = reader.GetElement();
        map_fixtures::ExpectDecoded(raw, elements[index], params, graf.Offsets()[index],
                                    "element " + std::to_string(index));
        EXPECT_EQ(&reader.GetElement(), &raw);  // decoded once, the same record
        reader.Advance();
        ++index;
      }
      EXPECT_EQ(index, elements.size());
      // Advancing at the end of the range changes nothing.
      reader.Advance();
      EXPECT_EQ(reader.CurrentOffset(), node.end);
      EXPECT_FALSE(reader.HasMore());
    }
  }
}

TEST(ElementReader, RecordsCrossChunkEndsInTheCompressedFixture) {
  // The chunk ends of the 97-byte layout fall inside records (so the
  // reader's copy of a crossing record is what the test above checks).
  const MapParams params = BaseParams(8);
  GrafWriter graf(params);
  for (const ElementSpec& element : FixtureElements()) {
    graf.Add(element);
  }
  size_t crossing = 0;
  const std::vector<uint32_t>& offsets = graf.Offsets();
  for (size_t i = 0; i < offsets.size(); ++i) {
    const uint32_t end = i + 1 < offsets.size() ? offsets[i + 1] : static_cast<uint32_t>(graf.Data().size());
    crossing += (offsets[i] / 97) != ((end - 1) / 97) ? 1 : 0;
  }
  EXPECT_GE(crossing, 6u);
}

TEST(ElementReader, OptionsOffSkipShapeAndReferences) {
  const MapParams params = BaseParams(8);
  GrafWriter graf(params);
  const ElementSpec road = FixtureElements()[0];
  graf.Add(road);
  MapArchiveWriter writer(params);
  writer.SetSection(Tag("GRAF"), graf.Data());
  auto map = OpenWrittenMap(writer);
  ASSERT_NE(map, nullptr);
  ElementReader reader;
  reader.shapeOption = 0;
  reader.referenceOption = 0;
  ostrellib::address::Node node;
  node.end = static_cast<uint32_t>(graf.Data().size());
  node.map = map.get();
  reader.SelectMap(node);
  const RawElement& raw = reader.GetElement();
  EXPECT_FALSE(raw.malformed);
  EXPECT_EQ(raw.id, 1u);
  EXPECT_EQ(raw.values, road.values);
  EXPECT_EQ(raw.referenceCount, 0u);
  EXPECT_EQ(raw.Shape(), nullptr);
  EXPECT_EQ(raw.shape.PointCount(), 0u);
  EXPECT_EQ(raw.bounds, GeoRect{});
}

TEST(ARelement, CopiesTheDecodedElementWithItsExtras) {
  const MapParams params = BaseParams(8);
  const std::vector<ElementSpec> elements = FixtureElements();
  GrafWriter graf(params);
  for (const ElementSpec& element : elements) {
    graf.Add(element);
  }
  MapArchiveWriter writer(params);
  writer.SetSection(Tag("GRAF"), graf.Data());
  auto map = OpenWrittenMap(writer);
  ASSERT_NE(map, nullptr);
  ElementReader reader;
  ostrellib::address::Node node;
  node.end = static_cast<uint32_t>(graf.Data().size());
  node.map = map.get();
  reader.SelectMap(node);
  for (size_t index = 0; reader.HasMore(); reader.Advance(), ++index) {
    SCOPED_TRACE("element " + std::to_string(index));
    const RawElement& raw = reader.GetElement();
    const ARelement element(reader);
    EXPECT_EQ(element.kind, raw.kind);
    EXPECT_EQ(element.id, raw.id);
    EXPECT_EQ(element.flags, raw.flags);
    EXPECT_EQ(element.values, raw.values);
    EXPECT_EQ(element.name, raw.name);
    EXPECT_EQ(element.bounds, raw.bounds);
    EXPECT_EQ(element.references, std::vector<uint32_t>(raw.references, raw.references + raw.referenceCount));
    ASSERT_EQ(element.shape.size() * 4, raw.ShapeBytes());
    EXPECT_EQ(0, std::memcmp(element.shape.data(), raw.shapeArea, raw.ShapeBytes()));
    EXPECT_EQ(element.signKind, ARelement::kNoSign);
    if ((raw.flags & ~0x02u) != 0) {
      // The 8 extra bytes, the size value, the attribute bytes, two spare bytes.
      ASSERT_EQ(element.extra.size(), raw.attributeLength + 14u);
      EXPECT_EQ(element.attributeLength, raw.attributeLength);  // 510 for the sixth road
      EXPECT_EQ(0, std::memcmp(element.extra.data(), raw.extra, 8));
      EXPECT_EQ(0, std::memcmp(element.extra.data() + 12, raw.attributes, raw.attributeLength));
    } else {
      EXPECT_TRUE(element.extra.empty());
    }
    const bool road = (raw.flags & 0x04) && raw.Class() == 10;
    EXPECT_EQ(element.GetRoadAttributes() != nullptr, road);
    if (road) {
      EXPECT_EQ(0, std::memcmp(element.GetRoadAttributes(), raw.attributes, raw.attributeLength));
      // Bit 19 of the second attribute word follows the map's road flag.
      if (raw.attributeLength >= 8) {
        EXPECT_NE(element.GetRoadAttributes()[6] & 0x08, 0);
      }
    }
    const ARelement copy = element;
    EXPECT_EQ(copy.shape, element.shape);
    EXPECT_EQ(copy.extra, element.extra);
    EXPECT_EQ(copy.references, element.references);
  }
}

TEST(ARelement, DerivesRoadBitsFromTheFirstAttributeWord) {
  const struct {
    uint32_t word;
    uint8_t bits;
  } cases[] = {
      {0, 0},
      {1u << 13, 0x01},
      {3u << 13, 0x03},
      {1u << 24, 0x04},
      {1u << 27, 0x08},
      {1u << 23, 0x10},
      {0x1C, 0x20},
      {0x0C, 0x00},
      {0xFFFFFFFFu, 0x3F},
  };
  for (const auto& c : cases) {
    RawElement raw;
    raw.kind = 0xA0;
    raw.flags = 0x04;
    raw.attributeLength = 4;
    for (int i = 0; i < 4; ++i) {
      raw.attributes[i] = static_cast<uint8_t>(c.word >> (8 * i));
    }
    ARelement element;
    element.AssignFromRaw(raw, true);
    EXPECT_EQ(element.roadBits, c.bits) << std::hex << c.word;
    EXPECT_EQ(element.attributeLength, 4u);
  }
}

TEST(ARelement, DisplayClassByClassAndSubClass) {
  const struct {
    uint32_t kind;
    uint32_t displayClass;
  } cases[] = {{0x00, 0xA0}, {0x10, 0x00}, {0x20, 0x20}, {0x31, 0x10}, {0x32, 0x11}, {0x30, 0x11},
               {0x40, 0x30}, {0x50, 0x40}, {0x60, 0x40}, {0x70, 0x50}, {0x80, 0x60}, {0x90, 0x70},
               {0xA0, 0x80}, {0xA7, 0x87}, {0xB0, 0x90}, {0xC0, 0x90}, {0xD0, 0x90}, {0xE0, 0xA0},
               {0xF3, 0xA0}};
  for (const auto& c : cases) {
    ARelement element;
    element.kind = c.kind;
    EXPECT_EQ(element.DisplayClass(), c.displayClass) << std::hex << c.kind;
  }
}

TEST(ARelement, AttributeLengthKeepsAllRoadBytes) {
  // 510 road attribute bytes: a one-byte length would keep 254 of them.
  RawElement raw;
  raw.kind = 0xA0;
  raw.flags = 0x04;
  raw.attributeLength = 510;
  for (uint32_t i = 0; i < 510; ++i) {
    raw.attributes[i] = static_cast<uint8_t>(i);
  }
  ARelement element;
  element.AssignFromRaw(raw, true);
  EXPECT_EQ(element.attributeLength, 510u);
  ASSERT_EQ(element.extra.size(), 524u);
  EXPECT_EQ(element.GetRoadAttributes()[509], static_cast<uint8_t>(509));
  ARelement copy;
  copy = element;
  EXPECT_EQ(copy.attributeLength, 510u);
}

} // namespace
