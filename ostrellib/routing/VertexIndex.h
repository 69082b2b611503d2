// Small dense numbers for vertex keys: the first key asked for gets 0, the
// next new one 1, and so on; a key keeps its number for the index's life.
// The search keeps its records and the graph its decoded vertices in arrays
// by these numbers, so the inner loops index arrays instead of hashing
// keys. A number names a key, not what the key's map holds: it stays valid
// when the map set changes (what was decoded for it does not).
//
// Threads: one index per graph, on the graph's thread.
#pragma once

#include <cstdint>
#include <vector>

#include "ostrellib/journey/VertexKey.h"

namespace ostrellib::routing {

class VertexIndex {
public:
  static constexpr uint32_t kNone = 0xFFFFFFFFu;

  VertexIndex();

  // The key's number, given one when it has none.
  uint32_t Of(const VertexKey& key);
  // The key's number; kNone when it has none.
  uint32_t Find(const VertexKey& key) const;
  const VertexKey& KeyAt(uint32_t index) const { return keys_[index]; }
  uint32_t Size() const { return static_cast<uint32_t>(keys_.size()); }

private:
  // Open addressing with linear probing; a slot holds its key's number plus
  // one (0: empty), the key itself sits in keys_.
  size_t SlotOf(const VertexKey& key) const;
  void Grow();

  std::vector<VertexKey> keys_;
  std::vector<uint32_t> slots_;
};

} // namespace ostrellib::routing
