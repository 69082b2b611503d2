/*
 * Numbers vertex keys through a hash table whose slots refer into keys_; growth rebuilds the slots
 * from keys_, so numbers never change.
 */
#include "ostrellib/routing/VertexIndex.h"

namespace ostrellib::routing {

namespace {

// A power of two, which doubling in Grow preserves, so size - 1 serves as the probe mask.
constexpr size_t kFirstSlots = 1024;

} // namespace

VertexIndex::VertexIndex() : slots_(kFirstSlots, 0) {}

size_t VertexIndex::SlotOf(const VertexKey& key) const {
  const size_t mask = slots_.size() - 1;
  const uint64_t h = (uint64_t{key.mapId} << 32 | key.vertexId) * 0x9E3779B97F4A7C15ull;
  size_t i = static_cast<size_t>(h >> 32) & mask;
  // Ends because Of leaves at least half the slots 0.
  while (slots_[i] != 0 && !(keys_[slots_[i] - 1] == key)) {
    i = (i + 1) & mask;
  }
  return i;
}

uint32_t VertexIndex::Find(const VertexKey& key) const {
  const uint32_t slot = slots_[SlotOf(key)];
  return slot != 0 ? slot - 1 : kNone;
}

uint32_t VertexIndex::Of(const VertexKey& key) {
  size_t i = SlotOf(key);
  if (slots_[i] != 0) {
    return slots_[i] - 1;
  }
  if (2 * (keys_.size() + 1) > slots_.size()) {
    Grow();
    // Growing rehashes the slots, so the earlier position is stale.
    i = SlotOf(key);
  }
  keys_.push_back(key);
  slots_[i] = static_cast<uint32_t>(keys_.size());
  return static_cast<uint32_t>(keys_.size() - 1);
}

void VertexIndex::Grow() {
  slots_.assign(slots_.size() * 2, 0);
  for (uint32_t k = 0; k < keys_.size(); ++k) {
    slots_[SlotOf(keys_[k])] = k + 1;
  }
}

} // namespace ostrellib::routing
