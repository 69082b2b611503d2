// Address texts read from the three name sections of maps in the map set.
#include <gtest/gtest.h>

#include "ostrellib/address/AddressIndex.h"
#include "ostrellib/address/MapSet.h"
#include "ostrellib/address/tests/MapFixtures.h"
#include "tests/maps/MapWriter.h"
#include "tests/support/CaptureSink.h"

using namespace map_writer;
using map_fixtures::OpenWrittenMap;
using ostrellib::address::AddressIndex;
using ostrellib::address::TextCache;

namespace {

std::u16string Text(const char16_t* text) {
  return text != nullptr ? std::u16string(text) : std::u16string(u"(null)");
}

class AddressIndexTest : public ::testing::Test {
protected:
  void SetUp() override {
    NameSectionWriter municipalities;
    const uint32_t pra = municipalities.Add(municipalities.Root(), u"Pra");
    praha_ = municipalities.Add(pra, u"ha");
    prachatice_ = municipalities.Add(pra, u"chatice");
    blank_ = municipalities.Add(municipalities.Root(), u" ");
    brno_ = municipalities.Add(municipalities.Root(), u"Brno");
    loop_ = municipalities.AddRaw(0, u"loop", 0);

    NameSectionWriter streets;
    const uint32_t na = streets.Add(streets.Root(), u"Na ");
    street_ = streets.Add(na, u"P\u0159\u00edkop\u011b");
    // A name of 998 units and one of 1,000, in fragments of 250 and less.
    uint32_t parent = streets.Root();
    for (int i = 0; i < 3; ++i) {
      parent = streets.Add(parent, std::u16string(250, static_cast<char16_t>(u'a' + i)));
    }
    longest_ = streets.Add(parent, std::u16string(248, u'd'));
    tooLong_ = streets.Add(parent, std::u16string(250, u'e'));

    NameSectionWriter numbers;
    number_ = numbers.Add(numbers.Root(), u"12a");

    MapParams params;
    params.mapTag = 0;
    MapArchiveWriter first(params);
    first.SetSection(Tag("AIMU"), municipalities.Data());
    first.SetSection(Tag("AIST"), streets.Data(), SectionLayout{true, 100});
    first.SetSection(Tag("AIHN"), numbers.Data());
    map0_ = OpenWrittenMap(first);
    ASSERT_NE(map0_, nullptr);
    // A second map with other texts at the same positions, no house numbers.
    NameSectionWriter other;
    other.Add(other.Root(), u"Elsewhere");
    params.mapTag = 1;
    MapArchiveWriter second(params);
    second.SetSection(Tag("AIMU"), other.Data());
    map1_ = OpenWrittenMap(second);
    ASSERT_NE(map1_, nullptr);
    ASSERT_TRUE(maps_.Add(map0_.get()));
    ASSERT_TRUE(maps_.Add(map1_.get()));
    SetMapSet(&maps_);
  }
  void TearDown() override { SetMapSet(nullptr); }

  uint32_t praha_ = 0, prachatice_ = 0, blank_ = 0, brno_ = 0, loop_ = 0;
  uint32_t street_ = 0, longest_ = 0, tooLong_ = 0, number_ = 0;
  std::unique_ptr<MapArchive> map0_;
  std::unique_ptr<MapArchive> map1_;
  MapSet maps_;
};

TEST_F(AddressIndexTest, ReadsTextsFromAllThreeSections) {
  AddressIndex index;
  EXPECT_EQ(Text(index.GetMunicipalityName(praha_, 0)), u"Praha");
  EXPECT_EQ(Text(index.GetMunicipalityName(prachatice_, 0)), u"Prachatice");
  EXPECT_EQ(Text(index.GetStreetName(street_, 0)), u"Na P\u0159\u00edkop\u011b");
  EXPECT_EQ(Text(index.GetHouseNumber(static_cast<int32_t>(number_), 0)), u"12a");
  // A leaf below the root is exactly its fragment.
  EXPECT_EQ(Text(index.GetMunicipalityName(brno_, 0)), u"Brno");
  // The other map's text at a position of its own.
  EXPECT_EQ(Text(index.GetMunicipalityName(6, 1)), u"Elsewhere");
  EXPECT_EQ(Text(index.GetMunicipalityName(praha_, 0)), u"Praha");
  // Texts come from the cache once read.
  SetMapSet(nullptr);
  EXPECT_EQ(Text(index.GetStreetName(street_, 0)), u"Na P\u0159\u00edkop\u011b");
  EXPECT_EQ(index.GetStreetName(street_, 1), nullptr);
}

TEST_F(AddressIndexTest, EdgeCases) {
  AddressIndex index;
  EXPECT_EQ(index.GetMunicipalityName(0, 0), nullptr);
  EXPECT_EQ(index.GetStreetName(0, 0), nullptr);
  EXPECT_EQ(index.GetHouseNumber(0, 0), nullptr);
  // A negative house number is its own text, without reading a section.
  SetMapSet(nullptr);
  EXPECT_EQ(Text(index.GetHouseNumber(static_cast<int32_t>(0x80000007u), 0)), u"7");
  EXPECT_EQ(Text(index.GetHouseNumber(static_cast<int32_t>(0xFFFFFFFFu), 9)), u"2147483647");
  SetMapSet(&maps_);
  // A single blank is no municipality name, every time (not cached).
  EXPECT_EQ(index.GetMunicipalityName(blank_, 0), nullptr);
  EXPECT_EQ(index.GetMunicipalityName(blank_, 0), nullptr);
  // No house number section in map 1.
  EXPECT_EQ(index.GetHouseNumber(static_cast<int32_t>(number_), 1), nullptr);
}

TEST_F(AddressIndexTest, DamagedNamesAndForeignTagsGiveNull) {
  lmv::testing::CaptureSink sink("AddressIndex");
  AddressIndex index;
  // A parent distance of 0 would loop for ever; nothing is cached, so the
  // second call reads (and refuses) again.
  EXPECT_EQ(index.GetMunicipalityName(loop_, 0), nullptr);
  EXPECT_EQ(index.GetMunicipalityName(loop_, 0), nullptr);
  // 998 units fit the buffer; 1,000 would be written before it.
  const char16_t* longest = index.GetStreetName(longest_, 0);
  ASSERT_NE(longest, nullptr);
  EXPECT_EQ(std::u16string(longest).size(), 998u);
  EXPECT_EQ(std::u16string(longest).substr(0, 3), u"aaa");
  EXPECT_EQ(index.GetStreetName(tooLong_, 0), nullptr);
  // A tag outside the map set after map 0 was open: not map 0's text.
  EXPECT_EQ(Text(index.GetMunicipalityName(brno_, 0)), u"Brno");
  EXPECT_EQ(index.GetMunicipalityName(brno_, 7), nullptr);
  EXPECT_EQ(index.GetStreetName(street_, 7), nullptr);
  // A position past the section.
  EXPECT_EQ(index.GetMunicipalityName(100000, 0), nullptr);
  EXPECT_GE(sink.lines.size(), 3u);
}

// A map taken out of the set, closed, and another added under its tag: the
// texts come from the new map, both those read before and new ones.
TEST_F(AddressIndexTest, AMapReplacedUnderItsTagIsReadAfresh) {
  AddressIndex index;
  ASSERT_EQ(Text(index.GetStreetName(street_, 0)), u"Na P\u0159\u00edkop\u011b");
  ASSERT_EQ(Text(index.GetMunicipalityName(praha_, 0)), u"Praha");

  NameSectionWriter streets;
  const uint32_t na = streets.Add(streets.Root(), u"Na ");
  ASSERT_EQ(streets.Add(na, u"Po\u0159\u00ed\u010d\u00ed"), street_);
  const uint32_t dlouha = streets.Add(streets.Root(), u"Dlouh\u00e1");
  MapParams params;
  params.mapTag = 0;
  MapArchiveWriter replacement(params);
  replacement.SetSection(Tag("AIST"), streets.Data());
  std::unique_ptr<MapArchive> map = OpenWrittenMap(replacement);
  ASSERT_NE(map, nullptr);
  ASSERT_TRUE(maps_.Remove(0));
  map0_->Close();
  ASSERT_TRUE(maps_.Add(map.get()));
  map0_ = std::move(map);

  EXPECT_EQ(Text(index.GetStreetName(street_, 0)), u"Na Po\u0159\u00ed\u010d\u00ed");
  EXPECT_EQ(Text(index.GetStreetName(dlouha, 0)), u"Dlouh\u00e1");
  // The new map has no municipalities.
  EXPECT_EQ(index.GetMunicipalityName(praha_, 0), nullptr);
}

TEST(TextCache, KeepsTheMostRecentlyUsedTexts) {
  TextCache cache(2);
  EXPECT_EQ(cache.Get(1), nullptr);
  cache.Put(1, u"A");
  cache.Put(2, u"B");
  EXPECT_EQ(Text(cache.Get(1)), u"A");
  cache.Put(3, u"C");  // B is the least recently used
  EXPECT_EQ(cache.Get(2), nullptr);
  EXPECT_EQ(Text(cache.Get(1)), u"A");
  EXPECT_EQ(Text(cache.Get(3)), u"C");
  // A key already cached keeps its text.
  cache.Put(3, u"other");
  EXPECT_EQ(Text(cache.Get(3)), u"C");
  EXPECT_EQ(cache.Size(), 2u);
  // Keys of different map tags are different texts.
  TextCache tagged(4);
  tagged.Put((uint64_t{1} << 32) + 5, u"one");
  tagged.Put(5, u"zero");
  EXPECT_EQ(Text(tagged.Get((uint64_t{1} << 32) + 5)), u"one");
}

} // namespace
