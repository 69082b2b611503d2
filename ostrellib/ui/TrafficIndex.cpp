/*
 * Stores packed traffic values by table, map tag and element, and copies an element's values out
 * for the caller. Adding, removing and looking up take the lock of the table concerned, and the
 * four public lookups share one private Find that differs only in table and filter. The direction
 * switches act at lookup time, so turning one off hides values without removing them.
 */
#include "ostrellib/ui/TrafficIndex.h"

namespace ostrellib::ui {
namespace {

std::atomic<TrafficIndex*> g_index{nullptr};
std::atomic<uint32_t> g_colourScheme{0};

}  // namespace

TrafficIndex::TrafficIndex() {
  // The array has no initialiser in its declaration, so both switches get their starting value
  // here.
  directions_[0].store(1);
  directions_[1].store(1);
}

void TrafficIndex::Add(Table table, uint8_t mapTag, uint32_t elementId, uint32_t value) {
  Guarded& guarded = tables_[table];
  std::lock_guard<std::mutex> hold(guarded.lock);
  // The entry for a map tag is created on first use. The multimap keeps duplicates, so a value
  // added twice is also found twice.
  guarded.byMap[mapTag].emplace(elementId, value);
}

void TrafficIndex::Remove(Table table, uint8_t mapTag, uint32_t elementId) {
  Guarded& guarded = tables_[table];
  std::lock_guard<std::mutex> hold(guarded.lock);
  // Searching with find rather than operator[] keeps a removal from creating an entry for an
  // unknown map tag.
  const auto map = guarded.byMap.find(mapTag);
  if (map != guarded.byMap.end()) map->second.erase(elementId);
}

void TrafficIndex::Clear(Table table) {
  Guarded& guarded = tables_[table];
  std::lock_guard<std::mutex> hold(guarded.lock);
  guarded.byMap.clear();
}

bool TrafficIndex::DirectionEnabled(uint32_t direction) const {
  return direction < 2 && directions_[direction].load(std::memory_order_relaxed) != 0;
}

void TrafficIndex::EnableDirection(uint32_t direction, bool enabled) {
  if (direction < 2) directions_[direction].store(enabled ? 1 : 0, std::memory_order_relaxed);
}

bool TrafficIndex::Find(Table table, uint8_t mapTag, uint32_t elementId, bool filteredOnly,
                        std::vector<uint32_t>& out) const {
  // Both switches are read once, so a single lookup treats all its values alike even if another
  // thread flips a switch meanwhile.
  const bool enabled[2] = {DirectionEnabled(0), DirectionEnabled(1)};
  const Guarded& guarded = tables_[table];
  std::lock_guard<std::mutex> hold(guarded.lock);
  const auto map = guarded.byMap.find(mapTag);
  if (map != guarded.byMap.end()) {
    const auto [first, last] = map->second.equal_range(elementId);
    for (auto item = first; item != last; ++item) {
      const uint32_t value = item->second;
      // Direction yields a single bit, so the index stays within the two entries. A value of 0x18
      // has bits 3 and 4 set: it needs direction 1 enabled and passes the filter test below.
      if (!enabled[TrafficValue::Direction(value)]) continue;
      if (filteredOnly && !TrafficValue::Filtered(value)) continue;
      out.push_back(value);
    }
  }
  // Values that were in `out` before the call count too, so pass an empty vector to learn about
  // this element alone.
  return !out.empty();
}

bool TrafficIndex::FindA(uint8_t mapTag, uint32_t elementId, bool all, std::vector<uint32_t>& out) const {
  return Find(kA, mapTag, elementId, !all, out);
}
bool TrafficIndex::FindB(uint8_t mapTag, uint32_t elementId, std::vector<uint32_t>& out) const {
  return Find(kB, mapTag, elementId, false, out);
}
bool TrafficIndex::FindC(uint8_t mapTag, uint32_t elementId, std::vector<uint32_t>& out) const {
  return Find(kC, mapTag, elementId, false, out);
}
bool TrafficIndex::FindD(uint8_t mapTag, uint32_t elementId, std::vector<uint32_t>& out) const {
  return Find(kD, mapTag, elementId, false, out);
}

// The swap is one atomic step, but the previous index is not deleted: its owner must keep it alive
// while any thread may still use a pointer it loaded earlier.
TrafficIndex* SetTrafficIndex(TrafficIndex* index) { return g_index.exchange(index); }
TrafficIndex* CurrentTrafficIndex() { return g_index.load(); }

uint32_t TrafficColourScheme() { return g_colourScheme.load(std::memory_order_relaxed); }
void SetTrafficColourScheme(uint32_t scheme) { g_colourScheme.store(scheme, std::memory_order_relaxed); }

}  // namespace ostrellib::ui
