// Feeds one input to the map readers inside an otherwise valid map archive
// written by the tests' map writer: element records with parameters from
// the input, an area tree, or the three address name sections. Shared by
// the libFuzzer targets and the replay tests.
#pragma once

#include <cstddef>
#include <cstdint>

namespace map_fuzz {

// Bytes 0-11 choose the layout and the parameters, the rest is "GRAF"
// (plus an index whose entries come from the records' offsets and the input).
size_t FuzzGrafInput(const uint8_t* data, size_t size);
// Byte 0 the category count, byte 1 the layout, the rest is "TREE".
size_t FuzzTreeInput(const uint8_t* data, size_t size);
// Bytes 0-3 cut the rest into "AIMU", "AIST" and "AIHN".
size_t FuzzAddressInput(const uint8_t* data, size_t size);

} // namespace map_fuzz
