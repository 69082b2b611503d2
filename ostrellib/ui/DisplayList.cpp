/*
 * Keeps entries in one linked list by ascending display class, with a table of class starts and a
 * map by key. Both hold bare pointers into the list, so each insertion or removal updates all
 * three.
 */
#include "ostrellib/ui/DisplayList.h"

#include <algorithm>

namespace ostrellib::ui {

DisplayList::DisplayList() = default;

DisplayList::~DisplayList() { Clear(); }

uint32_t DisplayList::ClassOf(const AesBlok& entry) {
  return std::min(entry.element.DisplayClass(), kClassCount - 1);
}

void DisplayList::Insert(AesBlok* entry) {
  const uint32_t k = ClassOf(*entry);
  AesBlok* oldFirst = first_[k];
  if (oldFirst == nullptr) {
    entries_.AddTail(entry);
  } else {
    entries_.InsertBefore(oldFirst, entry);
  }
  // Empty classes below share this start: if only class 5 is filled, slots 0 to 5 name its entry,
  // and inserting class 3 moves slots 0 to 3.
  for (int32_t j = int32_t(k); j >= 0 && first_[j] == oldFirst; --j) first_[j] = entry;
  index_[entry->Key()] = entry;
}

void DisplayList::Remove(AesBlok* entry) {
  const uint32_t k = ClassOf(*entry);
  if (first_[k] == entry) {
    // Read before the list deletes the entry.
    AesBlok* next = NextEntry(entry);
    for (int32_t j = int32_t(k); j >= 0 && first_[j] == entry; --j) first_[j] = next;
  }
  auto found = index_.find(entry->Key());
  // A later entry with the same key may hold this slot and must keep it.
  if (found != index_.end() && found->second == entry) index_.erase(found);
  entries_.Remove(entry, true);
}

void DisplayList::Clear() {
  index_.clear();
  first_.fill(nullptr);
  entries_.DeleteAll();
}

AesBlok* DisplayList::Find(uint64_t key) const {
  auto found = index_.find(key);
  return found == index_.end() ? nullptr : found->second;
}

}  // namespace ostrellib::ui
