// One run of the archive reader over arbitrary bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace agent {
void FuzzFpakArchive(const uint8_t* data, size_t size);
} // namespace agent
