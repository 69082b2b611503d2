// One route calculation between two fixed points over a small fixed road
// grid whose road attributes and routing data come from the input: shared
// by the libFuzzer target and its replay test.
//
// Input: byte 0 the profile (mod 12); then, for each of the seven roads, a
// 16-bit little-endian length (at most 510) and that many attribute bytes;
// the rest is the routing data ("ROUT"), when any.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace route_fuzz {

inline constexpr size_t kRoadCount = 7;

using Bytes = std::vector<uint8_t>;

// True when a route was found.
bool FuzzRouteInput(const uint8_t* data, size_t size);

Bytes EncodeRouteFuzzInput(uint8_t profile, const std::vector<Bytes>& attributes, const Bytes& routing);

// Well-formed inputs: the grid's connected roads without an overlay, and
// with a small overlay over their digitised directions.
std::vector<Bytes> RouteFuzzSeeds();

} // namespace route_fuzz
