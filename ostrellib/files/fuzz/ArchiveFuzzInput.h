// Feeds one input to the container and archive readers: the bytes become a
// file that is opened as a container and as an archive (mapped and copied),
// and every entry is read and sought through. Shared by the libFuzzer target
// and the replay test.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ostrellib::files {

// Returns the number of bytes read from all entries (so the work is not optimised away).
size_t FuzzArchiveInput(const uint8_t* data, size_t size);

} // namespace ostrellib::files
