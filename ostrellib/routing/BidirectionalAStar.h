// The route search: one search forward from the source vertices and one
// backward from the destination vertices over the overlay graph, settling
// one vertex at a time in the smaller direction, pruned by stall-on-demand
// and by the best distance found so far.
// Priorities are distances (no potential). After the search, best, found,
// the meeting vertex and the parents of both record maps describe the path.
//
// Sums of distances and costs saturate at 0xFFFFFFFE, so a long or
// penalised path never wraps into a cheap one.
//
// Threads: one search on the graph's thread.
#pragma once

#include <cstdint>
#include <string>
#include <memory>
#include <vector>

#include "ostrellib/journey/VertexKey.h"
#include "ostrellib/routing/OverlayGraph.h"

namespace ostrellib::routing {

struct SearchRecord {
  VertexKey key;
  uint32_t heapIndex = 0xFFFFFFFFu;
  uint32_t g = 0xFFFFFFFFu;
  // Equal to g while queued; 0 once settled (for good).
  uint32_t priority = 0xFFFFFFFFu;
  VertexKey parent = VertexKey::None();
  // Reached from a stalled vertex.
  uint8_t stalled = 0;
  // The numbers of the key and of the parent in the graph's vertex index
  // (0xFFFFFFFF: no parent). The search itself works on these; key and
  // parent are filled in from them when the record is asked for by key or
  // popped (see SearchRecords::Name).
  uint32_t index = 0;
  uint32_t parentIndex = 0xFFFFFFFFu;
};

// The records of one search direction by key. A record is found through
// the key's number in the graph's vertex index and this direction's slots
// by number, so the search's inner loops never hash a key. Records keep
// their addresses until Clear. Clear takes time in the records it drops (it
// puts back their slots), so a search of a few hundred vertices never pays
// for the largest one before it.
//
// The slots hold copies of each record's g and priority for the inner loops:
// the search changes both through SetG and SetPriority, which keep the
// copies; callers outside the search only read records.
class SearchRecords {
public:
  struct Entry {
    VertexKey first;
    SearchRecord second;
  };

  // `side` (0 or 1) is this direction's slots in the table. Starts empty;
  // puts back its slots when it goes, for the table's next search.
  SearchRecords(VertexIndex& index, SearchSlotTable& table, uint32_t side);
  ~SearchRecords();
  SearchRecords(const SearchRecords&) = delete;
  SearchRecords& operator=(const SearchRecords&) = delete;
  // The key's entry; null (== end()) when absent.
  Entry* find(const VertexKey& key);
  const Entry* find(const VertexKey& key) const;
  const Entry* end() const { return nullptr; }
  size_t count(const VertexKey& key) const { return find(key) != nullptr ? 1 : 0; }
  // The key's record, created (as a new record) when absent.
  SearchRecord& operator[](const VertexKey& key);
  // The key's record; throws std::out_of_range when absent.
  SearchRecord& at(const VertexKey& key);
  const SearchRecord& at(const VertexKey& key) const;
  size_t size() const { return used_; }
  void clear();

  // By the key's number: the record, or null when absent.
  SearchRecord* FindAt(uint32_t index) {
    return index < slots_.entry.size() && slots_.entry[index] != kNoEntry ? &RecordAt(index) : nullptr;
  }
  // By the key's number: the record, created when absent. Records found or
  // created by number may lack their key and parent until Name.
  SearchRecord& At(uint32_t index) {
    Cover(index + 1);
    return Covered(index);
  }
  // The same for a number below the count last covered.
  SearchRecord& Covered(uint32_t index) {
    return slots_.entry[index] != kNoEntry ? RecordAt(index) : Create(index);
  }
  // Makes the slots of the first `count` numbers readable through G and
  // Priorities.
  void Cover(size_t count) {
    if (slots_.entry.size() < count) {
      Grow(count);
    }
  }
  // Each covered number's record's g and priority (0xFFFFFFFF without a
  // record), valid until the next Cover.
  const uint32_t* G() const { return slots_.g.data(); }
  const uint32_t* Priorities() const { return slots_.priority.data(); }
  // The record of a covered number that has one.
  SearchRecord& RecordAt(uint32_t index) const { return EntryAt(slots_.entry[index]).second; }
  void SetG(SearchRecord& record, uint32_t g) {
    record.g = g;
    slots_.g[record.index] = g;
  }
  void SetPriority(SearchRecord& record, uint32_t priority) {
    record.priority = priority;
    slots_.priority[record.index] = priority;
  }
  // Fills in the record's key and parent from their numbers; the key.
  const VertexKey& Name(SearchRecord& record) const;
  VertexIndex& Index() { return index_; }

private:
  static constexpr uint32_t kNoEntry = SearchSlotTable::kNoEntry;
  static constexpr uint32_t kChunkBits = 10;
  static constexpr uint32_t kChunkMask = (1u << kChunkBits) - 1;
  Entry& EntryAt(uint32_t entry) const { return chunks_[entry >> kChunkBits][entry & kChunkMask]; }
  SearchRecord& Create(uint32_t index);
  void Grow(size_t count);

  VertexIndex& index_;
  // Entries in chunks that never move; the first used_ are live.
  std::vector<std::unique_ptr<Entry[]>> chunks_;
  size_t used_ = 0;
  SearchSlotTable::Side& slots_;  // this direction's, by number
};

// A binary min-heap of records by priority; each record keeps its index.
// The heap holds each record's priority beside it, so that sifting compares
// without reading the records.
class SearchHeap {
public:
  explicit SearchHeap(SearchRecords& records) : records_(records) {}

  // Inserts the key or lowers its priority; nothing when `priority` is not
  // below the record's.
  void Update(uint32_t g, uint32_t priority, uint8_t stalled, const VertexKey& key, const VertexKey& parent);
  // Queues a record of this heap's records or lowers its priority, the
  // parent by its number; the caller has found `priority` below the
  // record's.
  void Queue(SearchRecord& record, uint32_t g, uint32_t priority, uint8_t stalled, uint32_t parentIndex);
  // The record with the lowest priority, taken off, its key and parent
  // filled in; null when empty.
  SearchRecord* Pop();
  // The same without filling in key and parent.
  SearchRecord* PopRecord();
  size_t Size() const { return heap_.size(); }
  // The record with the lowest priority; the heap is not empty.
  const SearchRecord& Top() const { return *heap_[0].record; }
  bool Empty() const { return heap_.empty(); }
  void Clear() { heap_.clear(); }
  SearchRecords& Records() { return records_; }

private:
  struct Item {
    uint32_t priority;
    SearchRecord* record;
  };
  void SiftUp(uint32_t index);
  void Place(uint32_t index, const Item& item) {
    heap_[index] = item;
    item.record->heapIndex = index;
  }

  SearchRecords& records_;
  std::vector<Item> heap_;
};

struct SearchLimits {
  uint32_t lowestUpperDistance = 0xFFFFFFFFu;
  uint32_t levelZeroCount = 0;
  uint32_t levelZeroCountAtFirstUpper = 0;
};

class BidirectionalAStar {
public:
  static constexpr uint32_t kUnreachable = 0xFFFFFFFFu;
  static constexpr uint32_t kMaxDistance = 0xFFFFFFFEu;

  explicit BidirectionalAStar(OverlayGraph& graph);
  ~BidirectionalAStar();
  BidirectionalAStar(const BidirectionalAStar&) = delete;
  BidirectionalAStar& operator=(const BidirectionalAStar&) = delete;

  // Clears both record maps and heaps; best 0xFFFFFFFF, found and progress
  // 0, limits {0xFFFFFFFF, 0, 0}, no progress estimate, counters 0.
  void Reset();

  // Queues a start (forward) or destination (backward) vertex.
  void Seed(uint32_t direction, const VertexKey& key, uint32_t g);
  void UpdateHeap(uint32_t direction, uint32_t g, uint32_t priority, uint8_t stalled, const VertexKey& key,
                  const VertexKey& parent);
  // One step in the direction with the smaller heap; false when both are empty.
  bool StepBalanced();
  void Step(uint32_t direction);
  // Runs StepBalanced until both heaps are empty.
  void Run();

  // 2 when the profile does not use the overlay, 0 for a pseudo-vertex or an
  // unreadable vertex, otherwise the vertex's level.
  uint32_t VertexClass(uint32_t direction, const VertexKey& key);

  bool _CheckStall(SearchRecord& record, const Expansion& vertex, uint32_t direction);
  // A stalled vertex is settled but not expanded: its edges are not pushed.
  void _RelaxEdges(SearchRecord& record, const Expansion& vertex, uint32_t direction);
  // Marks the status text for refreshing; it is formatted when asked for.
  void ShowProgress();

  OverlayGraph& Graph() { return graph_; }
  uint32_t Best() const { return best_; }
  bool Found() const { return found_ != 0; }
  const VertexKey& MeetingVertex() const { return meeting_; }
  SearchRecords& Records(uint32_t direction) { return direction == 0 ? forwardRecords_ : backwardRecords_; }
  SearchHeap& Heap(uint32_t direction) { return direction == 0 ? forwardHeap_ : backwardHeap_; }
  const SearchLimits& Limits(uint32_t direction) const { return direction == 0 ? forwardLimits_ : backwardLimits_; }
  int32_t Progress() const { return progress_; }
  void SetProgress(int32_t progress) { progress_ = progress; }
  void SetProgressEstimate(uint32_t estimate) { progressEstimate_ = estimate; }
  // "F: %u/%u B: %u/%u": each direction's heap size and record count as
  // of the last ShowProgress.
  const std::string& StatusText() const;

  // Vertices settled, edges relaxed into a heap update, vertices stalled.
  uint64_t SettledCount() const { return settled_; }
  uint64_t RelaxedCount() const { return relaxed_; }
  uint64_t StalledCount() const { return stalledCount_; }
  // Level-0 vertices left unexpanded by the level-0 limit.
  uint64_t LevelZeroStops() const { return levelZeroStops_; }

private:
  OverlayGraph& graph_;
  VertexKey meeting_ = VertexKey::None();
  uint32_t best_ = kUnreachable;
  uint8_t found_ = 0;
  std::unique_ptr<SearchSlotTable> slots_;
  SearchRecords forwardRecords_;
  SearchRecords backwardRecords_;
  SearchHeap forwardHeap_;
  SearchHeap backwardHeap_;
  SearchLimits forwardLimits_;
  SearchLimits backwardLimits_;
  int32_t progress_ = 0;
  uint32_t progressEstimate_ = 0;
  mutable std::string status_;
  mutable bool statusStale_ = false;
  mutable size_t statusCounts_[4] = {};
  uint64_t settled_ = 0;
  uint64_t relaxed_ = 0;
  uint64_t stalledCount_ = 0;
  uint64_t levelZeroStops_ = 0;
};

} // namespace ostrellib::routing
