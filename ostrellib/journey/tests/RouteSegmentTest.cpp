// Route segments read their road elements through the process-wide map set.
#include <gtest/gtest.h>

#include "ostrellib/address/ARelement.h"
#include "ostrellib/address/MapArchive.h"
#include "ostrellib/address/MapSet.h"
#include "ostrellib/files/SharedBlockCache.h"
#include "ostrellib/journey/RouteEvent.h"
#include "ostrellib/journey/RouteSegment.h"
#include "ostrellib/system/AmemoryManager.h"
#include "tests/maps/MapWriter.h"
#include "tests/support/CaptureSink.h"
#include "tests/maps/MapMemory.h"

using namespace map_writer;
using ostrellib::journey::RouteEvent;
using ostrellib::journey::RouteSegment;

namespace {

// Archives read through the process-wide memory and block cache, which must
// exist before the first archive is made.
bool InstallMapMemory() {
  // The qualified name is needed: without it the call would find this function and recurse without
  // end.
  map_writer::InstallMapMemory();
  // A result is returned so that the call can initialise a member of the fixture.
  return true;
}

// Gives each test a map set with one map, tag 2, that holds three roads with ids 1 to 3. Ids 0 and
// 4 are therefore just outside the index.
class RouteSegmentTest : public ::testing::Test {
protected:
  void SetUp() override {
    MapParams params;
    params.mapTag = 2;
    params.bounds = MapBounds{4000, 4000, 8000, 8000};
    GrafWriter graf(params);
    std::vector<uint32_t> offsets;
    for (uint32_t id = 1; id <= 3; ++id) {
      ElementSpec road;
      road.kind = 0xA0;
      road.flags = 0x04;
      road.roadAttributes = Bytes(8, static_cast<uint8_t>(id));
      road.id = id;
      // The lines start at one point and differ in length: road 3 ends at x = 4012.
      road.shape = Shape::Line({MapPoint{4000, 4000}, MapPoint{4000 + 4 * static_cast<int32_t>(id), 4000}});
      // The offsets are collected in id order, and the segment index GIDX is encoded from this
      // list.
      offsets.push_back(graf.Add(road));
    }
    MapArchiveWriter writer(params);
    writer.SetSection(Tag("GRAF"), graf.Data());
    writer.SetSection(Tag("GIDX"), EncodeGidx(offsets));
    const std::string path = archive_fixtures::TempPath("route_segment.ost");
    writer.WriteTo(path);
    ASSERT_TRUE(map_.Open(path.c_str()));
    ASSERT_TRUE(maps_.Add(&map_));
    SetMapSet(&maps_);
  }
  // The process-wide pointer refers to a member of the fixture, so it is cleared before that
  // member is destroyed.
  void TearDown() override { SetMapSet(nullptr); }

  // Members are initialised in the order they are declared, so this has to stay above map_ for the
  // memory to exist when the archive is made.
  bool memory_ = InstallMapMemory();
  MapArchive map_;
  MapSet maps_;
};

TEST_F(RouteSegmentTest, ReadsItsElementOnceAndCopiesShareIt) {
  RouteSegment segment(2, 3, 1);
  EXPECT_EQ(segment.unused, 1u);
  const std::shared_ptr<ARelement> element = segment.GetElement();
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->id, 3u);
  // The map's tag, 2, is found in bits 16 to 23 of the element's kind.
  EXPECT_EQ((element->kind >> 16) & 0xFF, 2u);
  EXPECT_EQ(segment.elements[1], element);
  EXPECT_EQ(segment.elements[0], nullptr);
  // Copied after the first read, the segment brings its filled handle along, so the same pointer
  // comes back.
  RouteSegment copy = segment;
  EXPECT_EQ(copy.GetElement().get(), element.get());
}

TEST_F(RouteSegmentTest, FromAVertexKeyDropsThePseudoVertexMark) {
  const struct {
    uint32_t vertexId;
    uint32_t segmentId;
    uint8_t direction;
  } cases[] = {
      {2, 2, 0},
      {0x80000002u, 2, 1},
      {0x40000001u, 1, 0},  // a pseudo-vertex: bit 30 is no part of the segment id
      {0xC0000003u, 3, 1},
  };
  for (const auto& c : cases) {
    RouteSegment segment(VertexKey{2, c.vertexId});
    EXPECT_EQ(segment.mapId, 2u);
    EXPECT_EQ(segment.segmentId, c.segmentId) << std::hex << c.vertexId;
    EXPECT_EQ(segment.direction, c.direction);
    // The element is really looked up, so a mark or direction bit left in the segment id would
    // make the search fail.
    ASSERT_NE(segment.GetElement(), nullptr) << std::hex << c.vertexId;
    EXPECT_EQ(segment.GetElement()->id, c.segmentId);
  }
}

TEST_F(RouteSegmentTest, AnUnknownMapOrIdLogsAndTriesAgain) {
  lmv::testing::CaptureSink sink("Journey");
  // The cases are a map that is not in the set, an id past the last road and an id before the
  // first.
  for (const RouteSegment& start : {RouteSegment(7, 1, 0), RouteSegment(2, 4, 0), RouteSegment(2, 0, 0)}) {
    // The list's elements are const and GetElement changes the segment, so it is called on a copy.
    RouteSegment segment = start;
    EXPECT_EQ(segment.GetElement(), nullptr);
    EXPECT_EQ(segment.GetElement(), nullptr);
  }
  // Three segments with two calls each give 6 messages, which shows that a failed search is not
  // remembered.
  EXPECT_EQ(sink.Messages().size(), 6u);
  EXPECT_TRUE(sink.Has("ElementReader::FindElement() failed!"));
  // Without a map set nothing is found either.
  SetMapSet(nullptr);
  RouteSegment segment(2, 1, 0);
  EXPECT_EQ(segment.GetElement(), nullptr);
}

TEST(RouteEvent, CarriesItsRouteAndKind) {
  // The route lives on the stack: the event carries a plain pointer to it and does not take it
  // over.
  ostrellib::journey::Route route{RouteSegment(1, 2, 0)};
  RouteEvent found(&route, RouteEvent::kSearchEnded);
  EXPECT_EQ(found.route, &route);
  EXPECT_EQ(found.kind, 2u);
  RouteEvent rejected(nullptr, RouteEvent::kStartRejected);
  EXPECT_EQ(rejected.route, nullptr);
  EXPECT_EQ(rejected.kind, 0u);
}

} // namespace
