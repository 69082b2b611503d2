// Replays well-formed maps and a bounded stream of random mutations of them
// through the element, tree and address readers (the libFuzzer targets run
// the same functions with coverage guidance in the clang fuzzing build).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>

#include "ostrellib/address/fuzz/MapFuzzInput.h"
#include "tests/maps/MapWriter.h"
#include "tests/support/SeedMutations.h"
#include "tests/support/TempFolder.h"

using namespace map_writer;

namespace {

Bytes GrafSeed(uint8_t layout) {
  MapParams params;
  params.formatVersion = 8;
  params.idWidth = 20;
  params.valueWidth = 16;
  params.singleValueWidth = 12;
  params.valueCountWidth = 6;
  params.roadFlag = 1;
  params.bounds = MapBounds{0, 0, 0, 0};
  // Bytes 1 to 6 repeat the params set above (version 8, widths 20, 16, 12 and 6, road flag 1).
  // Change both together, or the header no longer describes the records behind it.
  Bytes seed = {layout, 8, 20, 16, 12, 6, 1, 0x35, 0x0C, 0, 0, 0};
  GrafWriter graf(params);
  ElementSpec road;
  road.kind = 0xA2;
  road.flags = 0x04 | 0x02 | 0x40 | 0x20;
  road.roadAttributes = Bytes(300, 9);
  road.references = {1, 2, 3};
  road.id = 77;
  road.values = {1, 2};
  road.shape.Point(MapPoint{400, 400}).Point(MapPoint{4000, 40}, PointCode::kRepeat100).NewPart()
      .Point(MapPoint{8, 8, }).Rect(MapPoint{0, 0}, MapPoint{40, 40}).End();
  graf.Add(road);
  ElementSpec label;
  label.kind = 0xC0;
  label.flags = 0x04 | 0x02;
  label.name = "Label";
  label.values = {5};
  label.shape = Shape::Line({MapPoint{12, 12}});
  graf.Add(label);
  ElementSpec area;
  area.kind = 0x71;
  area.flags = 0x02;
  area.values = {3};
  area.shape = Shape::Line({MapPoint{16, 16}, MapPoint{20, 24}});
  graf.Add(area);
  seed.insert(seed.end(), graf.Data().begin(), graf.Data().end());
  return seed;
}

// One root, three children and two default leaves under each child make 1 + 3 + 6 = 10 nodes, the
// number SeedsReadFully expects back for each layout.
Bytes TreeSeed(uint8_t layout) {
  TreeNodeSpec root;
  root.end = 100;
  root.rect = MapBounds{0, 0, 4000, 4000};
  root.categories1 = Bytes{1, 2, 3};
  for (uint32_t i = 0; i < 3; ++i) {
    TreeNodeSpec child;
    child.first = i;
    child.end = i + 10;
    child.categories2 = Bytes{4};
    child.children.resize(2);
    root.children.push_back(child);
  }
  // The leading 4 must match the 4 passed to EncodeTree below.
  Bytes seed = {4, layout};
  const Bytes tree = EncodeTree(root, 4);
  seed.insert(seed.end(), tree.begin(), tree.end());
  return seed;
}

// Joins three name sections behind two 16-bit little-endian lengths. The third section has no
// length, as it takes the rest of the input; a first or second section of 65536 bytes or more
// would not fit its length field. Nested Add calls hang a name's ending below its beginning, so
// "Pra" and "ha" form one name across two nodes.
Bytes AddressSeed() {
  NameSectionWriter municipalities;
  municipalities.Add(municipalities.Add(municipalities.Root(), u"Pra"), u"ha");
  NameSectionWriter streets;
  streets.Add(streets.Add(streets.Root(), u"Na "), u"Poříčí");
  NameSectionWriter numbers;
  numbers.Add(numbers.Root(), u"1");
  const size_t first = municipalities.Data().size();
  const size_t second = streets.Data().size();
  Bytes seed = {static_cast<uint8_t>(first), static_cast<uint8_t>(first >> 8), static_cast<uint8_t>(second),
                static_cast<uint8_t>(second >> 8)};
  for (const Bytes* part : {&municipalities.Data(), &streets.Data(), &numbers.Data()}) {
    seed.insert(seed.end(), part->begin(), part->end());
  }
  return seed;
}

using FuzzFunction = size_t (*)(const uint8_t*, size_t);

// Mutated seeds for a bounded time; a failure is a crash, a sanitizer report
// or a hang (the test's time-out).
void Mutate(size_t (*fuzz)(const uint8_t*, size_t), const std::vector<Bytes>& seeds, uint32_t seed, int seconds) {
  const std::vector<uint32_t> boundary = {0, 1, 3, 4, 0xFF, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu, 0xFFFF, 2049, 31, 13};
  // The functions' results are dropped, since a mutated input has no known result to compare with.
  EXPECT_GT(lmv::testing::MutateSeeds(seeds, [fuzz](const uint8_t* data, size_t size) { fuzz(data, size); }, seed,
                                      std::chrono::seconds(seconds), boundary),
            0);
}

TEST(MapFuzzReplay, SeedsReadFully) {
  for (uint8_t layout : {0, 1, 2}) {
    // The seed is built twice, once for the pointer and once for the size. This works because the
    // builders are deterministic and both temporaries live until the end of the full expression.
    EXPECT_GT(map_fuzz::FuzzGrafInput(GrafSeed(layout).data(), GrafSeed(layout).size()), 0u);
    EXPECT_EQ(map_fuzz::FuzzTreeInput(TreeSeed(layout).data(), TreeSeed(layout).size()), 10u);
  }
  EXPECT_GT(map_fuzz::FuzzAddressInput(AddressSeed().data(), AddressSeed().size()), 0u);
  for (FuzzFunction fuzz : {&map_fuzz::FuzzGrafInput, &map_fuzz::FuzzTreeInput, &map_fuzz::FuzzAddressInput}) {
    fuzz(nullptr, 0);
    // Three bytes are fewer than the 12-byte graf header and the four length bytes of an address
    // seed, so for those two the input ends inside the header.
    const uint8_t few[3] = {1, 2, 3};
    fuzz(few, sizeof few);
  }
}

// The fuzz targets' committed corpus: the seeds above and inputs the fuzzers found.
std::vector<Bytes> Corpus(const char* kind) {
  const char* source = std::getenv("LMV_SOURCE_DIR");
  EXPECT_NE(source, nullptr);
  std::vector<Bytes> inputs;
  // ASSERT_NE cannot be used in a function that returns a value, so the missing variable is
  // recorded as a failure above and the function leaves here before building a path from null.
  if (source == nullptr) {
    return inputs;
  }
  const std::filesystem::path folder = std::filesystem::path(source) / "ostrellib/address/fuzz/corpus" / kind;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string text = lmv::testing::ReadWholeFile(entry.path().string());
    inputs.emplace_back(text.begin(), text.end());
  }
  // An empty folder fails here; otherwise the replay loops would pass without running anything.
  EXPECT_GE(inputs.size(), 1u) << folder;
  return inputs;
}

TEST(MapFuzzReplay, CorpusReplays) {
  for (const Bytes& input : Corpus("graf")) {
    map_fuzz::FuzzGrafInput(input.data(), input.size());
  }
  for (const Bytes& input : Corpus("tree")) {
    map_fuzz::FuzzTreeInput(input.data(), input.size());
  }
  for (const Bytes& input : Corpus("address")) {
    map_fuzz::FuzzAddressInput(input.data(), input.size());
  }
}

TEST(MapFuzzReplay, BoundedGrafMutations) {
  std::vector<Bytes> seeds = Corpus("graf");
  seeds.push_back(GrafSeed(0));
  // Random seed 1, for three seconds. Each mutation test has its own seed number, and their time
  // limits add up to seven seconds.
  Mutate(&map_fuzz::FuzzGrafInput, seeds, 1, 3);
}

TEST(MapFuzzReplay, BoundedTreeMutations) {
  std::vector<Bytes> seeds = Corpus("tree");
  seeds.push_back(TreeSeed(0));
  Mutate(&map_fuzz::FuzzTreeInput, seeds, 2, 2);
}

TEST(MapFuzzReplay, BoundedAddressMutations) {
  std::vector<Bytes> seeds = Corpus("address");
  seeds.push_back(AddressSeed());
  Mutate(&map_fuzz::FuzzAddressInput, seeds, 3, 2);
}

} // namespace
