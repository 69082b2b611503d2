// Feeds one input to the overlay graph and the search inside otherwise valid
// maps written by the tests' map writer. Shared by the libFuzzer targets and
// the replay tests. Each returns the number of search steps taken.
#pragma once

#include <cstddef>
#include <cstdint>

namespace routing_fuzz {

// Byte 0 the profile, byte 1 options (bit 0: vertex cache, bit 1: a turn
// penalty on the source), bytes 2-5 the source and target record offsets
// (16 bits each); the rest is the routing data, searched between the two.
size_t FuzzVertexRecords(const uint8_t* data, size_t size);
// Byte 0 the profile, bytes 1-6 three 16-bit lengths; then the road
// attributes of road 1 of the first map, of road 1 of the second map, the
// first map's "BORD" section, and the rest the second map's "BORD".
// Searched between the two roads and around them.
size_t FuzzRoadAttributes(const uint8_t* data, size_t size);

} // namespace routing_fuzz
