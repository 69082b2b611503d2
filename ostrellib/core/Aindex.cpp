/*
 * Keeps entries sorted by a key stored beside each element, so lookups are binary searches, and
 * inserting or removing shifts the tail of the array. Add computes the key once through GetKey;
 * the stored copy then fixes the order, even if the element changes later. Find leaves its result
 * in the cursor, and since the other lookups, Add, Remove and Replace go through it, they can move
 * the cursor too.
 */
#include "ostrellib/core/Aindex.h"

#include <algorithm>
#include <cstring>

uint64_t Aindex::GetKey(const void* element) const {
  // The default key: the element's address, sign-extended to 64 bits.
  return static_cast<uint64_t>(static_cast<int64_t>(reinterpret_cast<intptr_t>(element)));
}

uint32_t Aindex::Find(uint64_t key) {
  const Entry* begin = entries_.get();
  const Entry* end = begin + count_;
  const Entry* found = std::lower_bound(begin, end, key, [](const Entry& e, uint64_t k) { return e.key < k; });
  cursor_ = count_ == 0 ? 0 : static_cast<uint32_t>(found - begin);
  return cursor_;
}

void* Aindex::FindExact(uint64_t key) {
  const uint32_t position = Find(key);
  if (position < count_ && entries_[position].key == key) {
    return entries_[position].element;
  }
  return nullptr;
}

void Aindex::Add(void* element) {
  const uint64_t key = GetKey(element);
  // Find gives the first equal key, so a new duplicate goes in front of the older ones and
  // FindExact returns it.
  InsertAt(Find(key), key, element);
}

void Aindex::InsertAt(uint32_t position, uint64_t key, void* element) {
  if (count_ + 1 > capacity_) {
    auto grown = std::make_unique<Entry[]>(capacity_ + kGrowth);
    if (count_ > 0) {
      std::memcpy(grown.get(), entries_.get(), sizeof(Entry) * count_);
    }
    entries_ = std::move(grown);
    capacity_ += kGrowth;
  }
  std::memmove(entries_.get() + position + 1, entries_.get() + position, sizeof(Entry) * (count_ - position));
  entries_[position] = Entry{key, element};
  ++count_;
}

void Aindex::RemoveAt(uint32_t position) {
  // The position must be below the count, or the unsigned length would wrap; for the last entry
  // nothing is moved.
  std::memmove(entries_.get() + position, entries_.get() + position + 1, sizeof(Entry) * (count_ - position - 1));
  --count_;
}

int64_t Aindex::PositionOf(const void* element) {
  if (count_ == 0) {
    return -1;
  }
  const uint64_t key = GetKey(element);
  for (uint32_t position = Find(key); position < count_ && entries_[position].key == key; ++position) {
    if (entries_[position].element == element) {
      return position;
    }
  }
  // The element's key may have changed since it was added: look everywhere.
  for (uint32_t position = 0; position < count_; ++position) {
    if (entries_[position].element == element) {
      return position;
    }
  }
  return -1;
}

void Aindex::Remove(const void* element) {
  const int64_t position = PositionOf(element);
  if (position >= 0) {
    RemoveAt(static_cast<uint32_t>(position));
  }
}

void Aindex::Replace(const void* from, void* to) {
  const int64_t position = PositionOf(from);
  if (position >= 0) {
    // Only the pointer changes: the entry keeps its sorted place under the old key, so if GetKey
    // gives another key for the new element, PositionOf may find it only by the full scan.
    entries_[static_cast<size_t>(position)].element = to;
  }
}

void* Aindex::GetAt(uint32_t position) const { return position < count_ ? entries_[position].element : nullptr; }

void Aindex::RemoveAll() {
  entries_.reset();
  count_ = 0;
  capacity_ = 0;
  cursor_ = 0;
}
