// Feeds one input to the image loaders, in memory (a block of exactly the
// input's length) and as a stream, or to a picture-file decoder or the
// inflate stream, and works the decoded image a little.
// Shared by the libFuzzer targets and the replay test.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ostrellib::graphic {

// Each returns how many of the two forms decoded (0 to 2). FuzzApiInput
// passes over pictures that claim more than 2^16 pixels.
int FuzzApiInput(const uint8_t* data, size_t size);
int FuzzBmpInput(const uint8_t* data, size_t size);

// A whole PNG or GIF file held in memory: 1 when it decodes, else 0. Both
// pass over pictures that claim more than 2^16 pixels.
int FuzzPngInput(const uint8_t* data, size_t size);
int FuzzGifInput(const uint8_t* data, size_t size);
// The first byte chooses the framing (bit 0: gzip, else zlib) and the
// feeding (bit 1: in pieces of (byte >> 2) + 1 bytes under an input limit,
// else all at once); the rest is the compressed stream. 1 when it inflates
// to its end, else 0.
int FuzzInflateInput(const uint8_t* data, size_t size);

} // namespace ostrellib::graphic
