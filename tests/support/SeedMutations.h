// Bounded random mutation of fuzz seeds, for the replay tests that run the
// fuzz targets' entry points in every build (the libFuzzer targets
// themselves run only in the sanitizer build).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace lmv::testing {

using FuzzEntry = std::function<void(const uint8_t* data, std::size_t size)>;

// Calls `fuzz` on mutated copies of the seeds until `duration` has passed:
// 1 to 4 edits each (a bit flipped, a 2- or 4-byte word overwritten with one
// of `boundaryValues`, the input cut, a byte inserted, a byte replaced). Each
// input is passed as an exact-size copy, so a read beyond it is an address
// fault under the sanitizers. Returns the number of calls; a failure is a
// crash, a sanitizer report or a hang (the test's time-out).
int MutateSeeds(const std::vector<std::vector<uint8_t>>& seeds, const FuzzEntry& fuzz, uint32_t randomSeed,
                std::chrono::milliseconds duration, const std::vector<uint32_t>& boundaryValues);

} // namespace lmv::testing
