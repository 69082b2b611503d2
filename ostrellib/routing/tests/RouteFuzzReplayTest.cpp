// Replays the route calculator's fuzz seeds and a bounded stream of random
// mutations of them (the libFuzzer target runs the same function with
// coverage guidance in the clang fuzzing build).
#include <gtest/gtest.h>

#include <random>

#include "ostrellib/routing/tests/RouteFuzzInput.h"

namespace {

TEST(RouteFuzzReplay, SeedsAndMutationsCalculateWithoutFault) {
  const std::vector<route_fuzz::Bytes> seeds = route_fuzz::RouteFuzzSeeds();
  ASSERT_GE(seeds.size(), 5u);
  for (size_t i = 0; i < seeds.size(); ++i) {
    // The connected grid has a route between the points for every profile.
    EXPECT_TRUE(route_fuzz::FuzzRouteInput(seeds[i].data(), seeds[i].size())) << i;
  }
  std::mt19937 random(20261217);
  for (int round = 0; round < 300; ++round) {
    route_fuzz::Bytes input = seeds[round % seeds.size()];
    const int flips = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < flips; ++i) {
      const size_t at = random() % input.size();
      switch (random() % 4) {
        case 0: input[at] ^= static_cast<uint8_t>(1u << (random() % 8)); break;
        case 1: input[at] = static_cast<uint8_t>(random()); break;
        case 2: input.resize(at + 1); break;
        default: input.insert(input.begin() + static_cast<std::ptrdiff_t>(at), static_cast<uint8_t>(random())); break;
      }
    }
    route_fuzz::FuzzRouteInput(input.data(), input.size());
  }
  // Empty and tiny inputs.
  route_fuzz::FuzzRouteInput(nullptr, 0);
  const uint8_t one = 9;
  route_fuzz::FuzzRouteInput(&one, 1);
}

} // namespace
