// Writing shape chains: part numbering, points and bounds, growth in whole
// steps, fixed areas that fill up, copies of parts, and chain sizes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "ostrellib/geomath/ShapeBuilder.h"
#include "ostrellib/geomath/ShapeChain.h"
#include "ostrellib/geomath/tests/ShapeChainFixture.h"

namespace {

using geomath_test::AsChain;
using geomath_test::ChainWords;
using geomath_test::PartSpec;
using geomath_test::ReadChain;

// Latitudes and count words can carry these two bits beside their value. Bounds that the builder
// works out leave them off, while CopyPart keeps them.
constexpr uint32_t kFlag30 = 0x40000000;
constexpr uint32_t kFlag31 = 0x80000000;

// The builder must hold at least one part: ReadChain reads through the pointer before it tests
// anything, and Chain() is null until a part is begun.
std::vector<uint32_t> FirstWords(const ShapeBuilder& builder) {
  std::vector<uint32_t> words;
  for (const PartSpec& part : ReadChain(builder.Chain())) {
    words.push_back(part.kind);
  }
  return words;
}

TEST(ShapeChainTest, SizeWalksToThePartMarkedLast) {
  EXPECT_EQ(ShapeChainSize(nullptr), 0u);
  // The first part takes 24 + 2 * 8 = 40 bytes; its count word also carries flag 31, which must
  // not be taken for part of the count. The second is a bare header of 24 bytes, and its first
  // word of 1 ends the chain, so the third part is not counted.
  const std::vector<uint32_t> two =
      ChainWords({{2, {}, {{1, 2}, {3, 4}}, kFlag31}, {1, {}, {}}, {0, {}, {{5, 6}}}});
  EXPECT_EQ(ShapeChainSize(AsChain(two)), 40u + 24u);
  const std::vector<uint32_t> one = ChainWords({{1, {}, {{1, 2}, {3, 4}, {5, 6}}}});
  EXPECT_EQ(ShapeChainSize(AsChain(one)), 48u);
}

// A part's first word is the number of parts from it to the end, so adding a part raises the words
// of those before it: {1} becomes {2, 1}, then {3, 2, 1}.
TEST(ShapeBuilderTest, PartsAreNumberedFromTheEnd) {
  ShapeBuilder builder(16384);
  EXPECT_EQ(builder.Chain(), nullptr);
  EXPECT_EQ(builder.LastPoint(), nullptr);
  ASSERT_TRUE(builder.BeginPart());
  ASSERT_TRUE(builder.BeginPart());
  EXPECT_EQ(FirstWords(builder), (std::vector<uint32_t>{2, 1}));
  ASSERT_TRUE(builder.AddPoint({10, 20}));
  ASSERT_TRUE(builder.AddRectPart({1, 2 | kFlag31}, {3, 4 | kFlag30}));
  EXPECT_EQ(FirstWords(builder), (std::vector<uint32_t>{3, 2, 1}));
  EXPECT_EQ(builder.PartCount(), 3u);
  EXPECT_EQ(builder.PointCount(), 1u);
  // The current part is the rectangle just added. It holds no points, while PointCount() covers
  // the whole chain and still gives 1.
  EXPECT_EQ(builder.CurrentCount(), 0u);
  EXPECT_EQ(builder.Used(), 3 * 24u + 8u);
  EXPECT_EQ(ShapeChainSize(builder.Chain()), builder.Used());
  const std::vector<PartSpec> parts = ReadChain(builder.Chain());
  EXPECT_EQ(parts[0].bounds, GeoRect{});
  EXPECT_TRUE(parts[0].points.empty());
  EXPECT_EQ(parts[1].bounds, (GeoRect{10, 20, 10, 20}));
  EXPECT_EQ(parts[2].bounds, (GeoRect{1, 2, 3, 4}));  // the corners without flags
  EXPECT_TRUE(parts[2].points.empty());
}

TEST(ShapeBuilderTest, PointsGrowTheirPartsBoundsAndKeepTheirFlags) {
  ShapeBuilder builder(64);
  ASSERT_TRUE(builder.BeginPart());
  // A first point at (0, 0) counts: later points extend from it.
  const GeoPoint points[] = {{0, 0}, {10, 5 | kFlag31}, {-3, 2}, {4, 9 | kFlag30}};
  for (const GeoPoint& p : points) {
    ASSERT_TRUE(builder.AddPoint(p));
    ASSERT_EQ(*builder.LastPoint(), p);
  }
  const std::vector<PartSpec> parts = ReadChain(builder.Chain());
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0].kind, 1u);
  // Longitudes run from -3 to 10. Latitudes run from 0 to 9 once the flags are taken off; left in,
  // 5 | kFlag31 would win as the largest.
  EXPECT_EQ(parts[0].bounds, (GeoRect{-3, 0, 10, 9}));
  EXPECT_EQ(parts[0].points, std::vector<GeoPoint>(std::begin(points), std::end(points)));
  EXPECT_EQ(builder.PointCount(), 4u);
}

TEST(ShapeBuilderTest, AddPointIfNewSkipsTheSamePlace) {
  ShapeBuilder builder(64);
  ASSERT_TRUE(builder.BeginPart());
  EXPECT_TRUE(builder.AddPointIfNew({5, 6}));
  EXPECT_FALSE(builder.AddPointIfNew({5, 6}));
  EXPECT_FALSE(builder.AddPointIfNew({5, 6 | kFlag31 | kFlag30}));  // only flags differ
  EXPECT_TRUE(builder.AddPointIfNew({5, 7}));
  EXPECT_TRUE(builder.AddPointIfNew({5, 6}));  // not the last point any more
  EXPECT_EQ(builder.CurrentCount(), 3u);
  // A new part has no last point yet.
  ASSERT_TRUE(builder.BeginPart());
  EXPECT_TRUE(builder.AddPointIfNew({5, 6}));
  // Three points went into the first part and one into the second, although its place equals the
  // last one of the first part.
  EXPECT_EQ(builder.PointCount(), 4u);
}

TEST(ShapeBuilderTest, APointNeedsAPart) {
  ShapeBuilder builder(64);
  EXPECT_FALSE(builder.AddPoint({1, 2}));
  EXPECT_FALSE(builder.AddPointIfNew({1, 2}));
  // A refused point leaves no trace, neither bytes nor a count.
  EXPECT_EQ(builder.Used(), 0u);
  EXPECT_EQ(builder.PointCount(), 0u);
}

// The new capacity is (used + step + bytes + 8) / step whole steps. A chain's
// size is always a multiple of 8, so 16,376 used and 12 reserved stand for the
// classic 16,380 used and 8 reserved: the same sum, the same 32,768.
TEST(ShapeBuilderTest, GrowthInWholeSteps) {
  struct Case {
    uint32_t step, used, reserve;
    uint32_t capacity;
  };
  const Case cases[] = {
      {16384, 16376, 12, 32768},
      {16384, 16376, 8, 16384},   // fits as it is
      {16384, 24, 16376, 32768},  // (24 + 16,384 + 16,376 + 8) / 16,384 = 2 steps
      {16384, 24, 16360, 16384},
      {100, 96, 500, 700},        // (96 + 100 + 500 + 8) / 100 = 7 steps
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.step << ", " << c.used << ", " << c.reserve);
    ShapeBuilder builder(c.step);
    ASSERT_TRUE(builder.BeginPart());
    // The header takes 24 bytes and a point 8, so a case's used value must be 24 plus a multiple
    // of 8, or the check after the loop fails. 96 needs nine points, 16,376 needs 2,044.
    while (builder.Used() < c.used) {
      ASSERT_TRUE(builder.AddPoint({static_cast<int32_t>(builder.Used()), 1}));
    }
    ASSERT_EQ(builder.Used(), c.used);
    ASSERT_EQ(builder.Capacity() % c.step, 0u);
    // Growing may move the buffer, so the bytes are saved by value rather than by pointer.
    const std::vector<uint8_t> before(builder.Data(), builder.Data() + builder.Used());
    // A request that ends exactly at the capacity still fits: 24 + 16,360 and 16,376 + 8 both make
    // 16,384 and leave it alone.
    ASSERT_TRUE(builder.Reserve(c.reserve));
    EXPECT_EQ(builder.Capacity(), c.capacity);
    EXPECT_EQ(builder.Used(), c.used);
    EXPECT_EQ(std::vector<uint8_t>(builder.Data(), builder.Data() + builder.Used()), before);
  }
}

TEST(ShapeBuilderTest, GrowthAcrossManyStepsKeepsTheChain) {
  ShapeBuilder builder(16384);
  std::vector<GeoPoint> expected;
  ASSERT_TRUE(builder.BeginPart());
  // The chain comes to 24 + 10,000 * 8 = 80,024 bytes, which is more than four steps of 16,384, so
  // the buffer has to grow several times while the part is being written.
  for (int32_t i = 0; i < 10000; ++i) {
    const GeoPoint p{i, static_cast<uint32_t>(i * 3) | (i % 7 == 0 ? kFlag31 : 0)};
    ASSERT_TRUE(builder.AddPoint(p));
    expected.push_back(p);
  }
  EXPECT_EQ(builder.Capacity() % 16384, 0u);
  EXPECT_GE(builder.Capacity(), builder.Used());
  const std::vector<PartSpec> parts = ReadChain(builder.Chain());
  EXPECT_EQ(parts[0].points, expected);
  EXPECT_EQ(parts[0].bounds, (GeoRect{0, 0, 9999, 29997}));
}

TEST(ShapeBuilderTest, AFixedAreaThatIsFullRefusesAndKeepsWhatWasWritten) {
  // Room for a header, two points and 20 bytes more, 60 in all. After the two points 20 bytes are
  // left: too few for a header, enough for two further points, and then 4 remain.
  alignas(8) uint8_t area[24 + 2 * 8 + 20] = {};
  ShapeBuilder builder(area, 24 + 2 * 8 + 20);
  ASSERT_TRUE(builder.BeginPart());
  ASSERT_TRUE(builder.AddPoint({1, 1}));
  ASSERT_TRUE(builder.AddPoint({2, 2}));
  const uint32_t used = builder.Used();
  EXPECT_FALSE(builder.BeginPart());                       // 24 bytes do not fit in 20
  EXPECT_FALSE(builder.AddRectPart({0, 0}, {1, 1}));
  EXPECT_FALSE(builder.CopyPart(*builder.Chain()));
  // The three refusals must not use up room or count a part, or the points that follow would no
  // longer fit or would land in the wrong part.
  EXPECT_EQ(builder.Used(), used);
  EXPECT_EQ(builder.PartCount(), 1u);
  EXPECT_TRUE(builder.AddPoint({3, 3}));
  EXPECT_TRUE(builder.AddPoint({4, 4}));
  EXPECT_FALSE(builder.AddPoint({5, 5}));                  // 4 bytes left
  EXPECT_FALSE(builder.Reserve(5));
  EXPECT_EQ(builder.Capacity(), 60u);
  EXPECT_EQ(builder.Data(), area);
  EXPECT_EQ(ReadChain(builder.Chain())[0].points, (std::vector<GeoPoint>{{1, 1}, {2, 2}, {3, 3}, {4, 4}}));
  // Rewinding starts again in the same area; clearing keeps the owner's area.
  builder.Rewind();
  EXPECT_EQ(builder.Used(), 0u);
  EXPECT_EQ(builder.PartCount(), 0u);
  EXPECT_EQ(builder.PointCount(), 0u);
  // With no part written there is no chain to copy, although the area itself is still there.
  EXPECT_EQ(builder.MakeCopy(), nullptr);
  builder.Clear();
  EXPECT_EQ(builder.Data(), area);
  EXPECT_TRUE(builder.BeginPart());
}

TEST(ShapeBuilderTest, SizesBeyondThe32BitRangeAreRefused) {
  ShapeBuilder builder(16384);
  ASSERT_TRUE(builder.BeginPart());
  // With 24 bytes used, the sum would wrap to 8 in 32 bits and look like a request that fits.
  EXPECT_FALSE(builder.Reserve(0xFFFFFFF0u));
  EXPECT_EQ(builder.Capacity(), 16384u);
  // A damaged part claiming 2^30 - 1 points is never copied.
  const std::vector<uint32_t> words = ChainWords({{1, {}, {}, 0x3FFFFFFF}});
  // The part would need 24 + 8 * (2^30 - 1) = 2^33 + 16 bytes, which is just 16 in 32 bits, so the
  // size has to be checked before it is cut down to that width.
  EXPECT_FALSE(builder.CopyPart(*AsChain(words)));
  EXPECT_EQ(builder.PartCount(), 1u);
}

TEST(ShapeBuilderTest, CopyPartCopiesAsItIsAlsoFromItsOwnBuffer) {
  ShapeBuilder builder(32);  // small steps: every copy grows the buffer
  const std::vector<uint32_t> words =
      ChainWords({{1, {1, 2, 30, 40 | kFlag30}, {{1, 2 | kFlag31}, {30, 40}, {5, 6}}, kFlag30}});
  // The part is 24 + 3 * 8 = 48 bytes. By the growth rule the capacity goes from 64 to 128, 160
  // and 224 as the chain reaches 96, 144 and 192 bytes.
  ASSERT_TRUE(builder.CopyPart(*AsChain(words)));
  EXPECT_EQ(builder.PointCount(), 3u);
  EXPECT_EQ(builder.CurrentCount(), 3u);
  EXPECT_EQ(*builder.LastPoint(), (GeoPoint{5, 6}));
  for (int i = 0; i < 3; ++i) {
    const uint8_t* before = builder.Data();
    // The source lies in the very buffer that growth replaces, so a reference into the old memory
    // must not be read after the move.
    ASSERT_TRUE(builder.CopyPart(*builder.Chain()));  // the first part, inside the buffer
    EXPECT_NE(builder.Data(), before);
  }
  const std::vector<PartSpec> parts = ReadChain(builder.Chain());
  ASSERT_EQ(parts.size(), 4u);
  for (size_t i = 0; i < parts.size(); ++i) {
    // The first word is the one field that a copy changes: the four parts are numbered 4, 3, 2, 1.
    EXPECT_EQ(parts[i].kind, 4 - i);
    EXPECT_EQ(parts[i].bounds, (GeoRect{1, 2, 30, 40 | kFlag30}));  // unchanged, flags and all
    EXPECT_EQ(parts[i].countFlags, kFlag30);
    EXPECT_EQ(parts[i].points, (std::vector<GeoPoint>{{1, 2 | kFlag31}, {30, 40}, {5, 6}}));
  }
  EXPECT_EQ(builder.PointCount(), 12u);
  EXPECT_EQ(ShapeChainSize(builder.Chain()), builder.Used());
}

TEST(ShapeBuilderTest, MakeCopyAndClear) {
  ShapeBuilder builder(64);
  EXPECT_EQ(builder.MakeCopy(), nullptr);
  ASSERT_TRUE(builder.BeginPart());
  ASSERT_TRUE(builder.AddPoint({7, 8}));
  const ShapeChainPtr copy = builder.MakeCopy();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::memcmp(copy.get(), builder.Data(), builder.Used()), 0);
  // The copy has memory of its own, which is why it can still be read after the builder is cleared
  // below.
  EXPECT_NE(reinterpret_cast<const uint8_t*>(copy.get()), builder.Data());
  builder.Clear();
  // A buffer the builder allocated itself is given up by Clear(), unlike an area handed in by a
  // caller. The growth step stays, so the next part again gets 64 bytes.
  EXPECT_EQ(builder.Data(), nullptr);
  EXPECT_EQ(builder.Capacity(), 0u);
  EXPECT_EQ(builder.Used(), 0u);
  EXPECT_EQ(builder.GrowthStep(), 64u);
  EXPECT_EQ(ReadChain(copy.get())[0].points, (std::vector<GeoPoint>{{7, 8}}));
  ASSERT_TRUE(builder.BeginPart());  // usable again
  EXPECT_EQ(builder.Capacity(), 64u);
}

} // namespace
