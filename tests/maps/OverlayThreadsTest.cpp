#include <gtest/gtest.h>

#include <vector>

#include "tests/maps/RoadNetwork.h"

namespace road_network {
namespace {

// The sanitizer builds run some fifty to a hundred times slower: the plain
// build compares the overlays, the thread-sanitizer build checks the threads
// on one network (of the smallest that runs the searches of a contraction
// on the pool), and the address-sanitizer build leaves it out.
#if defined(__SANITIZE_ADDRESS__)
#define LMV_ADDRESS_SANITIZER 1
#elif defined(__SANITIZE_THREAD__)
#define LMV_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LMV_ADDRESS_SANITIZER 1
#elif __has_feature(thread_sanitizer)
#define LMV_THREAD_SANITIZER 1
#endif
#endif
#ifdef LMV_ADDRESS_SANITIZER
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#ifdef LMV_THREAD_SANITIZER
constexpr bool kThreadSanitizer = true;
#else
constexpr bool kThreadSanitizer = false;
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
  if (kAddressSanitizer) {
    GTEST_SKIP() << "the plain build compares the overlays";
  }
  const std::vector<Case> cases =
      kThreadSanitizer ? std::vector<Case>{{9, 1u << 11, true, 0x09, 40}}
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
