// A sorted array of 64-bit keys mapping to elements, for fast lookup. The key
// of an element comes from the virtual GetKey (by default its address).
// Keys compare as unsigned 64-bit numbers; equal keys may repeat.
#pragma once

#include <cstdint>
#include <memory>

class Aindex {
public:
  static constexpr uint32_t kGrowth = 1024;

  Aindex() = default;
  virtual ~Aindex() = default;
  Aindex(const Aindex&) = delete;
  Aindex& operator=(const Aindex&) = delete;

  virtual uint64_t GetKey(const void* element) const;

  // The first position whose key is not below `key` (the count when none); kept as the cursor.
  uint32_t Find(uint64_t key);
  // The element of an entry with exactly this key, or null.
  void* FindExact(uint64_t key);
  void Add(void* element);
  // Removes the entry holding this element; nothing when there is none.
  void Remove(const void* element);
  // The element at the position, or null past the end.
  void* GetAt(uint32_t position) const;
  // Replaces the element pointer of the entry that holds `from` (same key).
  void Replace(const void* from, void* to);
  // Drops every entry and frees the array.
  void RemoveAll();

  uint32_t Count() const { return count_; }
  uint32_t Capacity() const { return capacity_; }
  uint32_t Cursor() const { return cursor_; }
  uint64_t KeyAt(uint32_t position) const { return position < count_ ? entries_[position].key : 0; }

private:
  struct Entry {
    uint64_t key;
    void* element;
  };

  void InsertAt(uint32_t position, uint64_t key, void* element);
  void RemoveAt(uint32_t position);
  int64_t PositionOf(const void* element);

  std::unique_ptr<Entry[]> entries_;
  uint32_t count_ = 0;
  uint32_t capacity_ = 0;
  uint32_t cursor_ = 0;
};
