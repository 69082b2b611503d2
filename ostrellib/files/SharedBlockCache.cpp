/*
 * Keeps archive blocks in memory under one byte budget shared by several archives. Each
 * ArchiveBlockCache owns its blocks by key, while the SharedBlockCache holds the lock, the byte
 * total and one list of all entries from least to most recently used. Insert and Lookup return a
 * block with its count already raised, which SharedBlockRef::Adopt takes over and later releases.
 * Trimming walks the list from the old end and asks each owner to give up blocks that nobody is
 * using. Removed blocks are collected under the lock and destroyed after it is released.
 */
#include "ostrellib/files/SharedBlockCache.h"

#include <utility>

#include "ostrellib/system/AmemoryManager.h"

namespace ostrellib::files {

// ---- SharedBlock

SharedBlock::SharedBlock(uint32_t key, uint8_t* data, uint32_t size, system::AmemoryManager* memory)
    : key_(key), size_(size), data_(data), memory_(memory) {}

// Without a memory manager the bytes are left alone.
SharedBlock::~SharedBlock() {
  if (memory_ != nullptr) {
    memory_->FilemappedBlockFree(data_, size_);
  }
}

// ---- SharedBlockRef

SharedBlockRef SharedBlockRef::Adopt(SharedBlock* block, const uint8_t* begin, const uint8_t* current,
                                     const uint8_t* end) {
  // The count is not raised, because the reference takes over the one that Lookup or Insert added.
  SharedBlockRef ref;
  ref.block_ = block;
  ref.begin_ = begin;
  ref.current_ = current;
  ref.end_ = end;
  return ref;
}

SharedBlockRef::SharedBlockRef(const SharedBlockRef& other)
    : block_(other.block_), begin_(other.begin_), current_(other.current_), end_(other.end_) {
  if (block_ != nullptr) {
    block_->AddRef();
  }
}

SharedBlockRef& SharedBlockRef::operator=(const SharedBlockRef& other) {
  if (this != &other) {
    // The new block is counted before the old one is released, so when both references share a
    // block its count does not drop in between.
    if (other.block_ != nullptr) {
      other.block_->AddRef();
    }
    if (block_ != nullptr) {
      block_->Release();
    }
    block_ = other.block_;
    begin_ = other.begin_;
    current_ = other.current_;
    end_ = other.end_;
  }
  return *this;
}

SharedBlockRef::SharedBlockRef(SharedBlockRef&& other) noexcept
    : block_(other.block_), begin_(other.begin_), current_(other.current_), end_(other.end_) {
  // The count moves along with the pointers, so the source is emptied without a release.
  other.Reset();
}

SharedBlockRef& SharedBlockRef::operator=(SharedBlockRef&& other) noexcept {
  if (this != &other) {
    if (block_ != nullptr) {
      block_->Release();
    }
    block_ = other.block_;
    begin_ = other.begin_;
    current_ = other.current_;
    end_ = other.end_;
    other.Reset();
  }
  return *this;
}

SharedBlockRef::~SharedBlockRef() {
  if (block_ != nullptr) {
    block_->Release();
  }
}

// Forgets the block without releasing it, which is right only once the count has been handed on or
// given back. Clear is the form that releases.
void SharedBlockRef::Reset() {
  block_ = nullptr;
  begin_ = current_ = end_ = nullptr;
}

void SharedBlockRef::Clear() {
  if (block_ != nullptr) {
    block_->Release();
  }
  Reset();
}

// ---- ArchiveBlockCache

ArchiveBlockCache::ArchiveBlockCache(SharedBlockCache* shared, system::AmemoryManager* memory)
    : shared_(shared), memory_(memory) {}

ArchiveBlockCache::~ArchiveBlockCache() {
  Empty();
}

void ArchiveBlockCache::Empty() {
  if (shared_ == nullptr) {
    return;  // nothing can have been inserted without a shared cache
  }
  ReleasedBlocks released;
  {
    std::lock_guard<std::recursive_mutex> guard(shared_->lock_);
    // Blocks are removed whatever their count, so references to them must be gone before this runs
    // or the archive cache is destroyed.
    for (auto& [key, block] : blocks_) {
      if (block->listed_) {
        shared_->total_ -= block->size_;
        shared_->list_.erase(block->position_);
      }
      released.push_back(std::move(block));
    }
    blocks_.clear();
  }
  // `released` frees the memory here, outside the shared lock.
}

// Needs a shared cache. The count is raised while the lock is held, so a trim on another thread
// cannot drop the block before the caller has it.
SharedBlock* ArchiveBlockCache::Lookup(uint32_t key) {
  std::lock_guard<std::recursive_mutex> guard(shared_->lock_);
  auto found = blocks_.find(key);
  if (found == blocks_.end()) {
    return nullptr;
  }
  SharedBlock* block = found->second.get();
  if (block->listed_) {
    // Splicing moves the node to the recently used end without copying it, so position_ stays
    // valid.
    shared_->list_.splice(shared_->list_.end(), shared_->list_, block->position_);
  }
  block->AddRef();
  return block;
}

// Takes ownership of the bytes from begin to end. If the key is already present, the existing
// block is returned and the new bytes are freed, so the caller must continue with the result and
// not with its own pointer.
SharedBlock* ArchiveBlockCache::Insert(uint8_t* begin, uint8_t* end, uint32_t key) {
  ReleasedBlocks released;
  SharedBlock* result = nullptr;
  bool taken = false;
  {
    std::lock_guard<std::recursive_mutex> guard(shared_->lock_);
    auto [slot, entered] = blocks_.try_emplace(key);
    if (entered) {
      const auto size = static_cast<uint32_t>(end - begin);
      slot->second = std::make_unique<SharedBlock>(key, begin, size, memory_);
      SharedBlock* block = slot->second.get();
      block->position_ = shared_->list_.insert(shared_->list_.end(), LruEntry{this, key, size});
      block->listed_ = true;
      shared_->total_ += size;
      taken = true;
      // Pinned during the trim, so that the block just entered survives it.
      block->AddRef();
      // With a capacity of 100, an idle block of 60 and a new one of 50, the total reaches 110 and
      // the idle block goes, leaving 50. If that block is in use it stays, and the total remains
      // above capacity.
      shared_->TrimLocked(shared_->capacity_, released);
      block->Release();
    }
    result = slot->second.get();
    result->AddRef();
  }
  if (!taken && memory_ != nullptr) {
    memory_->FilemappedBlockFree(begin, static_cast<uint32_t>(end - begin));
  }
  return result;
}

// Called by TrimLocked with the shared lock held. True tells it to drop the list entry and
// subtract the size; doing either here as well would count the bytes twice or break its iterator.
bool ArchiveBlockCache::Release(uint32_t key, ReleasedBlocks& released) {
  auto found = blocks_.find(key);
  if (found == blocks_.end()) {
    return true;  // nothing left to hold the entry
  }
  if (found->second->Count() > 0) {
    return false;
  }
  found->second->listed_ = false;
  released.push_back(std::move(found->second));
  blocks_.erase(found);
  return true;
}

size_t ArchiveBlockCache::BlockCount() const {
  if (shared_ == nullptr) {
    return 0;
  }
  std::lock_guard<std::recursive_mutex> guard(shared_->lock_);
  return blocks_.size();
}

// ---- SharedBlockCache

namespace {
std::unique_ptr<SharedBlockCache>& ProcessCache() {
  static std::unique_ptr<SharedBlockCache> instance;
  return instance;
}
} // namespace

SharedBlockCache::SharedBlockCache(uint32_t capacity) : capacity_(capacity) {}

SharedBlockCache::~SharedBlockCache() = default;

// Null until InstallInstance has been given a cache. Ownership stays with the process-wide
// pointer.
SharedBlockCache* SharedBlockCache::Instance() {
  return ProcessCache().get();
}

std::unique_ptr<SharedBlockCache> SharedBlockCache::InstallInstance(std::unique_ptr<SharedBlockCache> cache) {
  // The swap hands the previous cache back to the caller. It must outlive the archive caches built
  // on it, since their destructors still lock it.
  std::swap(ProcessCache(), cache);
  return cache;
}

// Starts with the least recently used entry and stops as soon as the total is within the target.
// Blocks in use are skipped, so the result can stay above it. The caller holds the lock and
// destroys the released blocks later.
uint32_t SharedBlockCache::TrimLocked(uint32_t target, ReleasedBlocks& released) {
  const uint32_t before = total_;
  for (auto it = list_.begin(); it != list_.end() && total_ > target;) {
    if (it->owner->Release(it->key, released)) {
      total_ -= it->size;
      it = list_.erase(it);
    } else {
      ++it;
    }
  }
  return before - total_;
}

uint32_t SharedBlockCache::TrimTo(uint32_t target) {
  ReleasedBlocks released;
  uint32_t bytes = 0;
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    bytes = TrimLocked(target, released);
  }
  released.clear();  // memory goes back to the manager outside the lock
  return bytes;
}

uint32_t SharedBlockCache::Shrink(uint32_t step) {
  ReleasedBlocks released;
  uint32_t bytes = 0;
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // With a total of 100 and a step of 30 the target is 70; if the oldest idle block has 40
    // bytes, 40 are released. A step larger than the total aims for 0 instead of wrapping.
    bytes = TrimLocked(total_ > step ? total_ - step : 0, released);
  }
  released.clear();
  return bytes;
}

uint32_t SharedBlockCache::Total() const {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return total_;
}

uint32_t SharedBlockCache::Capacity() const {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return capacity_;
}

void SharedBlockCache::SetCapacity(uint32_t capacity) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  // Nothing is trimmed here; a lower limit takes effect when the next new block is inserted, or
  // the caller can use TrimTo.
  capacity_ = capacity;
}

// Least recently used first. Keys are unique only within one archive, so the same number can
// appear more than once.
std::vector<uint32_t> SharedBlockCache::KeysInOrder() const {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  std::vector<uint32_t> keys;
  for (const LruEntry& entry : list_) {
    keys.push_back(entry.key);
  }
  return keys;
}

} // namespace ostrellib::files
