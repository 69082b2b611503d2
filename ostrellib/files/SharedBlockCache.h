// Decoded archive chunks and in-memory archive copies, shared and counted:
// each archive keeps its own map of blocks by key (ArchiveBlockCache), and
// one process-wide least-recently-used list (SharedBlockCache) bounds the
// bytes that all archives hold together. A block is evicted only while no
// reader refers to it.
//
// Locking: the shared cache's lock guards the list, the total and every
// archive's map. Memory of evicted blocks goes back to the memory manager only
// after that lock is left, so the cache never waits for the manager's lock
// while holding its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace ostrellib::system {
class AmemoryManager;
}

namespace ostrellib::files {

class ArchiveBlockCache;
class SharedBlockCache;

// One entry of the shared list.
struct LruEntry {
  ArchiveBlockCache* owner;
  uint32_t key;
  uint32_t size;
};

// One cached block: a memory-manager block with its reference count.
class SharedBlock {
public:
  SharedBlock(uint32_t key, uint8_t* data, uint32_t size, system::AmemoryManager* memory);
  // Returns the data to the memory manager.
  ~SharedBlock();
  SharedBlock(const SharedBlock&) = delete;
  SharedBlock& operator=(const SharedBlock&) = delete;

  uint32_t Key() const { return key_; }
  uint32_t Size() const { return size_; }
  uint8_t* Data() const { return data_; }
  int Count() const { return count_.load(std::memory_order_acquire); }
  void AddRef() { count_.fetch_add(1, std::memory_order_acq_rel); }
  // Lowering the count to 0 frees nothing: the cache decides when the block goes.
  void Release() { count_.fetch_sub(1, std::memory_order_acq_rel); }

private:
  friend class ArchiveBlockCache;
  friend class SharedBlockCache;

  uint32_t key_;
  std::atomic<int> count_{0};
  std::list<LruEntry>::iterator position_;
  bool listed_ = false;
  uint32_t size_;
  uint8_t* data_;
  system::AmemoryManager* memory_;
};

using ReleasedBlocks = std::vector<std::unique_ptr<SharedBlock>>;

// A reader's counted reference to a piece: a block (null for a view into a
// mapped file) and the begin, current and end of the piece.
class SharedBlockRef {
public:
  SharedBlockRef() = default;
  // Takes over one reference already counted for `block` (as Lookup and Insert return them).
  static SharedBlockRef Adopt(SharedBlock* block, const uint8_t* begin, const uint8_t* current, const uint8_t* end);
  SharedBlockRef(const SharedBlockRef& other);
  SharedBlockRef& operator=(const SharedBlockRef& other);
  SharedBlockRef(SharedBlockRef&& other) noexcept;
  SharedBlockRef& operator=(SharedBlockRef&& other) noexcept;
  ~SharedBlockRef();

  // Empties the four fields without touching any count.
  void Reset();
  // Drops the reference (the count is lowered) and empties the fields.
  void Clear();

  SharedBlock* Block() const { return block_; }
  const uint8_t* Begin() const { return begin_; }
  const uint8_t* Current() const { return current_; }
  const uint8_t* End() const { return end_; }
  bool IsEmpty() const { return begin_ == nullptr; }

  SharedBlock* block_ = nullptr;
  const uint8_t* begin_ = nullptr;
  const uint8_t* current_ = nullptr;
  const uint8_t* end_ = nullptr;
};

// One archive's blocks by key.
class ArchiveBlockCache {
public:
  ArchiveBlockCache(SharedBlockCache* shared, system::AmemoryManager* memory);
  // Empties the map: the archive's entries leave the shared list and every
  // block's memory goes back to the memory manager.
  virtual ~ArchiveBlockCache();
  ArchiveBlockCache(const ArchiveBlockCache&) = delete;
  ArchiveBlockCache& operator=(const ArchiveBlockCache&) = delete;

  // The cached block with its count raised (the caller owns that reference), or null.
  SharedBlock* Lookup(uint32_t key);
  // Enters [begin, end), a memory-manager block, under the key and returns the
  // cached block with its count raised. When the key is cached already, the
  // given memory is returned to the memory manager and the cached block returned.
  SharedBlock* Insert(uint8_t* begin, uint8_t* end, uint32_t key);
  // Every block goes (the archive closes); their memory is returned.
  void Empty();

  // Called by the trim under the shared lock: a block at count 0 leaves the
  // map and is handed to `released` (freed after the lock is left); a block
  // still referred to is refused (false).
  virtual bool Release(uint32_t key, ReleasedBlocks& released);

  system::AmemoryManager* Memory() const { return memory_; }
  SharedBlockCache* Shared() const { return shared_; }
  size_t BlockCount() const;

private:
  SharedBlockCache* shared_;
  system::AmemoryManager* memory_;
  std::unordered_map<uint32_t, std::unique_ptr<SharedBlock>> blocks_;
};

// The process-wide list of every archive's cached blocks, least recently used first.
class SharedBlockCache {
public:
  explicit SharedBlockCache(uint32_t capacity);
  ~SharedBlockCache();
  SharedBlockCache(const SharedBlockCache&) = delete;
  SharedBlockCache& operator=(const SharedBlockCache&) = delete;

  // The process-wide cache (created by the display engine), or null.
  static SharedBlockCache* Instance();
  static std::unique_ptr<SharedBlockCache> InstallInstance(std::unique_ptr<SharedBlockCache> cache);

  // Evicts unreferenced blocks, least recently used first, until the total is
  // at most the target or the list ends; the bytes released.
  uint32_t TrimTo(uint32_t target);
  // Trims to total - step (towards 0 when the step exceeds the total); the bytes released.
  uint32_t Shrink(uint32_t step);

  uint32_t Total() const;
  uint32_t Capacity() const;
  void SetCapacity(uint32_t capacity);
  // The list's keys, least recently used first (for tests and diagnostics).
  std::vector<uint32_t> KeysInOrder() const;

private:
  friend class ArchiveBlockCache;

  uint32_t TrimLocked(uint32_t target, ReleasedBlocks& released);

  std::list<LruEntry> list_;
  uint32_t total_ = 0;
  uint32_t capacity_;
  mutable std::recursive_mutex lock_;
};

} // namespace ostrellib::files
