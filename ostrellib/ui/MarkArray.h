// An owning array of marks whose capacity grows and shrinks in steps of 512
// slots, with 32-bit counts: the layer's point marks and line labels.
#pragma once

#include <cstdint>
#include <memory>

namespace ostrellib::ui {

class AmsBlok;

class MarkArray {
public:
  static constexpr uint32_t kStep = 512;

  MarkArray() = default;
  // Deletes the marks it holds.
  ~MarkArray();
  MarkArray(const MarkArray&) = delete;
  MarkArray& operator=(const MarkArray&) = delete;

  // Inserts at index (at most Count()), growing by a step when full; false
  // when the array cannot grow (nothing changes).
  bool Insert(uint32_t index, AmsBlok* mark);
  bool Append(AmsBlok* mark) { return Insert(count_, mark); }
  // Makes room for one more mark, so that the next insertion cannot fail.
  bool ReserveOne();
  // Deletes the mark at index and closes the gap, keeping the order.
  void EraseOrdered(uint32_t index);
  // Deletes the mark at index and moves the last one into its place.
  void EraseUnordered(uint32_t index);
  // The index of the mark, or -1.
  int64_t IndexOf(const AmsBlok* mark) const;

  AmsBlok* operator[](uint32_t index) const { return slots_[index]; }
  uint32_t Count() const { return count_; }
  uint32_t Capacity() const { return capacity_; }

private:
  bool Resize(uint32_t capacity);
  // Frees the array when empty, else gives back a step when a step is free.
  void ShrinkAfterRemoval();

  std::unique_ptr<AmsBlok*[]> slots_;
  uint32_t count_ = 0;
  uint32_t capacity_ = 0;
};

}  // namespace ostrellib::ui
