/*
 * Keeps the entry pointers packed at the front of the array, so an index holds only until the next
 * removal.
 */
#include "ostrellib/ui/LineLabelEntries.h"

#include <algorithm>

#include "ostrellib/ui/AesBlok.h"

namespace ostrellib::ui {

void LineLabelEntries::Resize(uint32_t capacity) {
  std::unique_ptr<AesBlok*[]> entries(new AesBlok*[capacity]);
  std::copy(entries_.get(), entries_.get() + count_, entries.get());
  entries_ = std::move(entries);
  capacity_ = capacity;
}

void LineLabelEntries::Add(AesBlok* entry) {
  if (count_ == capacity_) Resize(capacity_ + kStep);
  entries_[count_++] = entry;
  if (entry->marksHidden == 0) ++shown_;
}

void LineLabelEntries::Remove(AesBlok* entry) {
  AesBlok** end = entries_.get() + count_;
  AesBlok** found = std::find(entries_.get(), end, entry);
  if (found == end) return;
  *found = entries_[count_ - 1];
  --count_;
  // Reads marksHidden, so the entry must still be alive when it is removed.
  if (entry->marksHidden == 0) DecShown();
  if (count_ == 0) {
    entries_.reset();
    capacity_ = 0;
  } else if (capacity_ - count_ >= kStep) {
    // With capacity 32, the removal that leaves 16 entries shrinks the array to exactly 16.
    Resize(capacity_ - kStep);
  }
}

}  // namespace ostrellib::ui
