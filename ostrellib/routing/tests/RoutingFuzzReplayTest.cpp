// Replays well-formed inputs and a bounded stream of random mutations of
// them through the routing fuzz functions (the libFuzzer targets run the
// same functions with coverage guidance in the clang fuzzing build). A
// failure is a crash, a sanitizer report or a hang (the test's time-out).
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "ostrellib/routing/fuzz/RoutingFuzzInput.h"
#include "ostrellib/routing/tests/RoutingFixtures.h"
#include "tests/support/SeedMutations.h"

using map_writer::Bytes;

namespace {

// Only the low 16 bits are kept, so offsets and sizes in a seed must stay below 65536.
void PutLe16(Bytes& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

// Two vertices: A (road 1) with edges to B, B (road 3) with an edge back.
Bytes VertexSeed(uint8_t profile, uint8_t options) {
  // The targets stay 0 until B's offset is known. The masks open different edges: 0xFF covers all
  // eight profile slots, 0x81 slots 0 and 7, 0x01 slot 0 only.
  routing_test::VertexSpec a{1, 1, 0, {}, {routing_test::EdgeSpec{0, 1, {{0xFF, 300}}, std::nullopt, {}},
                                           routing_test::EdgeSpec{0, 3, {{0x81, 200}}, 4u, {}},
                                           routing_test::EdgeSpec{0, 1, {{0x01, 250}}, std::nullopt, {2u, 3u}}}};
  // Targets have a fixed width of 30 bits, so filling them in later leaves A's size unchanged. A
  // takes 381 bits, padded to 48 bytes, which puts B at 52.
  const uint32_t b = 4 + static_cast<uint32_t>(routing_test::EncodeVertex(a).size());
  for (auto& edge : a.edges) {
    edge.target = b;
  }
  routing_test::VertexSpec vb{3, 1, 2, {4}, {routing_test::EdgeSpec{4, 2, {{0xFF, 300}}, std::nullopt, {}}}};
  Bytes seed = {profile, options};
  PutLe16(seed, 4);
  PutLe16(seed, b);
  // Both offsets count from these four zero bytes, which is why A lies at 4.
  seed.insert(seed.end(), 4, 0);
  const Bytes ra = routing_test::EncodeVertex(a);
  const Bytes rb = routing_test::EncodeVertex(vb);
  seed.insert(seed.end(), ra.begin(), ra.end());
  seed.insert(seed.end(), rb.begin(), rb.end());
  return seed;
}

Bytes AttributeSeed(uint8_t profile) {
  routing_test::RoadSpec first;
  first.word0 = routing_test::RoadWord(0, 4, true, true, 0, false, true);
  first.listA = {2};
  first.listB = {2u | (1u << 31) | (1u << 27), 2u | (1u << 28) | (1u << 27)};
  first.headerA = 1u << 18;
  routing_test::RoadSpec second = first;
  // The border bit moves from list A to list B: the first road meets the border with its digitised
  // end, the second with its start. Their crossings below lie 4 units apart.
  second.headerA = 0;
  second.headerB = 1u << 18;
  const Bytes a = routing_test::RoadAttributeBytes(first);
  const Bytes b = routing_test::RoadAttributeBytes(second);
  const Bytes bordA = map_writer::EncodeBorders({{1, 5000, 5000}});
  const Bytes bordB = map_writer::EncodeBorders({{1u | (1u << 31), 5004, 5000}, {2, 0, 0}});
  Bytes seed = {profile};
  // Three lengths are enough, since the last part takes the rest of the seed. They must keep the
  // order in which the parts are appended.
  PutLe16(seed, static_cast<uint32_t>(a.size()));
  PutLe16(seed, static_cast<uint32_t>(b.size()));
  PutLe16(seed, static_cast<uint32_t>(bordA.size()));
  for (const Bytes* part : {&a, &b, &bordA, &bordB}) {
    seed.insert(seed.end(), part->begin(), part->end());
  }
  return seed;
}

using FuzzFunction = size_t (*)(const uint8_t*, size_t);

// The run is limited by time, so the number of inputs varies with the machine even though the
// random seed is fixed. The fuzz function's own result is dropped, because a mutated input may
// rightly yield 0.
void Mutate(FuzzFunction fuzz, const std::vector<Bytes>& seeds, uint32_t seed, int seconds) {
  // Several values sit at field limits of the vertex record: 0xFFF fills the 12-bit edge count,
  // 0x3FFFFFFF the 30-bit target, and 0x40000000 is one more than that.
  const std::vector<uint32_t> boundary = {0, 1, 4, 0xFF, 0xFFF, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu, 0x40000000u, 0x3FFFFFFF};
  EXPECT_GT(lmv::testing::MutateSeeds(seeds, [fuzz](const uint8_t* data, size_t size) { fuzz(data, size); }, seed,
                                      std::chrono::seconds(seconds), boundary),
            0);
}

TEST(RoutingFuzzReplay, VertexRecordSeedsSearch) {
  for (uint8_t profile : {0, 1, 7, 9}) {
    for (uint8_t options : {0, 1, 2, 3}) {
      const Bytes seed = VertexSeed(profile, options);
      // A result of 0 would mean that the seed no longer gets through, and the mutations would
      // then start from useless input.
      EXPECT_GT(routing_fuzz::FuzzVertexRecords(seed.data(), seed.size()), 0u);
    }
  }
}

TEST(RoutingFuzzReplay, VertexRecordMutations) {
  Mutate(routing_fuzz::FuzzVertexRecords, {VertexSeed(0, 0), VertexSeed(0, 3), VertexSeed(9, 1)}, 1, 3);
}

TEST(RoutingFuzzReplay, RoadAttributeSeedsSearch) {
  for (uint8_t profile : {0, 3, 9}) {
    const Bytes seed = AttributeSeed(profile);
    EXPECT_GT(routing_fuzz::FuzzRoadAttributes(seed.data(), seed.size()), 0u);
  }
}

TEST(RoutingFuzzReplay, RoadAttributeMutations) {
  Mutate(routing_fuzz::FuzzRoadAttributes, {AttributeSeed(0), AttributeSeed(9)}, 2, 3);
}

} // namespace
