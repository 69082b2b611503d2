// The traffic index: what the traffic service knows about the map's roads,
// in four tables (A to D), each from map tag and element id to the packed
// values of that element's traffic items. The map drawing looks items up
// while it draws a road; the traffic service fills the tables meanwhile.
//
// A value packs the item's type (bits 0-2), direction (bit 3), filter flag
// (bit 4: what table A returns when not asked for all), class (bits 5-7),
// side (bit 8) and event code (bits 9-31).
//
// Threads: the traffic service's thread fills the tables, the engine's
// thread looks them up. Each table has its own lock, held for the whole of
// one change or one lookup (the search and the copy of the values); no call
// holds two. The code threshold, the direction switches and the process-wide
// colour scheme are single words, read and written atomically.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace ostrellib::ui {

// The fields of a traffic value.
struct TrafficValue {
  static uint32_t Type(uint32_t v) { return v & 0x07; }
  static uint32_t Direction(uint32_t v) { return (v >> 3) & 0x01; }
  static bool Filtered(uint32_t v) { return (v & 0x10) != 0; }
  static uint32_t Class(uint32_t v) { return (v >> 5) & 0x07; }
  static uint32_t Side(uint32_t v) { return (v >> 8) & 0x01; }
  static int32_t EventCode(uint32_t v) { return int32_t(v >> 9); }
};

class TrafficIndex {
public:
  enum Table : uint32_t { kA, kB, kC, kD, kTableCount };

  TrafficIndex();
  TrafficIndex(const TrafficIndex&) = delete;
  TrafficIndex& operator=(const TrafficIndex&) = delete;

  // The traffic service's side.
  void Add(Table table, uint8_t mapTag, uint32_t elementId, uint32_t value);
  // Removes every item of the element from the table.
  void Remove(Table table, uint8_t mapTag, uint32_t elementId);
  void Clear(Table table);

  // Append the values of the element's items in enabled directions to
  // `out`; true when `out` is not empty afterwards. Table A gives only
  // values with the filter flag unless asked for all.
  bool FindA(uint8_t mapTag, uint32_t elementId, bool all, std::vector<uint32_t>& out) const;
  bool FindB(uint8_t mapTag, uint32_t elementId, std::vector<uint32_t>& out) const;
  bool FindC(uint8_t mapTag, uint32_t elementId, std::vector<uint32_t>& out) const;
  bool FindD(uint8_t mapTag, uint32_t elementId, std::vector<uint32_t>& out) const;

  // Event codes above the threshold take the stronger highlight colours.
  uint32_t CodeThreshold() const { return codeThreshold_.load(std::memory_order_relaxed); }
  void SetCodeThreshold(uint32_t threshold) { codeThreshold_.store(threshold, std::memory_order_relaxed); }
  // Whether the items of direction 0 or 1 are looked up (both on at first).
  bool DirectionEnabled(uint32_t direction) const;
  void EnableDirection(uint32_t direction, bool enabled);

private:
  using Items = std::unordered_multimap<uint32_t, uint32_t>;  // element id to value
  struct Guarded {
    mutable std::mutex lock;
    std::unordered_map<uint8_t, Items> byMap;
  };

  bool Find(Table table, uint8_t mapTag, uint32_t elementId, bool filteredOnly, std::vector<uint32_t>& out) const;

  Guarded tables_[kTableCount];
  std::atomic<uint32_t> codeThreshold_{0};
  std::atomic<uint8_t> directions_[2];
};

// The process-wide traffic index (not owned; null in a program without
// traffic data); returns the previous one.
TrafficIndex* SetTrafficIndex(TrafficIndex* index);
TrafficIndex* CurrentTrafficIndex();

// The process-wide traffic colour scheme: 1, or any other value for the
// second assignment of highlight colours.
uint32_t TrafficColourScheme();
void SetTrafficColourScheme(uint32_t scheme);

}  // namespace ostrellib::ui
