/*
 * Finds texts through a hash index into a list ordered by use; both change together, and a
 * returned pointer lasts until its entry is evicted or cleared.
 */
#include "ostrellib/address/TextCache.h"

namespace ostrellib::address {

const char16_t* TextCache::Get(uint64_t key) {
  const auto found = index_.find(key);
  if (found == index_.end()) {
    return nullptr;
  }
  // Splicing relinks the entry without copying it, so the stored iterator and earlier text
  // pointers stay valid.
  entries_.splice(entries_.begin(), entries_, found->second);
  return found->second->second.c_str();
}

const char16_t* TextCache::Put(uint64_t key, const char16_t* text) {
  const auto found = index_.find(key);
  if (found != index_.end()) {
    return found->second->second.c_str();
  }
  if (capacity_ <= 0) {
    return nullptr;
  }
  if (entries_.size() >= static_cast<size_t>(capacity_)) {
    index_.erase(entries_.back().first);
    entries_.pop_back();
  }
  entries_.emplace_front(key, std::u16string(text));
  index_[key] = entries_.begin();
  return entries_.front().second.c_str();
}

} // namespace ostrellib::address
