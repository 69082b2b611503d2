#include <gtest/gtest.h>

#include <vector>

#include "tests/maps/RoadNetwork.h"

namespace road_network {
namespace {

// The sanitizer builds (gcc's), some fifty times slower, build the smaller
// networks.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// The overlay writer runs its estimates and witness searches on a pool of
// threads: the routing data must be the same byte for byte whatever the
// number of threads, for one profile and for several, so that a network
// test fails alike on every machine.
TEST(OverlayThreads, RoutingDataIsTheSameOnAnyNumberOfThreads) {
  struct Case {
    uint32_t seed;
    uint32_t directedSegments;
    bool twoMaps;
    uint32_t profileMask;
    uint32_t witnessSettleLimit;
  };
  const std::vector<Case> cases =
      kSanitized ? std::vector<Case>{{7, 1u << 10, false, 0x01, 250}, {9, 1u << 10, true, 0x09, 40}}
                 : std::vector<Case>{{7, 1u << 11, false, 0x01, 250}, {8, 1u << 11, false, 0xFF, 40},
                                     {9, 1u << 11, true, 0x09, 40}};
  for (const Case& c : cases) {
    NetworkOptions options;
    options.seed = c.seed;
    options.directedSegments = c.directedSegments;
    options.twoMaps = c.twoMaps;
    const Network network = Network::Generate(options);
    OverlayOptions overlay;
    overlay.profileMask = c.profileMask;
    overlay.witnessSettleLimit = c.witnessSettleLimit;
    for (uint32_t map = 0; map < network.maps.size(); ++map) {
      overlay.threads = 1;
      const Overlay one = BuildOverlay(network, map, overlay);
      ASSERT_GT(one.shortcuts, 0u);
      overlay.threads = 3;
      const Overlay many = BuildOverlay(network, map, overlay);
      EXPECT_EQ(many.shortcuts, one.shortcuts) << "seed " << c.seed << ", map " << map;
      EXPECT_TRUE(many.data == one.data) << "seed " << c.seed << ", map " << map;
      EXPECT_EQ(many.vertexOffset, one.vertexOffset) << "seed " << c.seed << ", map " << map;
    }
  }
}

} // namespace
} // namespace road_network
