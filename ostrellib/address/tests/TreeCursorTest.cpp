// The area tree walked breadth-first, and damaged trees whose walks end.
#include <gtest/gtest.h>

#include <vector>

#include "ostrellib/address/TreeCursor.h"
#include "ostrellib/address/tests/MapFixtures.h"
#include "tests/maps/MapWriter.h"
#include "tests/support/CaptureSink.h"

using namespace map_writer;
using map_fixtures::OpenWrittenMap;
using ostrellib::address::Node;

namespace {

// Derives the small fields from the range so that expected values can be worked out by hand.
// NodeSpec(10, 500, 8000) gives fieldA 10, fieldB 500 % 16 = 4, fieldC 510 cut to 254, nodeFlags 2
// and the rectangle 8000, 8400, 8800, 9200.
TreeNodeSpec NodeSpec(uint32_t first, uint32_t end, int32_t corner) {
  TreeNodeSpec node;
  node.first = first;
  node.end = end;
  node.rect = MapBounds{corner, static_cast<uint32_t>(corner + 400), corner + 800, static_cast<uint32_t>(corner + 1200)};
  node.fieldA = static_cast<uint8_t>(first % 16);
  node.fieldB = static_cast<uint8_t>(end % 16);
  node.fieldC = static_cast<uint8_t>(first + end);
  node.nodeFlags = static_cast<uint8_t>(first % 4);
  return node;
}

// A category set's 32 bytes; the expected form: the given bytes, then zeros.
std::vector<uint8_t> SetBytes(const ostrellib::geomath::PoiCategories& set) {
  return std::vector<uint8_t>(set.Data(), set.Data() + ostrellib::geomath::PoiCategories::kBytes);
}
std::vector<uint8_t> Set32(std::vector<uint8_t> bytes) {
  bytes.resize(ostrellib::geomath::PoiCategories::kBytes, 0);
  return bytes;
}

// The category count must equal the one given to EncodeTree; the callers here use 4 in both
// places. The result is null when the map does not open.
std::unique_ptr<MapArchive> MapWithTree(const Bytes& tree, uint32_t categoryCount = 4, uint32_t treeFlag = 1) {
  MapParams params;
  params.categoryCount = categoryCount;
  params.treeFlag = treeFlag;
  MapArchiveWriter writer(params);
  writer.SetSection(Tag("TREE"), tree);
  return OpenWrittenMap(writer);
}

// Visits every node breadth-first, appending all children; the ranges in order.
std::vector<uint32_t> VisitAll(TreeCursor& cursor, size_t limit = 10000) {
  std::vector<uint32_t> visited;
  do {
    // The current node's children must be queued before Back, which makes the oldest pending node
    // current and replaces the child range.
    visited.push_back(cursor.Current().first);
    for (const Node* child = cursor.ChildrenBegin(); child != cursor.ChildrenEnd(); ++child) {
      cursor.Pending().push_back(*child);
    }
  } while (cursor.Back() && visited.size() < limit);
  return visited;
}

TEST(TreeCursor, WalksThreeLevelsBreadthFirstWithCategorySets) {
  TreeNodeSpec root = NodeSpec(0, 1000, 4000);
  TreeNodeSpec a = NodeSpec(10, 500, 8000);
  a.categories1 = Bytes{0x01, 0x02, 0x03, 0x04};
  TreeNodeSpec b = NodeSpec(20, 900, 12000);
  b.categories1 = Bytes{0xAA};
  b.categories2 = Bytes{0x0F, 0xF0, 0x55, 0x66};
  for (uint32_t i = 0; i < 3; ++i) {
    a.children.push_back(NodeSpec(100 + i, 200 + i, 16000 + 4000 * static_cast<int32_t>(i)));
  }
  TreeNodeSpec b1 = NodeSpec(300, 400, 40000);
  b1.categories2 = Bytes{0x80};
  b.children.push_back(b1);
  root.children = {a, b};
  // The chunk size of 23 is below the 31 bytes of a node record, so records have to be read across
  // chunk borders.
  for (size_t chunk : {size_t{0}, size_t{23}}) {
    SCOPED_TRACE(chunk);
    MapParams params;
    params.categoryCount = 4;
    MapArchiveWriter writer(params);
    writer.SetSection(Tag("TREE"), EncodeTree(root, 4));
    writer.CompressAll(chunk);
    auto map = OpenWrittenMap(writer);
    ASSERT_NE(map, nullptr);
    TreeCursor cursor(map.get());
    // This reference and those to the children below belong to the cursor's present position, so
    // they are read before VisitAll moves it on.
    const Node& current = cursor.Current();
    EXPECT_EQ(current.first, 0u);
    EXPECT_EQ(current.end, 1000u);
    EXPECT_EQ(current.map, map.get());
    ASSERT_EQ(cursor.ChildrenEnd() - cursor.ChildrenBegin(), 2);
    const Node& readA = cursor.ChildrenBegin()[0];
    EXPECT_EQ(readA.first, 10u);
    EXPECT_EQ(readA.end, 500u);
    EXPECT_EQ(readA.rect, (GeoRect{8000, 8400, 8800, 9200}));
    EXPECT_EQ(readA.fieldA, 10u);
    EXPECT_EQ(readA.fieldB, 500u % 16);
    EXPECT_EQ(readA.fieldC, static_cast<uint8_t>(510));
    // The two flags are the low bits of nodeFlags: a has 10 % 4 = 2, so bit 0 is clear and bit 1
    // set, while b has 20 % 4 = 0.
    EXPECT_EQ(readA.flag0, 0u);
    EXPECT_EQ(readA.flag1, 1u);
    EXPECT_EQ(readA.childCount, 3u);
    EXPECT_EQ(readA.map, map.get());
    EXPECT_EQ(SetBytes(readA.categories1), Set32({1, 2, 3, 4}));
    EXPECT_EQ(SetBytes(readA.categories2), Set32({}));
    const Node& readB = cursor.ChildrenBegin()[1];
    EXPECT_EQ(SetBytes(readB.categories1), Set32({0xAA}));
    EXPECT_EQ(SetBytes(readB.categories2), Set32({0x0F, 0xF0, 0x55, 0x66}));
    EXPECT_EQ(readB.flag0, 0u);
    EXPECT_EQ(readB.flag1, 0u);

    // A whole level comes before the next, so 300, the child of the second node, follows the three
    // children of the first.
    EXPECT_EQ(VisitAll(cursor), (std::vector<uint32_t>{0, 10, 20, 100, 101, 102, 300}));
    EXPECT_FALSE(cursor.WalkEnded());
    // Back on the empty list: a default node without map.
    EXPECT_FALSE(cursor.Back());
    EXPECT_EQ(cursor.Current().map, nullptr);
    EXPECT_EQ(cursor.Current().end, 0u);
    EXPECT_EQ(cursor.ChildrenBegin(), cursor.ChildrenEnd());
  }
}

TEST(TreeCursor, MapsWithoutTreeAndMapChanges) {
  TreeNodeSpec root = NodeSpec(0, 50, 4000);
  root.children = {NodeSpec(1, 2, 8000)};
  auto withTree = MapWithTree(EncodeTree(root, 4));
  // The same tree bytes with the flag off: the cursor must go by the flag and not by the presence
  // of the section.
  auto flagOff = MapWithTree(EncodeTree(root, 4), 4, 0);
  ASSERT_TRUE(withTree && flagOff);

  TreeCursor none(nullptr);
  EXPECT_EQ(none.Current().map, nullptr);
  EXPECT_FALSE(none.Back());

  TreeCursor cursor(flagOff.get());
  EXPECT_EQ(cursor.Current().map, flagOff.get());
  EXPECT_EQ(cursor.Current().end, 0u);
  EXPECT_EQ(cursor.ChildrenBegin(), cursor.ChildrenEnd());

  cursor.SetMap(withTree.get());
  EXPECT_EQ(cursor.Current().end, 50u);
  EXPECT_EQ(cursor.ChildrenEnd() - cursor.ChildrenBegin(), 1);
  cursor.SetMap(withTree.get());  // the same map: children read again
  EXPECT_EQ(cursor.ChildrenEnd() - cursor.ChildrenBegin(), 1);
  cursor.SetMap(nullptr);
  EXPECT_EQ(cursor.Current().map, nullptr);
  EXPECT_EQ(cursor.ChildrenBegin(), cursor.ChildrenEnd());

  TreeCursor moved(nullptr);
  TreeCursor source(withTree.get());
  // A queued node must travel with the move: Back on the moved cursor can succeed only if the
  // pending list came along.
  source.Pending().push_back(source.ChildrenBegin()[0]);
  moved = std::move(source);
  EXPECT_EQ(moved.Current().end, 50u);
  EXPECT_EQ(moved.ChildrenEnd() - moved.ChildrenBegin(), 1);
  EXPECT_EQ(moved.ChildrenBegin()[0].first, 1u);
  ASSERT_TRUE(moved.Back());
  EXPECT_EQ(moved.Current().first, 1u);
}

TEST(TreeCursor, DamagedTreesEndTheirWalks) {
  lmv::testing::CaptureSink sink("TreeCursor");
  // Five children named by a node: none read.
  TreeNodeSpec five = NodeSpec(0, 10, 4000);
  for (uint32_t i = 0; i < 5; ++i) {
    five.children.push_back(NodeSpec(i + 1, i + 2, 4000));
  }
  // A child table pointing back at the root: a cycle.
  TreeNodeSpec cycle = NodeSpec(0, 10, 4000);
  cycle.children = {NodeSpec(1, 2, 4000)};
  // The child claims one child whose table lies at offset 0, where the root's record is, so
  // following it leads root, child, root without end.
  cycle.children[0].childCountOverride = 1;
  cycle.children[0].childTableOverride = 0;
  // Every node of a level names the whole next level: shared tables that
  // would make 4 + 16 + ... + 4^6 visits from 25 records.
  TreeNodeSpec shared = NodeSpec(0, 10, 4000);
  {
    TreeNodeSpec* level = &shared;
    for (int depth = 0; depth < 6; ++depth) {
      // Only the first node of each level gets children, which yields 1 + 6 x 4 = 25 records.
      // Assigning a node's children does not touch the vector that holds the node itself, so level
      // stays valid.
      level->children.assign(4, NodeSpec(static_cast<uint32_t>(depth + 1), 99, 4000));
      level = &level->children[0];
    }
  }
  Bytes sharedTree = EncodeTree(shared, 4);
  // Point every node of a level at the first node's table.
  {
    // Levels lie back to back after the root: level d (1-based) starts at
    // 31 + 4 x 31 x (d - 1) in this layout, except that only node 0 of each
    // level has children; rewrite the others' child fields to share its table.
    for (int depth = 1; depth <= 5; ++depth) {
      const size_t levelStart = 31 + 4 * 31 * static_cast<size_t>(depth - 1);
      const uint8_t* firstRecord = sharedTree.data() + levelStart;
      for (int k = 1; k < 4; ++k) {
        uint8_t* record = sharedTree.data() + levelStart + 31 * static_cast<size_t>(k);
        // The child fields are the last five bytes of a 31-byte record, 26 to 30. At depth 2 the
        // level starts at 31 + 124 = 155, and its second record at 186.
        record[26] = firstRecord[26];
        std::copy(firstRecord + 27, firstRecord + 31, record + 27);
      }
    }
  }
  const struct {
    const char* name;
    Bytes tree;
    // An upper bound, so the cursor may stop earlier. The ends field tells whether WalkEnded must
    // report a cut walk: a node with too many children just has none and leaves it false.
    size_t maxVisits;
    bool ends;
  } cases[] = {
      {"five children", EncodeTree(five, 4), 1, false},
      {"cycle", EncodeTree(cycle, 4), 2, true},
      {"shared child tables", sharedTree, 26, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto map = MapWithTree(c.tree);
    ASSERT_NE(map, nullptr);
    TreeCursor cursor(map.get());
    const std::vector<uint32_t> visited = VisitAll(cursor);
    EXPECT_LE(visited.size(), c.maxVisits);
    EXPECT_EQ(cursor.WalkEnded(), c.ends);
  }
  EXPECT_GE(sink.lines.size(), 3u);
}

} // namespace
