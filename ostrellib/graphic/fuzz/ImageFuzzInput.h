// Feeds one input to the image loaders, in memory (a block of exactly the
// input's length) and as a stream, and works the decoded image a little.
// Shared by the libFuzzer targets and the replay test.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ostrellib::graphic {

// Each returns how many of the two forms decoded (0 to 2). FuzzApiInput
// passes over pictures that claim more than 2^16 pixels.
int FuzzApiInput(const uint8_t* data, size_t size);
int FuzzBmpInput(const uint8_t* data, size_t size);

} // namespace ostrellib::graphic
