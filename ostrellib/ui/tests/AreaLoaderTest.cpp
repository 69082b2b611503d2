/*
 * Drives an area loader over small maps that are written in memory, and checks which elements
 * reach the display list. A test writes element records and a tree of nodes that point at byte
 * ranges of them, opens the result as a map and makes it current. It then installs a tick source,
 * sets a query and calls Step, which loads nodes until the budget is spent. The map set, the tick
 * source, the display sources and the POI name service are process-wide, so each must be unhooked
 * before its object goes. Later tests ask marks for names through their source element and load
 * records with flipped bits.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <vector>

#include "ostrellib/address/MapSet.h"
#include "ostrellib/address/tests/MapFixtures.h"
#include "ostrellib/ui/AreaLoader.h"
#include "ostrellib/ui/BitmapMarks.h"
#include "ostrellib/ui/TextMarks.h"
#include "ostrellib/ui/DisplayList.h"
#include "ostrellib/ui/DisplaySource.h"
#include "platform/system/Tick.h"
#include "tests/maps/MapWriter.h"

namespace ostrellib::ui {
namespace {

using namespace map_writer;
using map_fixtures::OpenWrittenMap;

constexpr int32_t kLon = 10000000;
constexpr uint32_t kLat = 20000000;
constexpr int32_t kSize = 400000;  // map units on each side
// Lies between the two visibility limits used here: roads visible up to level 15 load, a road
// visible up to level 3 does not.
constexpr uint32_t kQueryLevel = 5;

// Latitude is unsigned, so the sum is done in int32_t and cast back; a negative dy then moves
// south instead of being added as a huge unsigned number.
MapPoint P(int32_t dx, int32_t dy) { return MapPoint{kLon + dx, uint32_t(int32_t(kLat) + dy)}; }
GeoRect Rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  return GeoRect{kLon + x0, uint32_t(int32_t(kLat) + y0), kLon + x1, uint32_t(int32_t(kLat) + y1)};
}
MapBounds Bounds(const GeoRect& r) { return MapBounds{r.lon0, r.lat0, r.lon1, r.lat1}; }

// Elapsed time stays 0 under this tick, so no budget can run out and one Step must finish the
// whole search. The object installs itself as the tick source, and its destructor leaves none
// installed, so two such objects must not overlap in time.
class FrozenTick : public platform::TickSource {
public:
  explicit FrozenTick(uint32_t now) : now_(now) { platform::SetTickSource(this); }
  ~FrozenTick() override { platform::SetTickSource(nullptr); }
  uint32_t Now() const override { return now_; }

private:
  uint32_t now_;
};

// Moves one millisecond on every reading.
class SteppingTick : public platform::TickSource {
public:
  explicit SteppingTick(uint32_t now) : now_(now) { platform::SetTickSource(this); }
  ~SteppingTick() override { platform::SetTickSource(nullptr); }
  // Hands out the old value and then advances: a start of 100 reads 100, 101, 102. The field is
  // mutable because Now() is const.
  uint32_t Now() const override { return now_++; }

private:
  mutable uint32_t now_;
};

// Stands in for the engine: it supplies the road profile mode and records the key of each entry it
// is asked to make marks for.
class TestEngine : public LoaderEngine {
public:
  int32_t RoadProfileMode() const override { return mode; }
  void CreateElementMarks(AesBlok& entry) override { marked.push_back(entry.Key()); }
  int32_t mode = -1;
  // A vector and not a set, so an entry marked twice shows up as a larger size.
  std::vector<uint64_t> marked;
};

// A road of class 10 from (dx, dy), visible up to level 15.
ElementSpec Road(int32_t dx, int32_t dy, uint32_t id) {
  ElementSpec road;
  road.kind = 0xA2;
  // The high nibble is the last level at which the road is visible: 0xF0 gives 15, while 0x30 in a
  // later test gives 3.
  road.kind2 = 0xF0;
  road.flags = 0x04;
  road.id = id;
  road.shape = Shape::Line({P(dx, dy), P(dx + 400, dy + 400)});
  return road;
}

// A map of four quadrant nodes under a root, each node holding the roads
// of one quadrant (`perNode` each).
struct QuadMap {
  // The archive must stay alive while a map set refers to it, since the set is given only the raw
  // pointer.
  std::unique_ptr<MapArchive> map;
  std::vector<uint32_t> offsets;
};

// The `extra` elements go into the last quadrant, after its own roads. With perNode 0 the extras
// are the only elements of the map.
QuadMap WriteQuadMap(uint8_t tag, uint32_t perNode, uint32_t treeFlag = 1,
                     const std::vector<ElementSpec>& extra = {}) {
  MapParams params;
  params.mapTag = tag;
  params.treeFlag = treeFlag;
  params.bounds = Bounds(Rect(0, 0, kSize, kSize));
  GrafWriter graf(params);
  TreeNodeSpec root;
  root.rect = params.bounds;
  root.fieldA = 15;
  root.fieldB = 15;
  root.fieldC = 15;
  const int32_t half = kSize / 2;
  for (int32_t q = 0; q < 4; ++q) {
    // The low bit of q picks the column and the next one the row: q = 1 starts at (200000, 0), q =
    // 2 at (0, 200000) and q = 3 at (200000, 200000).
    const int32_t x0 = (q % 2) * half;
    const int32_t y0 = (q / 2) * half;
    TreeNodeSpec node;
    // A node covers the bytes [first, end) of the element data, so `first` is taken before its
    // elements are added and `end` after them. A node without elements gets first == end.
    node.first = uint32_t(graf.Data().size());
    // Ids stay distinct while perNode is at most 100: quadrant 2 holds 201, 202 and so on. The
    // roads start 1000 units apart and are 400 long, so they do not overlap.
    for (uint32_t i = 0; i < perNode; ++i) graf.Add(Road(x0 + 1000 + int32_t(i) * 1000, y0 + 1000, 1 + q * 100 + i));
    if (q == 3) {
      for (const ElementSpec& spec : extra) graf.Add(spec);
    }
    node.end = uint32_t(graf.Data().size());
    node.rect = Bounds(Rect(x0, y0, x0 + half, y0 + half));
    node.fieldA = 15;
    node.fieldB = 0;
    root.children.push_back(node);
  }
  MapArchiveWriter writer(params);
  writer.SetSection(Tag("GRAF"), graf.Data());
  writer.SetSection(Tag("TREE"), EncodeTree(root, params.categoryCount));
  return {OpenWrittenMap(writer), graf.Offsets()};
}

class AreaLoaderTest : public ::testing::Test {
protected:
  void SetUp() override { map_fixtures::InstallMapMemory(); }
  void TearDown() override {
    // The current map set is the fixture's own member, so it is unhooked here, before the fixture
    // is destroyed.
    SetMapSet(nullptr);
    DisplaySources().clear();
  }
  // May be called once per map: the set grows and stays the current one. A failed ASSERT leaves
  // only this helper, not the test that called it.
  void Use(MapArchive* map) {
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(set.Add(map));
    SetMapSet(&set);
  }

  MapSet set;
  DisplayList list;
  ElementMap elements;
  TestEngine engine;
  AreaLoader loader;
};

TEST_F(AreaLoaderTest, LoadsEveryElementOfTheQueryOnceUnderAFrozenTick) {
  QuadMap quad = WriteQuadMap(1, 3);
  Use(quad.map.get());
  FrozenTick tick(5000);
  loader.SetQuery(Rect(0, 0, kSize, kSize), kQueryLevel);
  // Elapsed 0 does not exceed budget 0, so all four nodes load in this one call: 4 * 3 = 12 roads.
  EXPECT_TRUE(loader.Step(list, elements, &engine, 0));  // budget 0: the tick never moves
  EXPECT_EQ(list.Count(), 12u);
  std::set<uint64_t> keys;
  // An element's key is the map tag in the high 32 bits and the record's byte offset in the low 32
  // bits.
  for (uint32_t offset : quad.offsets) keys.insert((uint64_t{1} << 32) | offset);
  EXPECT_EQ(std::set<uint64_t>(engine.marked.begin(), engine.marked.end()), keys);
  EXPECT_FALSE(loader.Active());
  // Step reports whether it did any work, so it returns false once the search has ended.
  EXPECT_FALSE(loader.Step(list, elements, &engine, 0));
}

TEST_F(AreaLoaderTest, AQueryInsideTheCurrentOneChangesNothingALargerOneLoadsOnlyWhatIsNew) {
  QuadMap quad = WriteQuadMap(1, 3);
  Use(quad.map.get());
  FrozenTick tick(5000);
  // Stopping 100 units short of the middle keeps the other three quadrants out of the query, which
  // leaves 3 roads.
  loader.SetQuery(Rect(0, 0, kSize / 2 - 100, kSize / 2 - 100), kQueryLevel);  // the south-west quadrant
  EXPECT_TRUE(loader.Step(list, elements, &engine, 10));
  EXPECT_EQ(list.Count(), 3u);
  // This lies inside the area already loaded at the same level, so no new search starts.
  loader.SetQuery(Rect(100, 100, 5000, 5000), kQueryLevel);
  EXPECT_FALSE(loader.Pending());
  // The same rectangle counts as covered only at the same level.
  loader.SetQuery(Rect(100, 100, 5000, 5000), kQueryLevel + 1);  // another level
  EXPECT_TRUE(loader.Pending());
  loader.SetQuery(Rect(0, 0, kSize, kSize), kQueryLevel);
  EXPECT_TRUE(loader.Pending());
  EXPECT_TRUE(loader.Step(list, elements, &engine, 10));
  // The list was not cleared, so 3 old and 9 new entries make 12; loading the first quadrant again
  // would give 15.
  EXPECT_EQ(list.Count(), 12u);
  EXPECT_EQ(engine.marked.size(), 12u);  // the first quadrant's entries were not made again
}

TEST_F(AreaLoaderTest, BudgetCountsElapsedTicksAcrossTheWrap) {
  QuadMap quad = WriteQuadMap(1, 2);
  Use(quad.map.get());
  {
    // start + budget wraps to 4: an end-tick comparison would load nothing.
    FrozenTick tick(0xFFFFFFFA);
    loader.SetQuery(Rect(0, 0, kSize, kSize), kQueryLevel);
    EXPECT_TRUE(loader.Step(list, elements, &engine, 10));
    EXPECT_EQ(list.Count(), 8u);
  }
  // Emptied so that the counts below belong to the second loader alone.
  list.Clear();
  // A new loader is needed because the first one has already finished this query.
  AreaLoader stepped;
  // Created only after the block above has ended: the destructor of the frozen tick removes
  // whatever source is installed, so it must run first.
  SteppingTick tick(0xFFFFFFFE);
  stepped.SetQuery(Rect(0, 0, kSize, kSize), kQueryLevel);
  // The budget admits three node checks (elapsed 1, 2, 3), across the wrap.
  EXPECT_TRUE(stepped.Step(list, elements, nullptr, 3));
  // Three nodes of two roads each. The next check sees elapsed 4, which is over the budget of 3,
  // and the search stays active.
  EXPECT_EQ(list.Count(), 6u);
  EXPECT_TRUE(stepped.Active());
  // The budget is measured anew from the start of each step, so the last node now fits. The null
  // engine means no marks are made, but entries are still listed.
  EXPECT_TRUE(stepped.Step(list, elements, nullptr, 3));
  EXPECT_EQ(list.Count(), 8u);
  EXPECT_FALSE(stepped.Active());
}

// The tick moves by one on every reading: budget 0 admits no node, budget 1 one.
TEST_F(AreaLoaderTest, AMovingTickLimitsTheNodesOfAStep) {
  QuadMap quad = WriteQuadMap(1, 2);
  Use(quad.map.get());
  SteppingTick tick(100);
  loader.SetQuery(Rect(0, 0, kSize, kSize), kQueryLevel);
  // The first check already sees elapsed 1, which is over budget 0. False here means that nothing
  // was loaded, not that the search is over.
  EXPECT_FALSE(loader.Step(list, elements, nullptr, 0));
  EXPECT_EQ(list.Count(), 0u);
  // Each step admits one node of two roads, so the count goes 2, 4, 6, 8. The root takes no step
  // of its own.
  for (uint32_t step = 1; step <= 4; ++step) {
    EXPECT_TRUE(loader.Step(list, elements, nullptr, 1)) << step;
    EXPECT_EQ(list.Count(), 2 * step);
  }
  EXPECT_FALSE(loader.Step(list, elements, nullptr, 1));
}

TEST_F(AreaLoaderTest, AMapWithoutTreeFlagGivesNoNodes) {
  // The tree section is still written; the flag alone keeps the loader from walking it.
  QuadMap quad = WriteQuadMap(1, 2, /*treeFlag=*/0);
  Use(quad.map.get());
  FrozenTick tick(0);
  loader.SetQuery(Rect(0, 0, kSize, kSize), kQueryLevel);
  EXPECT_FALSE(loader.Step(list, elements, &engine, 10));
  EXPECT_EQ(list.Count(), 0u);
}

TEST_F(AreaLoaderTest, TwoMapsAreWalkedOneAfterTheOther) {
  QuadMap first = WriteQuadMap(0, 1);
  QuadMap second = WriteQuadMap(2, 2);
  Use(first.map.get());
  Use(second.map.get());
  FrozenTick tick(0);
  loader.SetQuery(Rect(0, 0, kSize, kSize), kQueryLevel);
  EXPECT_TRUE(loader.Step(list, elements, &engine, 10));
  // 4 nodes of 1 road in the first map and 4 of 2 in the second: 4 + 8 = 12.
  EXPECT_EQ(list.Count(), 12u);
  size_t ofSecond = 0;
  // The high half of the key is the map tag, so this counts the entries of the map with tag 2. Tag
  // 0 is a valid tag as well.
  for (uint64_t key : engine.marked) ofSecond += (key >> 32) == 2 ? 1 : 0;
  EXPECT_EQ(ofSecond, 8u);
}

TEST_F(AreaLoaderTest, ElementsOutsideTheQueryOrItsLevelAreSkipped) {
  ElementSpec coarse = Road(kSize - 5000, kSize - 5000, 900);
  coarse.kind2 = 0x30;  // visible up to level 3 only
  QuadMap quad = WriteQuadMap(1, 1, 1, {coarse});
  Use(quad.map.get());
  FrozenTick tick(0);
  loader.SetQuery(Rect(0, 0, 10000, 10000), kQueryLevel);  // south-west corner only
  // Only the road at (1000, 1000) lies in the small query.
  EXPECT_TRUE(loader.Step(list, elements, &engine, 10));
  EXPECT_EQ(list.Count(), 1u);
  loader.SetQuery(Rect(0, 0, kSize, kSize), kQueryLevel);
  loader.Step(list, elements, &engine, 10);
  EXPECT_EQ(list.Count(), 4u);  // the coarse road stays out at level 5
}

TEST_F(AreaLoaderTest, RoadProfileModesChooseTheRoadDisplayBit) {
  // `firstWord` is the first 32 bits of the road's attributes, `kind2` the second kind byte and
  // `bit` the expected lowest bit of displayFlags.
  struct Case {
    int32_t mode;
    uint32_t firstWord;
    uint8_t kind2;
    uint8_t bit;
  };
  // The bit survives in mode 0 only with attribute bit 13, while mode 1 drops it for bit 13 and
  // keeps it for bit 26. Mode 3 drops it for bit 26. Modes -1 and 7 leave it set.
  const Case cases[] = {
      {-1, 0, 0xF0, 1},          {0, 0, 0xF0, 0},          {0, 1u << 13, 0xF0, 1}, {2, 1u << 14, 0xF0, 1},
      {3, 1u << 26, 0xF0, 0},    {1, 1u << 26, 0xF0, 1},   {1, 1u << 13, 0xF0, 0}, {7, 0, 0xF0, 1},
      {0, 0, 0xF1, 1},  // a second kind byte with a low nibble: the bit stays
  };
  for (const Case& c : cases) {
    MapSet maps;
    ElementSpec road = Road(kSize - 5000, kSize - 5000, 901);
    road.kind2 = c.kind2;
    // The word is stored low byte first: 1 << 13 becomes 00 20 00 00 and 1 << 26 becomes 00 00 00
    // 04.
    road.roadAttributes = {uint8_t(c.firstWord), uint8_t(c.firstWord >> 8), uint8_t(c.firstWord >> 16),
                           uint8_t(c.firstWord >> 24)};
    QuadMap quad = WriteQuadMap(1, 0, 1, {road});
    ASSERT_TRUE(maps.Add(quad.map.get()));
    SetMapSet(&maps);
    FrozenTick tick(0);
    DisplayList roads;
    // The query is the same in every case, so a reused loader would treat it as done and load
    // nothing.
    AreaLoader fresh;
    engine.mode = c.mode;
    fresh.SetQuery(Rect(0, 0, kSize, kSize), kQueryLevel);
    fresh.Step(roads, elements, &engine, 10);
    // Must stop the test on failure, because the head of an empty list is null and is read next.
    ASSERT_EQ(roads.Count(), 1u) << c.mode;
    EXPECT_EQ(roads.Head()->displayFlags & 1, c.bit) << c.mode << " " << std::hex << c.firstWord;
  }
}

// Walks a fixed list of keys. Begin goes to the first key, GetKey and CreateEntry work on the
// current one, and Next moves on.
class TestSource : public DisplaySource {
public:
  explicit TestSource(std::vector<uint64_t> keys) : keys_(std::move(keys)) {}
  bool Begin(const GeoRect&, uint32_t level) override {
    begun = level;
    at_ = 0;
    return !keys_.empty();
  }
  // Advances before it tests, so it returns false on stepping past the last key; GetKey must not
  // be called after that.
  bool Next() override { return ++at_ < keys_.size(); }
  uint64_t GetKey() override { return keys_[at_]; }
  AesBlok* CreateEntry() override {
    // Counts the request even when the answer is null, so the test can tell a skipped key from a
    // failed entry.
    ++created;
    return keys_[at_] == 0 ? nullptr : new AesBlok();
  }
  uint32_t begun = 0;
  int created = 0;

private:
  std::vector<uint64_t> keys_;
  size_t at_ = 0;
};

TEST_F(AreaLoaderTest, DisplaySourcesFillTheElementMapOncePerKey) {
  TestSource empty({});
  TestSource first({10, 11, 11, 0});
  TestSource second({12});
  // The list holds plain pointers to locals of this test; TearDown clears it.
  DisplaySources() = {&empty, &first, &second};
  FrozenTick tick(0);
  loader.SetQuery(Rect(0, 0, kSize, kSize), 40);
  // No map is in use here, so sources alone are enough for Step to report work.
  EXPECT_TRUE(loader.Step(list, elements, &engine, 10));
  EXPECT_EQ(first.begun, AreaLoader::kMaxLevel);  // the level is capped
  EXPECT_EQ(elements.size(), 3u);
  // Asked for 10, for the first 11 and for 0. The second 11 is already in the element map.
  EXPECT_EQ(first.created, 3);  // the repeated key is not asked again; the null entry stores nothing
  EXPECT_EQ(elements.count(0), 0u);
  // Entries from sources go into the element map only, never into the display list.
  EXPECT_EQ(list.Count(), 0u);
}

TEST_F(AreaLoaderTest, DamagedTreesAndRecordsEndTheWalk) {
  MapParams params;
  params.mapTag = 1;
  params.bounds = Bounds(Rect(0, 0, kSize, kSize));
  GrafWriter graf(params);
  graf.Add(Road(1000, 1000, 1));
  graf.AddRaw({0x09, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});  // a record that decodes to nothing sane
  graf.Add(Road(3000, 1000, 2));
  TreeNodeSpec root;
  root.rect = params.bounds;
  root.fieldA = 15;
  root.fieldC = 15;
  root.end = uint32_t(graf.Data().size());
  // Copied before root.children is set, so the child takes the root's byte range but has no
  // children of its own to encode.
  TreeNodeSpec child = root;
  child.childCountOverride = 1;
  child.childTableOverride = 0;  // back to the root: a cycle
  root.children = {child};
  MapArchiveWriter writer(params);
  writer.SetSection(Tag("GRAF"), graf.Data());
  writer.SetSection(Tag("TREE"), EncodeTree(root, params.categoryCount));
  auto map = OpenWrittenMap(writer);
  Use(map.get());
  FrozenTick tick(0);
  loader.SetQuery(Rect(0, 0, kSize, kSize), kQueryLevel);
  // With a frozen tick the budget never ends the step, so the walk itself has to notice the cycle.
  loader.Step(list, elements, &engine, 0);
  EXPECT_FALSE(loader.Active());
  // The road before the damaged record must load; the one after it may or may not be reached. The
  // upper bound shows that the cycle does not list the roads again.
  EXPECT_GE(list.Count(), 1u);
  EXPECT_LE(list.Count(), 2u);
}

TEST_F(AreaLoaderTest, ResetDropsTheSearch) {
  QuadMap quad = WriteQuadMap(1, 2);
  Use(quad.map.get());
  SteppingTick tick(0);
  loader.SetQuery(Rect(0, 0, kSize, kSize), kQueryLevel);
  // The first check is already over budget 0, which leaves the search open for Reset to drop.
  loader.Step(list, elements, nullptr, 0);
  EXPECT_TRUE(loader.Active());
  loader.Reset();
  EXPECT_FALSE(loader.Active());
  EXPECT_FALSE(loader.Step(list, elements, nullptr, 0));
  // This rectangle lies inside the earlier query, so without the reset it would count as covered
  // and nothing would be pending.
  loader.SetQuery(Rect(0, 0, 100, 100), kQueryLevel);  // the zero rectangle holds nothing: a new search
  EXPECT_TRUE(loader.Pending());
}

}  // namespace
}  // namespace ostrellib::ui

namespace ostrellib::ui {
namespace {

// Knows only the element with id 5. For others it returns false and leaves the name untouched.
class NamedPois : public PoiNameService {
public:
  bool PoiName(uint32_t mapTag, const AesBlok& source, std::string& name) override {
    if (source.element.id != 5) return false;
    name = "Museum on map " + std::to_string(mapTag);
    return true;
  }
};

// Marks name the map of their source element and ask the map's POI names.
TEST_F(AreaLoaderTest, MarksNameTheMapsOfTheirElements) {
  MapParams params;
  params.mapTag = 2;
  params.name = "Northland";
  params.bounds = Bounds(Rect(0, 0, kSize, kSize));
  MapArchiveWriter writer(params);
  auto named = OpenWrittenMap(writer);
  // The first map is already open, so the parameters can be reused for the second.
  params.mapTag = 3;
  params.name = "Eas";  // too short to show
  MapArchiveWriter shortWriter(params);
  auto shortNamed = OpenWrittenMap(shortWriter);
  Use(named.get());
  Use(shortNamed.get());

  auto source = std::make_unique<AesBlok>();
  // The map tag sits above the low 16 bits of the kind: tag 2 gives 0x000200B0.
  source->element.kind = (2u << 16) | 0xB0;
  source->element.id = 5;
  // The mark gets a plain pointer and the test keeps ownership, so later changes to the source
  // element show in the mark's answers.
  ApoiBlok poi(40, source.get());
  EXPECT_STREQ(poi.GetDisplayName(), "Northland");
  EXPECT_EQ(poi.GetDescription(), nullptr);  // no POI name service
  NamedPois names;
  SetPoiNameService(&names);
  EXPECT_STREQ(poi.GetDescription(), "Museum on map 2");
  source->element.id = 6;
  EXPECT_EQ(poi.GetDescription(), nullptr);
  // The service is a local object, so it is unhooked before it goes out of scope.
  SetPoiNameService(nullptr);

  source->element.kind = (3u << 16) | 0xB0;
  // A name that is too short gives an empty string, not null.
  EXPECT_STREQ(poi.GetDisplayName(), "");
  AaddrBlok number(50, u"7", 1, source.get());
  // Changed after the mark was made: the name is looked up at the time of the call, so the mark
  // follows its element to map 2.
  source->element.kind = (2u << 16) | 0xB0;
  EXPECT_STREQ(number.GetDisplayName(), "Northland");
}

}  // namespace
}  // namespace ostrellib::ui

namespace ostrellib::ui {
namespace {

// Element records with bytes flipped: the loader and the view shapes of
// whatever decodes stay inside their buffers (the sanitizer build checks).
TEST_F(AreaLoaderTest, DamagedElementRecordsLoadSafely) {
  MapParams params;
  params.mapTag = 1;
  params.bounds = Bounds(Rect(0, 0, kSize, kSize));
  GrafWriter graf(params);
  for (int32_t i = 0; i < 40; ++i) {
    ElementSpec road = Road(1000 + i * 5000, 1000 + (i % 7) * 9000, uint32_t(i + 1));
    // Sets bits 13, 14 and 26 of the first attribute word, the ones the road profile modes look
    // at, so that all four modes used below have something to act on.
    road.roadAttributes = {uint8_t(i), 0x60, 0, 0x04};
    road.references = {uint32_t(i)};
    road.flags |= 0x40;
    graf.Add(road);
  }
  TreeNodeSpec root;
  root.rect = params.bounds;
  root.fieldA = 15;
  root.fieldC = 15;
  root.end = uint32_t(graf.Data().size());
  // Encoded once for all rounds: flipping bits does not change the length of the element data, so
  // the node's byte range still fits.
  const Bytes tree = EncodeTree(root, params.categoryCount);
  // A fixed seed gives the same numbers in every run, so a failing round can be repeated.
  std::mt19937 random(35);
  ShapeBuilder work(AesBlok::kViewShapeGrowth);
  const GeoRect view = Rect(0, 0, kSize / 2, kSize / 2);
  size_t loaded = 0;
  for (int round = 0; round < 150; ++round) {
    // Starts from the intact data each round, so damage does not add up: at most six bits differ.
    Bytes damaged = graf.Data();
    for (int flips = 0; flips < 6; ++flips) damaged[random() % damaged.size()] ^= uint8_t(1u << (random() % 8));
    MapArchiveWriter writer(params);
    writer.SetSection(Tag("GRAF"), damaged);
    writer.SetSection(Tag("TREE"), tree);
    auto map = OpenWrittenMap(writer);
    // Only element data is damaged, so the map itself must still open.
    ASSERT_NE(map, nullptr);
    MapSet maps;
    maps.Add(map.get());
    SetMapSet(&maps);
    DisplayList damagedList;
    AreaLoader fresh;
    FrozenTick tick(0);
    engine.mode = round % 4;
    fresh.SetQuery(Rect(0, 0, kSize, kSize), kQueryLevel);
    fresh.Step(damagedList, elements, &engine, 0);
    for (AesBlok* entry = damagedList.Head(); entry != nullptr; entry = DisplayList::NextEntry(entry)) {
      entry->BuildViewShape(12, &view, nullptr, 0, work);
      entry->SetLevel(6, work);
    }
    loaded += damagedList.Count();
    // The map set is local to the round and must be unhooked before it is destroyed.
    SetMapSet(nullptr);
  }
  // Guards against an empty test: if no record decoded, the loop over the entries would check
  // nothing.
  EXPECT_GT(loaded, 0u);
}

}  // namespace
}  // namespace ostrellib::ui
