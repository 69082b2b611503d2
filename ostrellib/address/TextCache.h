// The most recently used texts of one kind of address text, by key
// (map tag << 32) + id.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>

namespace ostrellib::address {

class TextCache {
public:
  explicit TextCache(int capacity) : capacity_(capacity) {}
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  // The cached text, which becomes the most recently used; null when absent.
  const char16_t* Get(uint64_t key);
  // Keeps a copy of the text unless the key is cached; the least recently
  // used text goes when the cache is full. The cached copy.
  const char16_t* Put(uint64_t key, const char16_t* text);
  size_t Size() const { return entries_.size(); }
  // Forgets every text.
  void Clear() {
    index_.clear();
    entries_.clear();
  }

private:
  using Entry = std::pair<uint64_t, std::u16string>;
  int capacity_;
  std::list<Entry> entries_;  // most recently used first
  std::unordered_map<uint64_t, std::list<Entry>::iterator> index_;
};

} // namespace ostrellib::address
