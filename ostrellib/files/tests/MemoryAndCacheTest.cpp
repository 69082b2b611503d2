/*
 * Checks the page allocator, the shared block cache and the loop between them: an allocation that
 * finds no room shrinks the cache, and each evicted block gives its pages back to the allocator.
 * FreeRuns lists pairs of first page and page count, so the expected values read as maps of the
 * region. Insert and Lookup hand out a counted reference that the test must release, and a block
 * is evicted only once its references are gone. CacheRig ties the three objects together for the
 * cache tests.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "ostrellib/files/SharedBlockCache.h"
#include "ostrellib/system/AmemoryManager.h"
#include "tests/support/CaptureSink.h"

using ostrellib::files::ArchiveBlockCache;
using ostrellib::files::SharedBlock;
using ostrellib::files::SharedBlockCache;
using ostrellib::files::SharedBlockRef;
using ostrellib::system::AmemoryManager;

namespace {

using lmv::testing::CaptureSink;

constexpr uint32_t kPage = AmemoryManager::kPageSize;
using Runs = std::vector<std::pair<uint32_t, uint32_t>>;

// The block must lie in the region of this manager; one that starts three pages past the base
// gives 3.
uint32_t PageOf(const AmemoryManager& memory, void* block) {
  return static_cast<uint32_t>((static_cast<uint8_t*>(block) - memory.RegionBase()) / kPage);
}

TEST(AmemoryManager, RoundsUpToWholePages) {
  AmemoryManager memory(16 * kPage);
  void* one = memory.FilemappedBlockAlloc(1);
  // One byte over a page takes two pages. With page 0 already used this block covers pages 1 and
  // 2, which leaves 13 of the 16 pages from page 3 on.
  void* two = memory.FilemappedBlockAlloc(kPage + 1);
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(PageOf(memory, one), 0u);
  EXPECT_EQ(PageOf(memory, two), 1u);
  EXPECT_EQ(memory.FreeRuns(), (Runs{{3, 13}}));
  EXPECT_EQ(memory.FilemappedBlockAlloc(0), nullptr);
}

TEST(AmemoryManager, FreeingAdjacentBlocksInAnyOrderMergesThem) {
  // The six orders cover a freed block that joins the run before it, the run after it, or both. In
  // {0, 2, 1}, pages 0 to 1 and 3 to 5 are free before page 2 closes the gap.
  const std::vector<std::vector<int>> orders = {{0, 1, 2}, {2, 1, 0}, {1, 0, 2}, {0, 2, 1}, {1, 2, 0}, {2, 0, 1}};
  for (const auto& order : orders) {
    AmemoryManager memory(8 * kPage);
    void* blocks[3] = {memory.FilemappedBlockAlloc(2 * kPage), memory.FilemappedBlockAlloc(kPage),
                       memory.FilemappedBlockAlloc(3 * kPage)};
    // This takes the last two pages, so the region is full and the merged run ends at page 6 until
    // the block is freed.
    void* rest = memory.FilemappedBlockAlloc(2 * kPage);
    const uint32_t sizes[3] = {2 * kPage, kPage, 3 * kPage};
    EXPECT_TRUE(memory.FreeRuns().empty());
    for (int i : order) {
      memory.FilemappedBlockFree(blocks[i], sizes[i]);
    }
    EXPECT_EQ(memory.FreeRuns(), (Runs{{0, 6}}));
    memory.FilemappedBlockFree(rest, 2 * kPage);
    EXPECT_EQ(memory.FreeRuns(), (Runs{{0, 8}}));
  }
}

TEST(AmemoryManager, BestFitTakesTheFirstEnteredOfEqualRuns) {
  AmemoryManager memory(20 * kPage);
  void* a = memory.FilemappedBlockAlloc(3 * kPage);
  // The one-page blocks between a, c and e stay allocated so that the freed runs cannot merge.
  memory.FilemappedBlockAlloc(kPage);
  void* c = memory.FilemappedBlockAlloc(5 * kPage);
  memory.FilemappedBlockAlloc(kPage);
  void* e = memory.FilemappedBlockAlloc(5 * kPage);
  memory.FilemappedBlockAlloc(5 * kPage);  // the rest of the region
  memory.FilemappedBlockFree(a, 3 * kPage);
  memory.FilemappedBlockFree(c, 5 * kPage);
  memory.FilemappedBlockFree(e, 5 * kPage);
  // The run of 3 pages is too small and the two runs of 5 fit equally well, so the one freed first
  // wins. Block c covers pages 4 to 8; taking 4 to 7 leaves the single page 8.
  void* taken = memory.FilemappedBlockAlloc(4 * kPage);
  EXPECT_EQ(taken, c);
  EXPECT_EQ(memory.FreeRuns(), (Runs{{0, 3}, {8, 1}, {10, 5}}));
}

TEST(AmemoryManager, NoRoomAndAnEmptyCacheFailsOnceWithOneLog) {
  CaptureSink sink("FilemappedMemory");
  AmemoryManager memory(4 * kPage);
  SharedBlockCache cache(1 << 20);
  memory.SetBlockCache(&cache);
  // Five pages can never fit into four, and the empty cache has nothing to give, so the call must
  // give up instead of retrying, with a single message.
  EXPECT_EQ(memory.FilemappedBlockAlloc(5 * kPage), nullptr);
  EXPECT_EQ(sink.Messages(), std::vector<std::string>{"Out-of-memory"});
  AmemoryManager none(0);
  EXPECT_FALSE(none.HasRegion());
  // Without a region the call fails silently, so the message count below stays at 1.
  EXPECT_EQ(none.FilemappedBlockAlloc(1), nullptr);
  EXPECT_EQ(sink.Messages().size(), 1u);
}

// A region with a cache that the allocator shrinks when it runs out.
struct CacheRig {
  explicit CacheRig(uint32_t pages, uint32_t capacity) : memory(pages * kPage), shared(capacity), archive(&shared, &memory) {
    memory.SetBlockCache(&shared);
  }
  // Passes the pages on to the archive and returns the block with one reference for the caller to
  // release. Returns null when the allocation fails even after the cache was shrunk, so chaining
  // Release directly is only for tests whose region has room.
  SharedBlock* InsertPages(uint32_t key, uint32_t pages) {
    auto* data = static_cast<uint8_t*>(memory.FilemappedBlockAlloc(pages * kPage));
    if (data == nullptr) {
      return nullptr;
    }
    return archive.Insert(data, data + pages * kPage, key);
  }
  // Members are built in this order and destroyed in reverse, so the archive goes first, while the
  // cache and the memory it points to still exist.
  AmemoryManager memory;
  SharedBlockCache shared;
  ArchiveBlockCache archive;
};

TEST(SharedBlockCache, TheBlockJustInsertedSurvivesATrimBelowItsSize) {
  CacheRig rig(16, 1 << 20);
  // Releasing at once leaves the block in the cache but free to be evicted.
  rig.InsertPages(1, 1)->Release();
  rig.InsertPages(2, 1)->Release();
  rig.shared.SetCapacity(100);  // smaller than one block
  SharedBlock* block = rig.InsertPages(3, 2);
  ASSERT_NE(block, nullptr);
  // Only the returned reference is counted; the cache's own hold on the block does not add to it.
  EXPECT_EQ(block->Count(), 1);
  EXPECT_EQ(rig.shared.KeysInOrder(), std::vector<uint32_t>{3});
  // The total may exceed the capacity of 100 bytes, because the only block left is still
  // referenced.
  EXPECT_EQ(rig.shared.Total(), 2 * kPage);
  block->Release();
  EXPECT_EQ(rig.shared.TrimTo(0), 2 * kPage);
  EXPECT_EQ(rig.archive.BlockCount(), 0u);
  EXPECT_EQ(rig.memory.FreeRuns(), (Runs{{0, 16}}));
}

TEST(SharedBlockCache, AReferencedBlockIsPinnedUntilItsReaderMovesOn) {
  CacheRig rig(16, 1 << 20);
  // Adopt takes over the reference from the insert without adding one, which is why the copy below
  // brings the count to 2 and not 3.
  SharedBlockRef reader = SharedBlockRef::Adopt(rig.InsertPages(7, 1), nullptr, nullptr, nullptr);
  rig.InsertPages(8, 1)->Release();
  for (int i = 0; i < 3; ++i) {
    rig.shared.TrimTo(0);
    EXPECT_EQ(rig.shared.KeysInOrder(), std::vector<uint32_t>{7});
  }
  SharedBlockRef copy = reader;
  EXPECT_EQ(reader.Block()->Count(), 2);
  reader.Clear();
  copy = SharedBlockRef();
  EXPECT_EQ(rig.shared.TrimTo(0), kPage);
  EXPECT_TRUE(rig.shared.KeysInOrder().empty());
}

TEST(SharedBlockCache, LookupMovesABlockToTheRecentEndSoTrimsEvictOlderFirst) {
  CacheRig rig(16, 1 << 20);
  for (uint32_t key = 1; key <= 3; ++key) {
    rig.InsertPages(key, 1)->Release();
  }
  // A hit moves key 1 from the front to the end of the order; a miss, as for 99 below, leaves the
  // order alone.
  SharedBlock* found = rig.archive.Lookup(1);
  ASSERT_NE(found, nullptr);
  found->Release();
  EXPECT_EQ(rig.archive.Lookup(99), nullptr);
  EXPECT_EQ(rig.shared.KeysInOrder(), (std::vector<uint32_t>{2, 3, 1}));
  // Three pages trimmed to two costs one block, and the front of the order is now key 2.
  EXPECT_EQ(rig.shared.TrimTo(2 * kPage), kPage);
  EXPECT_EQ(rig.shared.KeysInOrder(), (std::vector<uint32_t>{3, 1}));
  EXPECT_EQ(rig.shared.Shrink(100 * kPage), 2 * kPage);  // a step beyond the total trims towards 0
  EXPECT_EQ(rig.shared.Total(), 0u);
}

TEST(SharedBlockCache, ASecondInsertOfAKeyReturnsTheFirstBlockAndFreesItsCopy) {
  CacheRig rig(4, 1 << 20);
  SharedBlock* first = rig.InsertPages(5, 1);
  SharedBlock* second = rig.InsertPages(5, 1);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->Count(), 2);
  // The second copy was placed in page 1, and that page is free again, so only page 0 stays in
  // use.
  EXPECT_EQ(rig.memory.FreeRuns(), (Runs{{1, 3}}));
  first->Release();
  second->Release();
}

TEST(SharedBlockCache, AnAllocationThatFindsNoRoomEvictsFromTheCache) {
  CacheRig rig(4, 1 << 20);
  for (uint32_t key = 1; key <= 4; ++key) {
    rig.InsertPages(key, 1)->Release();
  }
  EXPECT_TRUE(rig.memory.FreeRuns().empty());
  void* block = rig.memory.FilemappedBlockAlloc(2 * kPage);  // the step (1 MiB) empties the cache
  EXPECT_NE(block, nullptr);
  EXPECT_EQ(rig.shared.Total(), 0u);
}

// One thread allocates from a full region (so it shrinks the cache), the
// other inserts into the cache (so its trims free memory): the two locks are
// taken from both sides at once, which must never hang.
TEST(SharedBlockCache, AllocatingAndEvictingFromTwoThreadsFinishes) {
  // The 97 keys at one to three pages each need far more than the 48 pages of capacity, so inserts
  // keep evicting while the allocator competes for the same 64 pages.
  CacheRig rig(64, 48 * kPage);
  std::atomic<bool> failed{false};
  std::thread allocator([&] {
    for (int i = 0; i < 4000; ++i) {
      const uint32_t size = (1 + i % 5) * kPage;
      void* block = rig.memory.FilemappedBlockAlloc(size);
      if (block != nullptr) {
        static_cast<uint8_t*>(block)[0] = 1;
        rig.memory.FilemappedBlockFree(block, size);
      }
    }
  });
  std::thread inserter([&] {
    for (uint32_t i = 0; i < 4000; ++i) {
      SharedBlock* block = rig.InsertPages(i % 97, 1 + i % 3);
      if (block != nullptr) {
        if (block->Data() == nullptr) {
          failed = true;
        }
        block->Release();
      }
      if (i % 50 == 0) {
        rig.shared.Shrink(8 * kPage);
      }
    }
  });
  allocator.join();
  inserter.join();
  EXPECT_FALSE(failed);
  rig.archive.Empty();
  // A single run over all 64 pages shows that no page was lost and that the freed runs merged
  // again.
  EXPECT_EQ(rig.memory.FreeRuns(), (Runs{{0, 64}}));
}

} // namespace
