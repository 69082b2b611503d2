// The display list of a map view: its display entries ordered by display
// class, so that the map is drawn from the bottom class up, with the first
// entry of every class and an index by key ((map tag << 32) | record offset)
// that keeps an element from being entered twice. The list owns its entries.
//
// Threads: the engine's thread only.
#pragma once

#include <array>
#include <cstdint>
#include <map>

#include "ostrellib/core/Aseznam.h"
#include "ostrellib/ui/AesBlok.h"

namespace ostrellib::ui {

class DisplayList {
public:
  static constexpr uint32_t kClassCount = 161;
  using KeyIndex = std::map<uint64_t, AesBlok*>;

  DisplayList();
  ~DisplayList();
  DisplayList(const DisplayList&) = delete;
  DisplayList& operator=(const DisplayList&) = delete;

  // Takes the entry and inserts it at the start of its display class's run.
  void Insert(AesBlok* entry);
  // Unlinks and deletes the entry.
  void Remove(AesBlok* entry);
  void Clear();

  // The first entry whose display class is `displayClass` or more; null when none.
  AesBlok* First(uint32_t displayClass) const { return first_[displayClass]; }
  AesBlok* Head() const { return static_cast<AesBlok*>(entries_.Head()); }
  static AesBlok* NextEntry(const AesBlok* entry) { return static_cast<AesBlok*>(entry->Next()); }
  uint32_t Count() const { return entries_.Count(); }
  const KeyIndex& Index() const { return index_; }
  AesBlok* Find(uint64_t key) const;

  static uint32_t ClassOf(const AesBlok& entry);

private:
  Aseznam entries_;
  std::array<AesBlok*, kClassCount> first_{};
  KeyIndex index_;
};

}  // namespace ostrellib::ui
