// The widget-record fuzz input: one byte-string split into three records (a
// root's base record, its variant and a child's record), packed into a
// container and read mapped and as a stream through the reader, the factory,
// variants, the tree index, layout and drawing, and shown as a screen of a
// control set whose walks, dirty collection and copies then run over it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ostrellib::ui::fuzz {

// The input as the three records it holds.
struct FuzzRecords {
  std::vector<uint8_t> root, variant, child;
};
FuzzRecords SplitFuzzInput(const uint8_t* data, size_t size);
// The bytes that split into the three records.
std::vector<uint8_t> JoinFuzzInput(const FuzzRecords& records);

// Runs the input in both modes; returns how many widgets loaded.
int FuzzWidgetRecords(const uint8_t* data, size_t size);

// Widget ids the records use.
uint32_t FuzzRootId();
inline constexpr uint32_t kFuzzChildId = 2;
inline constexpr uint32_t kFuzzOtherId = 3;
inline constexpr uint32_t kFuzzVariant = 1;

} // namespace ostrellib::ui::fuzz
