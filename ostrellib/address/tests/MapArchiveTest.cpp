// Opening maps with their parameters, the map set, and the lookup of
// elements by segment id through "GIDX".
#include <gtest/gtest.h>

#include "ostrellib/address/ElementReader.h"
#include "ostrellib/address/MapArchive.h"
#include "ostrellib/address/MapSet.h"
#include "ostrellib/address/tests/MapFixtures.h"
#include "tests/maps/MapWriter.h"
#include "tests/support/CaptureSink.h"

using namespace map_writer;
using map_fixtures::OpenWrittenMap;

namespace {

// Writes the low width bytes of value, lowest byte first, so Le(33, 2) gives 21 00 in hex. The
// width must not exceed 4, because shifting a 32-bit value by 32 or more bits is undefined.
Bytes Le(uint32_t value, size_t width) {
  Bytes out;
  for (size_t i = 0; i < width; ++i) {
    out.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
  return out;
}

// Packs four letters into the number used as a record key, with the first letter in the lowest
// byte: "IDBW" gives 0x57424449. Each letter passes through uint8_t first, so a negative char
// cannot spread its sign into the higher bytes.
uint32_t Le32Of(const char* letters) {
  return uint32_t(uint8_t(letters[0])) | (uint32_t(uint8_t(letters[1])) << 8) |
         (uint32_t(uint8_t(letters[2])) << 16) | (uint32_t(uint8_t(letters[3])) << 24);
}

// The numeric values all differ from each other, so a parameter read from another one's record
// shows up as a mismatch.
TEST(MapArchive, OpenReadsEveryParameter) {
  MapParams params;
  params.formatVersion = 9;
  params.idWidth = 21;
  params.valueWidth = 17;
  params.singleValueWidth = 13;
  params.valueCountWidth = 7;
  params.roadFlag = 5;
  params.class7SubKind = 0x0102;
  params.class13SubKind = 0x0304;
  params.mapTag = 200;
  // The explicit length keeps the closing zero as part of the code. Built from the literal alone,
  // the string would hold three characters and not the four compared below.
  params.code = std::string("CZE\0", 4);
  params.bounds = MapBounds{1000, 2000, 3000, 4000};
  params.treeFlag = 1;
  params.categoryCount = 32;
  params.side = std::string("\x01", 1);
  params.name = "Czechia";
  MapArchiveWriter writer(params);
  writer.SetSection(Tag("ROUT"), Bytes{1, 2, 3, 4});
  auto map = OpenWrittenMap(writer);
  ASSERT_NE(map, nullptr);
  const MapParameters& read = map->Parameters();
  EXPECT_EQ(read.formatVersion, 9u);
  EXPECT_EQ(read.idWidth, 21u);
  EXPECT_EQ(read.valueWidth, 17u);
  EXPECT_EQ(read.singleValueWidth, 13u);
  EXPECT_EQ(read.valueCountWidth, 7u);
  EXPECT_EQ(read.roadFlag, 5u);
  EXPECT_EQ(read.class7SubKind, 0x0102u);
  EXPECT_EQ(read.class13SubKind, 0x0304u);
  EXPECT_EQ(read.mapTag, 200u);
  EXPECT_EQ(read.bounds, (GeoRect{1000, 2000, 3000, 4000}));
  EXPECT_EQ(read.treeFlag, 1u);
  EXPECT_EQ(read.categoryCount, 32u);
  EXPECT_EQ(map->GetCode(), (std::array<char, 4>{'C', 'Z', 'E', 0}));
  EXPECT_TRUE(map->Properties().IsSideFlagSet());
  EXPECT_EQ(map->Name(), "Czechia");
  ASSERT_NE(map->RoutingData(), nullptr);
  // sgetc peeks at the current byte without consuming it, so this checks that the routing data
  // starts at the first byte of "ROUT".
  EXPECT_EQ(map->RoutingData()->sgetc(), 1);
}

// A short value is no reason to refuse the map: it still opens, and the parameter reads as zero.
// Values that are complete but too large are refused, which the next test covers.
TEST(MapArchive, ShortAndMissingValuesReadAsNothing) {
  MapParams params;
  params.code.reset();
  params.side.reset();
  // Every value one byte shorter than its width.
  std::vector<PropRecord> records = PropRecords(params);
  for (PropRecord& record : records) {
    // pop_back on an empty value is undefined, and the code and side flag reset above have nothing
    // to remove.
    if (!record.value.empty()) {
      record.value.pop_back();
    }
  }
  MapArchiveWriter writer(params);
  // Replaces the parameters the writer makes from params by itself; without this the map would
  // open with the full values.
  writer.SetSection(Tag("PROP"), EncodeProps(records));
  auto map = OpenWrittenMap(writer);
  ASSERT_NE(map, nullptr);
  const MapParameters& read = map->Parameters();
  EXPECT_EQ(read.formatVersion, 0u);
  EXPECT_EQ(read.idWidth, 0u);
  EXPECT_EQ(read.valueCountWidth, 0u);
  EXPECT_EQ(read.mapTag, 0u);
  EXPECT_EQ(read.bounds, GeoRect{});
  EXPECT_EQ(read.categoryCount, 0u);
  // A missing code and side flag are empty entries: no code, flag clear.
  EXPECT_EQ(map->GetCode(), (std::array<char, 4>{0, 0, 0, 0}));
  EXPECT_FALSE(map->Properties().IsSideFlagSet());
  EXPECT_EQ(map->RoutingData(), nullptr);
}

// Each case changes one record and leaves the others at their defaults, so a refusal can only come
// from that key. The pairs sit on both sides of a limit: 32 opens and 33 does not, and for "VCNW"
// 16 opens and 17 does not. The last case would be -1 as a signed number and slip under an upper
// limit compared that way.
TEST(MapArchive, RefusesParametersItCannotRead) {
  const struct {
    const char* key;
    uint32_t value;
    size_t width;
    bool opens;
  } cases[] = {
      {"IDBW", 32, 4, true},  {"IDBW", 33, 4, false}, {"VALW", 32, 4, true}, {"VALW", 33, 4, false},
      {"SVLW", 32, 4, true},  {"SVLW", 33, 4, false}, {"VCNW", 16, 2, true}, {"VCNW", 17, 2, false},
      {"CATN", 32, 4, true},  {"CATN", 33, 4, false}, {"SVLW", 0xFFFFFFFFu, 4, false},
  };
  lmv::testing::CaptureSink sink("MapArchive");
  for (const auto& c : cases) {
    MapParams params;
    std::vector<PropRecord> records = PropRecords(params);
    const uint32_t key = Le32Of(c.key);
    for (PropRecord& record : records) {
      if (record.key == key) {
        // The width has to be the full one of the parameter, since a value that is too short reads
        // as 0 and would hide the limit being tested.
        record.value = Le(c.value, c.width);
      }
    }
    MapArchiveWriter writer(params);
    writer.SetSection(Tag("PROP"), EncodeProps(records));
    EXPECT_EQ(OpenWrittenMap(writer) != nullptr, c.opens) << c.key << " " << c.value;
  }
  // Checked once after the loop: at least one line was captured over all cases, not one for each
  // refusal.
  EXPECT_FALSE(sink.lines.empty());
}

TEST(MapArchive, WithoutUsableParametersTheMapDoesNotOpen) {
  // The first check calls Open directly and not through OpenWrittenMap, so the map memory is
  // installed here.
  map_fixtures::InstallMapMemory();
  MapArchive map;
  EXPECT_FALSE(map.Open(map_fixtures::FreshMapPath().c_str()));  // no file
  EXPECT_FALSE(map.IsOpen());

  MapArchiveWriter noParameters(MapParams{});
  noParameters.SetSection(Tag("PROP"), Bytes{});  // an empty entry cannot be opened
  EXPECT_EQ(OpenWrittenMap(noParameters), nullptr);

  Bytes truncated = EncodeProps(PropRecords(MapParams{}));
  truncated.resize(truncated.size() - 1);  // the last value runs past the entry
  MapArchiveWriter damaged(MapParams{});
  damaged.SetSection(Tag("PROP"), truncated);
  EXPECT_EQ(OpenWrittenMap(damaged), nullptr);
}

// The set is given plain pointers and the unique_ptrs stay the owners. They are declared before
// the set, so the maps outlive it.
TEST(MapSet, PutsMapsAtTheirTagsAndCountsChanges) {
  MapParams params;
  params.mapTag = 3;
  auto three = OpenWrittenMap(MapArchiveWriter(params));
  params.mapTag = 0;
  auto zero = OpenWrittenMap(MapArchiveWriter(params));
  auto otherZero = OpenWrittenMap(MapArchiveWriter(params));
  ASSERT_TRUE(three && zero && otherZero);

  // Holds only while no earlier test leaves a map set installed, which is why the tests that
  // install one clear it again.
  EXPECT_EQ(GetMapSet(), nullptr);
  EXPECT_EQ(MapFromMapSet(0), nullptr);
  MapSet maps;
  EXPECT_EQ(maps.ChangeCount(), 0u);
  EXPECT_FALSE(maps.Add(nullptr));
  EXPECT_TRUE(maps.Add(three.get()));
  EXPECT_EQ(maps.ChangeCount(), 1u);
  // The size is the highest tag plus one: tag 3 gives four places, of which 0 to 2 are still
  // empty.
  EXPECT_EQ(maps.Size(), 4u);
  EXPECT_EQ(maps.Get(3), three.get());
  EXPECT_EQ(maps.Get(0), nullptr);
  EXPECT_EQ(maps.Get(4), nullptr);
  EXPECT_EQ(maps.Get(0xFFFFFFFFu), nullptr);
  EXPECT_TRUE(maps.Add(zero.get()));
  EXPECT_FALSE(maps.Add(otherZero.get()));  // the tag is in use
  EXPECT_EQ(maps.Get(0), zero.get());
  // Only successful changes count. The null map and the second map with tag 0 were refused, so two
  // additions give 2; the failed second removal below likewise adds nothing.
  EXPECT_EQ(maps.ChangeCount(), 2u);
  EXPECT_TRUE(maps.Remove(0));
  EXPECT_FALSE(maps.Remove(0));
  EXPECT_EQ(maps.ChangeCount(), 3u);
  // Removing a map frees its tag, so the map refused above now fits.
  EXPECT_TRUE(maps.Add(otherZero.get()));
  EXPECT_EQ(maps.ChangeCount(), 4u);

  SetMapSet(&maps);
  EXPECT_EQ(MapFromMapSet(3), three.get());
  EXPECT_EQ(MapFromMapSet(9), nullptr);
  // The installed pointer must be cleared before maps goes out of scope, or it would dangle for
  // later tests.
  SetMapSet(nullptr);
}

// Records for the lookup: the index names them out of order, and one is malformed.
class FindElementTest : public ::testing::Test {
protected:
  void SetUp() override {
    params_.mapTag = 1;
    params_.bounds = MapBounds{400, 400, 800, 800};
    GrafWriter graf(params_);
    for (uint32_t id = 1; id <= 3; ++id) {
      ElementSpec road;
      road.kind = 0xA0;
      road.flags = 0x04;
      road.id = id;
      road.shape = Shape::Line({MapPoint{400, 400}});
      // Add returns where the record starts in "GRAF", and these offsets are what the index
      // stores.
      offsets_.push_back(graf.Add(road));
    }
    ElementSpec broken;
    broken.kind = 0xA0;
    broken.flags = 0x04;
    broken.id = 4;
    broken.shape.Point(MapPoint{400, 400});  // no end code
    // The broken record has a valid index entry, so a failed lookup of id 4 comes from the record
    // itself and not from the index.
    offsets_.push_back(graf.Add(broken));
    // Id 1 names the third record, id 2 the first, id 3 the second, id 4 the
    // malformed one, id 5 a place past the section.
    const std::vector<uint32_t> index = {offsets_[2], offsets_[0], offsets_[1], offsets_[3], 100000};
    MapArchiveWriter writer(params_);
    writer.SetSection(Tag("GRAF"), graf.Data());
    writer.SetSection(Tag("GIDX"), EncodeGidx(index));
    map_ = OpenWrittenMap(writer);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use map_
    // without checking it.
    ASSERT_NE(map_, nullptr);
  }

  MapParams params_;
  std::vector<uint32_t> offsets_;
  std::unique_ptr<MapArchive> map_;
};

// Entry id - 1 of the index gives the record's offset, whatever id the record carries: id 2 reads
// entry 1, which is offsets_[0], the record with id 1. Because the index is shuffled, a lookup
// that returned the record with the same id would fail.
TEST_F(FindElementTest, LooksUpTheIndexEntryOfTheId) {
  const struct {
    uint32_t id;
    bool found;
    uint32_t elementId;
  } cases[] = {
      {1, true, 3},
      {2, true, 1},
      {3, true, 2},
      {4, false, 0},            // a malformed record is not found
      {5, false, 0},            // the entry points past "GRAF"
      {6, false, 0},            // past the index
      {0, false, 0},
      {0x40000001u, false, 0},  // 4 x (id - 1) is 2^32: no wrap to the first entry
      {0x80000001u, false, 0},  // negative as a signed id
      {0xFFFFFFFFu, false, 0},
  };
  // One reader serves all cases, so the failed lookup of id 4 must also clear the position and map
  // left by the successful lookup of id 3.
  ElementReader reader;
  for (const auto& c : cases) {
    EXPECT_EQ(reader.FindElement(c.id, map_.get()), c.found) << std::hex << c.id;
    if (c.found) {
      EXPECT_TRUE(reader.HasMore());
      EXPECT_EQ(reader.GetElement().id, c.elementId);
      EXPECT_EQ(reader.Map(), map_.get());
    } else {
      // Left on an empty node without map.
      EXPECT_FALSE(reader.HasMore());
      EXPECT_EQ(reader.Map(), nullptr);
      EXPECT_EQ(reader.CurrentOffset(), 0u);
    }
  }
  EXPECT_FALSE(reader.FindElement(1, nullptr));
}

// The first argument is the map's tag, here 1, and the second the segment id. Segment 1 again
// leads to the record with id 3.
TEST_F(FindElementTest, InTheMapSetByMapId) {
  MapSet maps;
  ASSERT_TRUE(maps.Add(map_.get()));
  ElementReader reader;
  EXPECT_FALSE(FindElementInMapSet(1, 1, reader));  // no map set
  SetMapSet(&maps);
  EXPECT_TRUE(FindElementInMapSet(1, 1, reader));
  EXPECT_EQ(reader.GetElement().id, 3u);
  // Place 0 exists but is empty, while 2 lies past the last place; both end as not found.
  EXPECT_FALSE(FindElementInMapSet(0, 1, reader));
  EXPECT_FALSE(FindElementInMapSet(2, 1, reader));
  SetMapSet(nullptr);
}

// The map has the fixture's parameters and opens normally, but neither "GRAF" nor "GIDX" is set,
// so even an id the fixture's map can resolve is not found.
TEST_F(FindElementTest, AMapWithoutIndexFindsNothing) {
  MapArchiveWriter writer(params_);
  auto bare = OpenWrittenMap(writer);
  ASSERT_NE(bare, nullptr);
  ElementReader reader;
  EXPECT_FALSE(reader.FindElement(1, bare.get()));
}

} // namespace
