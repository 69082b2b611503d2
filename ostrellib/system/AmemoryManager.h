// The memory manager of decoded archive data: page-granular blocks from one
// reserved region, best fit, neighbours merged on free, and the shared block
// cache asked to give memory back when no free run is large enough.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "ostrellib/debug/Log.h"

namespace ostrellib::files {
class SharedBlockCache;
}

namespace ostrellib::system {

LMV_DECLARE_LOG_MODULE(g_logFilemappedMemory);

class AmemoryManager {
public:
  static constexpr uint32_t kPageSize = 4096;

  // Reserves a region of `regionBytes` (rounded down to whole pages); a
  // region that cannot be reserved leaves the manager without one, and every
  // allocation then fails.
  explicit AmemoryManager(uint32_t regionBytes);
  ~AmemoryManager();
  AmemoryManager(const AmemoryManager&) = delete;
  AmemoryManager& operator=(const AmemoryManager&) = delete;

  // The process-wide manager, or null until one is installed.
  static AmemoryManager* Instance();
  // Installs the process-wide manager (null removes it); returns the previous one.
  static std::unique_ptr<AmemoryManager> InstallInstance(std::unique_ptr<AmemoryManager> manager);

  // A block of at least `size` bytes, page-aligned in the region; null for a
  // size of 0, without a region, or when the cache has nothing more to give.
  void* FilemappedBlockAlloc(uint32_t size);
  // Returns a block with the size it was allocated with; null is ignored.
  void FilemappedBlockFree(void* block, uint32_t size);

  // The cache that is shrunk when no free run fits (may be null).
  void SetBlockCache(files::SharedBlockCache* cache);

  bool HasRegion() const { return region_ != 0; }
  const uint8_t* RegionBase() const { return regionBase_; }
  // The free runs as (first page, page count), in region order.
  std::vector<std::pair<uint32_t, uint32_t>> FreeRuns() const;

private:
  using ByStart = std::map<uint32_t, uint32_t>;

  static uint32_t PagesFor(uint32_t size) { return static_cast<uint32_t>((uint64_t{size} + kPageSize - 1) / kPageSize); }
  void InsertFreeBlock(uint32_t firstPage, uint32_t pages);
  void RemoveFreeBlock(ByStart::iterator byStart);

  uint32_t region_ = 0;
  uint8_t* regionBase_ = nullptr;
  size_t regionBytes_ = 0;
  mutable std::recursive_mutex lock_;
  std::multimap<uint32_t, uint32_t> freeBySize_;  // page count -> first page
  ByStart freeByStart_;                           // first page -> page count
  files::SharedBlockCache* cache_ = nullptr;
};

// The step in bytes by which an allocation that finds no room shrinks the
// shared block cache: settings "SYSTEM" / "CacheShrinkStep", default 1048576
// (written back when missing); read once per process.
uint32_t GetCacheShrinkStep();

} // namespace ostrellib::system
