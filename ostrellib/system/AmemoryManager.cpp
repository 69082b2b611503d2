/*
 * Hands out runs of whole pages from one reserved region and takes them back. Free runs are kept
 * in two maps, by size to find the best fit and by start to find neighbours, and both must always
 * describe the same runs, so they change only through InsertFreeBlock and RemoveFreeBlock.
 * Allocated blocks aren't recorded anywhere, which is why the caller has to give the size back
 * when freeing.
 */
#include "ostrellib/system/AmemoryManager.h"

#include "ostrellib/files/SharedBlockCache.h"
#include "platform/system/MemoryMapping.h"

namespace ostrellib::system {

LMV_DEFINE_LOG_MODULE(g_logFilemappedMemory, "FilemappedMemory");

namespace {
std::unique_ptr<AmemoryManager>& ProcessInstance() {
  // Created at the first call, so it's ready even for code that runs during static initialisation.
  static std::unique_ptr<AmemoryManager> instance;
  return instance;
}
} // namespace

AmemoryManager::AmemoryManager(uint32_t regionBytes) {
  // Rounds down: 10000 bytes give 2 pages, and less than 4096 bytes leaves the manager without a
  // region.
  const uint32_t pages = regionBytes / kPageSize;
  if (pages == 0) {
    return;
  }
  regionBytes_ = size_t{pages} * kPageSize;
  regionBase_ = static_cast<uint8_t*>(platform::ReserveMemory(regionBytes_));
  if (regionBase_ == nullptr) {
    regionBytes_ = 0;
    return;
  }
  region_ = 1;
  InsertFreeBlock(0, pages);
}

AmemoryManager::~AmemoryManager() {
  platform::ReleaseMemory(regionBase_, regionBytes_);
}

AmemoryManager* AmemoryManager::Instance() {
  return ProcessInstance().get();
}

std::unique_ptr<AmemoryManager> AmemoryManager::InstallInstance(std::unique_ptr<AmemoryManager> manager) {
  // After the swap the parameter holds the previous manager, so its lifetime passes to the caller.
  std::swap(ProcessInstance(), manager);
  return manager;
}

void AmemoryManager::SetBlockCache(files::SharedBlockCache* cache) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  cache_ = cache;
}

void* AmemoryManager::FilemappedBlockAlloc(uint32_t size) {
  if (size == 0 || region_ == 0) {
    return nullptr;
  }
  const uint32_t pages = PagesFor(size);
  std::unique_lock<std::recursive_mutex> guard(lock_);
  for (;;) {
    // Finds the smallest run that is large enough. With free runs of 2, 5 and 8 pages, a request
    // for 3 takes the 5 and puts 2 back.
    auto fit = freeBySize_.lower_bound(pages);
    if (fit != freeBySize_.end()) {
      // Copied first, because RemoveFreeBlock erases the entry that fit points to.
      const uint32_t first = fit->second;
      const uint32_t count = fit->first;
      RemoveFreeBlock(freeByStart_.find(first));
      if (count > pages) {
        InsertFreeBlock(first + pages, count - pages);
      }
      return regionBase_ + size_t{first} * kPageSize;
    }
    // No run fits. The cache is shrunk with this manager's lock released: the
    // cache takes its own lock and returns the released memory here, and a
    // thread that inserts into the cache may be waiting for this lock while it
    // holds the cache's; holding both in opposite orders would deadlock.
    files::SharedBlockCache* cache = cache_;
    guard.unlock();
    const uint32_t released = cache != nullptr ? cache->Shrink(GetCacheShrinkStep()) : 0;
    if (released == 0) {
      LMV_LOG_FN(g_logFilemappedMemory, debug::kError, "AmemoryManager::FilemappedBlockAlloc", "Out-of-memory");
      return nullptr;
    }
    // The search starts over, since other threads may have changed the free runs meanwhile.
    guard.lock();
  }
}

void AmemoryManager::FilemappedBlockFree(void* block, uint32_t size) {
  if (block == nullptr) {
    return;
  }
  uint32_t first = static_cast<uint32_t>((static_cast<uint8_t*>(block) - regionBase_) / kPageSize);
  // Must give the same page count as at allocation; 5000 and 8192 both give 2.
  uint32_t pages = PagesFor(size);
  std::lock_guard<std::recursive_mutex> guard(lock_);
  auto after = freeByStart_.lower_bound(first);
  if (after != freeByStart_.end() && first + pages == after->first) {
    pages += after->second;
    // Taken before the erase makes after invalid; the step back to the run before needs it.
    auto next = std::next(after);
    RemoveFreeBlock(after);
    after = next;
  }
  if (after != freeByStart_.begin()) {
    auto before = std::prev(after);
    // With runs (0, 2) and (5, 3) free, returning pages 2 to 4 joins both into (0, 8).
    if (before->first + before->second == first) {
      first = before->first;
      pages += before->second;
      RemoveFreeBlock(before);
    }
  }
  InsertFreeBlock(first, pages);
}

std::vector<std::pair<uint32_t, uint32_t>> AmemoryManager::FreeRuns() const {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return {freeByStart_.begin(), freeByStart_.end()};
}

void AmemoryManager::InsertFreeBlock(uint32_t firstPage, uint32_t pages) {
  freeBySize_.emplace(pages, firstPage);
  freeByStart_.emplace(firstPage, pages);
}

void AmemoryManager::RemoveFreeBlock(ByStart::iterator byStart) {
  // Several runs can have the same size, so the first page picks the right entry.
  auto [begin, end] = freeBySize_.equal_range(byStart->second);
  for (auto it = begin; it != end; ++it) {
    if (it->second == byStart->first) {
      freeBySize_.erase(it);
      break;
    }
  }
  freeByStart_.erase(byStart);
}

} // namespace ostrellib::system
