// The display entries a line label (a street name, a road shield) names:
// an array growing and shrinking in steps of 16 with 32-bit counts, and how
// many of the entries have their marks shown.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

namespace ostrellib::ui {

class AesBlok;

class LineLabelEntries {
public:
  static constexpr uint32_t kStep = 16;

  // Appends; the shown count grows when the entry's marks are not hidden.
  void Add(AesBlok* entry);
  // Moves the last entry into the removed one's place.
  void Remove(AesBlok* entry);
  void IncShown() { ++shown_; }
  void DecShown() {
    if (shown_ != 0) --shown_;
  }
  uint32_t Count() const { return count_; }
  uint32_t Capacity() const { return capacity_; }
  uint32_t Shown() const { return shown_; }
  AesBlok* At(uint32_t index) const { return entries_[index]; }

private:
  void Resize(uint32_t capacity);

  std::unique_ptr<AesBlok*[]> entries_;
  uint32_t count_ = 0;
  uint32_t shown_ = 0;
  uint32_t capacity_ = 0;
};

// A mark that labels a line: its id, the entries it names and the entry it
// was last placed on, over a mark class `Base`.
template <class Base>
class LineLabelMark : public Base {
public:
  template <class... Args>
  explicit LineLabelMark(uint32_t id, Args&&... args) : Base(std::forward<Args>(args)...), id_(id) {}

  uint32_t GetId() const override { return id_; }
  AesBlok* GetPlacedEntry() const override { return placed_; }
  void SetPlacedEntry(AesBlok* entry) override { placed_ = entry; }
  bool HasEntries() const override { return entries_.Count() != 0; }
  uint32_t GetEntryCount() const override { return entries_.Count(); }
  AesBlok* GetEntry(uint32_t index) const override { return entries_.At(index); }
  void AddEntry(AesBlok* entry) override { entries_.Add(entry); }
  void RemoveEntry(AesBlok* entry) override { entries_.Remove(entry); }
  void IncShownEntries() override { entries_.IncShown(); }
  void DecShownEntries() override { entries_.DecShown(); }
  bool HasShownEntries() const override { return entries_.Shown() != 0; }
  const LineLabelEntries& Entries() const { return entries_; }

protected:
  LineLabelEntries entries_;

private:
  uint32_t id_;
  AesBlok* placed_ = nullptr;
};

}  // namespace ostrellib::ui
