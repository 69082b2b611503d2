// The texts of addresses: municipality names ("AIMU"), street names ("AIST")
// and house numbers ("AIHN"), each by id and the tag of the map that holds
// it. A section is a tree of UTF-16 name fragments; an id is the position of
// a name's last node, whose parents up to the root hold the name's start.
// Each kind of text keeps its own cache of recently used texts.
//
// A returned text belongs to a cache or to the shared buffer: it stays valid
// until the next call of the address index. Damaged sections give null: a
// parent distance of 0, a name above 998 code units, a node past the section.
//
// The index follows the map set: when maps are added or taken out, the
// open section and the cached texts are dropped.
//
// Threads: one thread (the engine's) uses an address index; nothing is guarded.
#pragma once

#include <cstdint>
#include <memory>

#include "ostrellib/address/SectionBuffer.h"
#include "ostrellib/address/TextCache.h"

class MapArchive;
class MapSet;

namespace ostrellib::address {

// Reads names from one section of one map at a time, reopening only when
// the map, its tag or the section changes.
class NameSectionReader {
public:
  static constexpr uint32_t kBufferUnits = 1000;
  // The longest name: the buffer less its terminating zero and one unit.
  static constexpr uint32_t kMaxNameUnits = 998;

  // The name whose last node lies at the position, in `buffer` (of
  // kBufferUnits), or null. A tag outside the map set, a section that cannot
  // be opened or a damaged name give null.
  const char16_t* ReadText(uint8_t tag, uint32_t section, uint32_t position, char16_t* buffer);
  // Lets go of the open section: the next read opens it afresh. For a map
  // set that changed, whose maps may have been closed, even one replaced by
  // another at the same address.
  void Close();

private:
  std::unique_ptr<SectionBuffer> buffer_;
  MapArchive* map_ = nullptr;
  int openTag_ = -1;
  uint32_t openSection_ = 0;
};

class AddressIndex {
public:
  static constexpr int kCacheCapacity = 256;

  explicit AddressIndex(int cacheCapacity = kCacheCapacity);
  AddressIndex(const AddressIndex&) = delete;
  AddressIndex& operator=(const AddressIndex&) = delete;

  const char16_t* GetMunicipalityName(uint32_t id, uint8_t tag);
  const char16_t* GetStreetName(uint32_t id, uint8_t tag);
  // A negative id is the number itself (id & 0x7FFFFFFF), not looked up.
  const char16_t* GetHouseNumber(int32_t id, uint8_t tag);

private:
  const char16_t* GetText(TextCache& cache, uint32_t section, uint32_t id, uint8_t tag, bool blankIsNone);
  // Forgets the open section and every cached text when the process-wide
  // map set is another one or has changed since the last look: a map taken
  // out may be closed, and another may hold its tag. Without a map set the
  // cached texts still answer.
  void FollowMapSet();

  TextCache streets_;
  TextCache municipalities_;
  TextCache houseNumbers_;
  NameSectionReader reader_;
  char16_t buffer_[NameSectionReader::kBufferUnits] = {};
  const MapSet* seenMapSet_ = nullptr;
  uint32_t seenChangeCount_ = 0;
};

} // namespace ostrellib::address
