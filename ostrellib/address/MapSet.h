// The loaded maps, by map tag: the process-wide map set that the element
// lookups, the address index and routing consult. The application owns the
// maps and the set; the set only points at them.
//
// Threads: the set is the display engine's and routing's, on the thread that
// owns the view; it takes no lock.
#pragma once

#include <cstdint>
#include <vector>

class MapArchive;

class MapSet {
public:
  // Puts the map at its tag (its parameters' map tag). False for a null map
  // or a tag in use.
  bool Add(MapArchive* map);
  // Takes the map at the tag out; false when the tag holds none.
  bool Remove(uint32_t tag);
  // The map at the tag; null beyond the end or at an empty place.
  MapArchive* Get(uint32_t tag) const;
  // One past the highest place the set has held.
  uint32_t Size() const { return static_cast<uint32_t>(maps_.size()); }
  // Grows by one with every change (maps added or taken out).
  uint32_t ChangeCount() const { return changeCount_; }

private:
  std::vector<MapArchive*> maps_;
  uint32_t changeCount_ = 0;
};

// The process-wide map set: null until the application sets it.
MapSet* GetMapSet();
void SetMapSet(MapSet* maps);
// The map at the tag in the process-wide set; null without a set.
MapArchive* MapFromMapSet(uint32_t tag);
