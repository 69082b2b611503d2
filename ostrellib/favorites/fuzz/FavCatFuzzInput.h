// Feeds one input to the category database reader: the bytes become a
// category file that is opened (and so upgraded), then read through every
// query. Shared by the libFuzzer target and the replay test.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ostrellib::favorites {

// Returns how many favourites the queries found (so the work is not optimised away).
int32_t FuzzCategoryInput(const uint8_t* data, size_t size);

} // namespace ostrellib::favorites
