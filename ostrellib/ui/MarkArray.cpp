/*
 * Owns marks through raw pointers in one contiguous block. Insertions make room through ReserveOne
 * before moving anything, and both erase methods delete the mark and then let ShrinkAfterRemoval
 * release spare slots. Indices at or after a change may therefore refer to other marks.
 */
#include "ostrellib/ui/MarkArray.h"

#include <algorithm>
#include <new>

#include "ostrellib/ui/MapMark.h"

namespace ostrellib::ui {

MarkArray::~MarkArray() {
  for (uint32_t i = 0; i < count_; ++i) delete slots_[i];
}

bool MarkArray::Resize(uint32_t capacity) {
  std::unique_ptr<AmsBlok*[]> slots(new (std::nothrow) AmsBlok*[capacity]);
  if (!slots) return false;
  std::copy(slots_.get(), slots_.get() + count_, slots.get());
  slots_ = std::move(slots);
  capacity_ = capacity;
  return true;
}

bool MarkArray::ReserveOne() {
  if (count_ < capacity_) return true;
  // The first test stops the 32-bit capacity from wrapping round to a small value.
  return capacity_ <= UINT32_MAX - kStep && Resize(capacity_ + kStep);
}

bool MarkArray::Insert(uint32_t index, AmsBlok* mark) {
  if (index > count_) index = count_;
  if (!ReserveOne()) return false;
  // Copies from the end because the ranges overlap, and a forward copy would overwrite pointers
  // not yet moved.
  std::copy_backward(slots_.get() + index, slots_.get() + count_, slots_.get() + count_ + 1);
  slots_[index] = mark;
  ++count_;
  return true;
}

void MarkArray::ShrinkAfterRemoval() {
  if (count_ == 0) {
    slots_.reset();
    capacity_ = 0;
  } else if (capacity_ - count_ >= kStep) {
    // A failed shrink is harmless, as the larger block stays in use.
    Resize(capacity_ - kStep);
  }
}

void MarkArray::EraseOrdered(uint32_t index) {
  delete slots_[index];
  std::copy(slots_.get() + index + 1, slots_.get() + count_, slots_.get() + index);
  --count_;
  ShrinkAfterRemoval();
}

void MarkArray::EraseUnordered(uint32_t index) {
  delete slots_[index];
  // For the last index this copies the deleted pointer onto itself, and the smaller count then
  // drops it.
  slots_[index] = slots_[count_ - 1];
  --count_;
  ShrinkAfterRemoval();
}

int64_t MarkArray::IndexOf(const AmsBlok* mark) const {
  for (uint32_t i = 0; i < count_; ++i) {
    if (slots_[i] == mark) return i;
  }
  return -1;
}

}  // namespace ostrellib::ui
