#include "ostrellib/routing/BidirectionalAStar.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "ostrellib/debug/Log.h"

LMV_DEFINE_LOG_MODULE(g_logRouteSearch, "RouteSearch");

using ostrellib::debug::kError;

namespace ostrellib::routing {

namespace {

constexpr uint32_t kLevelZeroDistanceSlack = 6000;
constexpr uint32_t kLevelZeroCountSlack = 10000;

uint32_t SaturatedSum(uint32_t a, uint32_t b) {
  const uint64_t sum = uint64_t{a} + b;
  return sum > BidirectionalAStar::kMaxDistance ? BidirectionalAStar::kMaxDistance : static_cast<uint32_t>(sum);
}

bool IsPseudo(const VertexKey& key) {
  return (key.vertexId & VertexKey::kPseudoVertex) != 0;
}

} // namespace

SearchRecords::SearchRecords(VertexIndex& index, SearchSlotTable& table, uint32_t side)
    : index_(index), slots_(table.sides[side]) {
  clear();
}

SearchRecords::~SearchRecords() {
  clear();
}

SearchRecords::Entry* SearchRecords::find(const VertexKey& key) {
  const uint32_t index = index_.Find(key);
  if (index == VertexIndex::kNone || FindAt(index) == nullptr) {
    return nullptr;
  }
  Entry& entry = EntryAt(slots_.entry[index]);
  entry.first = key;
  entry.second.key = key;
  Name(entry.second);
  return &entry;
}

const SearchRecords::Entry* SearchRecords::find(const VertexKey& key) const {
  return const_cast<SearchRecords*>(this)->find(key);
}

void SearchRecords::Grow(size_t count) {
  // By half again at least: a search covers the index as it grows, one
  // decoded vertex at a time.
  const size_t size = std::max({count, size_t{index_.Size()}, slots_.entry.size() + slots_.entry.size() / 2});
  slots_.g.resize(size, 0xFFFFFFFFu);
  slots_.priority.resize(size, 0xFFFFFFFFu);
  slots_.entry.resize(size, kNoEntry);
}

SearchRecord& SearchRecords::Create(uint32_t index) {
  if ((used_ >> kChunkBits) == chunks_.size()) {
    chunks_.push_back(std::make_unique<Entry[]>(size_t{1} << kChunkBits));
  }
  Entry& entry = EntryAt(static_cast<uint32_t>(used_));
  // Key and parent are filled in by Name when the record is asked for by
  // key or popped through Pop: the search's inner loops only need numbers.
  entry.first = VertexKey::None();
  entry.second = SearchRecord{};
  entry.second.index = index;
  // A slot without a record already holds g and priority 0xFFFFFFFF, as a
  // new record does (Grow and clear leave it so).
  slots_.entry[index] = static_cast<uint32_t>(used_);
  ++used_;
  return entry.second;
}

SearchRecord& SearchRecords::operator[](const VertexKey& key) {
  SearchRecord& record = At(index_.Of(key));
  record.key = key;
  Name(record);
  return record;
}

const VertexKey& SearchRecords::Name(SearchRecord& record) const {
  if (record.key == VertexKey::None()) {
    record.key = index_.KeyAt(record.index);
  }
  record.parent = record.parentIndex != VertexIndex::kNone ? index_.KeyAt(record.parentIndex) : VertexKey::None();
  return record.key;
}

SearchRecord& SearchRecords::at(const VertexKey& key) {
  Entry* entry = find(key);
  if (entry == nullptr) {
    throw std::out_of_range("no search record for the key");
  }
  return entry->second;
}

const SearchRecord& SearchRecords::at(const VertexKey& key) const {
  const Entry* entry = find(key);
  if (entry == nullptr) {
    throw std::out_of_range("no search record for the key");
  }
  return entry->second;
}

void SearchRecords::clear() {
  for (size_t i = 0; i < used_; ++i) {
    const uint32_t index = EntryAt(static_cast<uint32_t>(i)).second.index;
    slots_.g[index] = 0xFFFFFFFFu;
    slots_.priority[index] = 0xFFFFFFFFu;
    slots_.entry[index] = kNoEntry;
  }
  used_ = 0;
}

void SearchHeap::Update(uint32_t g, uint32_t priority, uint8_t stalled, const VertexKey& key,
                        const VertexKey& parent) {
  SearchRecord& record = records_[key];
  const uint32_t parentIndex = parent == VertexKey::None() ? VertexIndex::kNone : records_.Index().Of(parent);
  if (priority < record.priority) {
    Queue(record, g, priority, stalled, parentIndex);
    record.parent = parent;
  }
}

void SearchHeap::Queue(SearchRecord& record, uint32_t g, uint32_t priority, uint8_t stalled,
                       uint32_t parentIndex) {
  records_.SetG(record, g);
  records_.SetPriority(record, priority);
  record.parentIndex = parentIndex;
  record.stalled = stalled;
  if (record.heapIndex == 0xFFFFFFFFu) {
    heap_.push_back(Item{priority, &record});
    record.heapIndex = static_cast<uint32_t>(heap_.size() - 1);
  }
  heap_[record.heapIndex].priority = priority;
  SiftUp(record.heapIndex);
}

void SearchHeap::SiftUp(uint32_t index) {
  const Item item = heap_[index];
  while (index > 0) {
    const uint32_t parent = (index - 1) / 2;
    if (heap_[parent].priority <= item.priority) {
      break;
    }
    Place(index, heap_[parent]);
    index = parent;
  }
  Place(index, item);
}

SearchRecord* SearchHeap::Pop() {
  SearchRecord* top = PopRecord();
  if (top != nullptr) {
    records_.Name(*top);
  }
  return top;
}

SearchRecord* SearchHeap::PopRecord() {
  if (heap_.empty()) {
    return nullptr;
  }
  SearchRecord* top = heap_[0].record;
  const Item last = heap_.back();
  heap_.pop_back();
  if (!heap_.empty()) {
    // The hole at the root goes down to a leaf along the smaller children,
    // one comparison a level, and the last item climbs back from there:
    // being the last, it seldom climbs far.
    const size_t size = heap_.size();
    uint32_t hole = 0;
    for (;;) {
      size_t child = 2 * size_t{hole} + 1;
      if (child >= size) {
        break;
      }
      child += (child + 1 < size && heap_[child + 1].priority < heap_[child].priority) ? 1 : 0;
      Place(hole, heap_[child]);
      hole = static_cast<uint32_t>(child);
    }
    Place(hole, last);
    SiftUp(hole);
  }
  return top;
}

BidirectionalAStar::BidirectionalAStar(OverlayGraph& graph)
    : graph_(graph),
      slots_(graph.LendSlotTable()),
      forwardRecords_(graph.Index(), *slots_, 0),
      backwardRecords_(graph.Index(), *slots_, 1),
      forwardHeap_(forwardRecords_),
      backwardHeap_(backwardRecords_) {}

BidirectionalAStar::~BidirectionalAStar() {
  // The next search on the graph takes the table with every bit clear.
  forwardRecords_.clear();
  backwardRecords_.clear();
  graph_.TakeBackSlotTable(std::move(slots_));
}

void BidirectionalAStar::Reset() {
  forwardHeap_.Clear();
  backwardHeap_.Clear();
  forwardRecords_.clear();
  backwardRecords_.clear();
  meeting_ = VertexKey::None();
  best_ = kUnreachable;
  found_ = 0;
  forwardLimits_ = SearchLimits{};
  backwardLimits_ = SearchLimits{};
  progress_ = 0;
  progressEstimate_ = 0;
  status_.clear();
  statusStale_ = false;
  settled_ = 0;
  relaxed_ = 0;
  stalledCount_ = 0;
  levelZeroStops_ = 0;
}

void BidirectionalAStar::Seed(uint32_t direction, const VertexKey& key, uint32_t g) {
  UpdateHeap(direction, g, g, 0, key, VertexKey::None());
}

void BidirectionalAStar::UpdateHeap(uint32_t direction, uint32_t g, uint32_t priority, uint8_t stalled,
                                    const VertexKey& key, const VertexKey& parent) {
  Heap(direction).Update(g, priority, stalled, key, parent);
}

void BidirectionalAStar::ShowProgress() {
  statusCounts_[0] = forwardHeap_.Size();
  statusCounts_[1] = forwardRecords_.size();
  statusCounts_[2] = backwardHeap_.Size();
  statusCounts_[3] = backwardRecords_.size();
  statusStale_ = true;
}

const std::string& BidirectionalAStar::StatusText() const {
  if (statusStale_) {
    char text[96];
    std::snprintf(text, sizeof text, "F: %zu/%zu B: %zu/%zu", statusCounts_[0], statusCounts_[1], statusCounts_[2],
                  statusCounts_[3]);
    status_ = text;
    statusStale_ = false;
  }
  return status_;
}

bool BidirectionalAStar::StepBalanced() {
  ShowProgress();
  if (!forwardHeap_.Empty() && (backwardHeap_.Empty() || forwardHeap_.Size() <= backwardHeap_.Size())) {
    Step(0);
    return true;
  }
  if (!backwardHeap_.Empty()) {
    Step(1);
    return true;
  }
  return false;
}

void BidirectionalAStar::Run() {
  while (StepBalanced()) {
  }
}

uint32_t BidirectionalAStar::VertexClass(uint32_t direction, const VertexKey& key) {
  if (graph_.Profile() >= 8) {
    return 2;
  }
  if (IsPseudo(key)) {
    return 0;
  }
  const OverlayVertex* vertex = graph_.GetVertex(direction, key);
  return vertex != nullptr ? vertex->level : 0;
}

void BidirectionalAStar::Step(uint32_t direction) {
  SearchHeap& heap = Heap(direction);
  SearchRecords& other = Records(direction == 0 ? 1 : 0);
  SearchLimits& limits = direction == 0 ? forwardLimits_ : backwardLimits_;
  SearchRecord* popped = heap.PopRecord();
  if (popped == nullptr) {
    return;
  }
  SearchRecord& record = *popped;
  if (record.priority > best_) {
    heap.Clear();
    return;
  }
  // Progress is value × 90 / divisor when that exceeds what it was. It
  // rarely does, and the test below says so without dividing.
  uint32_t value = 0;
  uint32_t divisor = 1;
  if (best_ == kUnreachable && progressEstimate_ != 0) {
    value = record.priority & 0xFFFFFF;
    divisor = progressEstimate_;
  } else if (best_ != 0) {
    value = record.g & 0xFFFFFF;
    divisor = best_ == kUnreachable ? 0x1000000u : (best_ & 0xFFFFFF) + 1;
  }
  if (progress_ < 0 || uint64_t{value} * 90 >= (uint64_t(progress_) + 1) * divisor) {
    progress_ = std::max(progress_, static_cast<int32_t>(value * 90 / divisor));
  }
  Records(direction).SetPriority(record, 0);
  ++settled_;
  const SearchRecord* meeting = other.FindAt(record.index);
  if (meeting != nullptr && record.stalled == 0 && meeting->stalled == 0 && meeting->priority == 0) {
    const uint32_t sum = SaturatedSum(meeting->g, record.g);
    if (sum <= best_) {
      best_ = sum;
      meeting_ = Records(direction).Name(record);
      found_ = 1;
    }
  }
  if (record.stalled != 0) {
    return;
  }
  const bool overlay = graph_.Profile() < 8;
  if (found_ != 0 && !overlay) {
    return;  // class 2
  }
  // One expansion serves the vertex's class and its edges.
  Expansion vertex;
  const bool readable = graph_.Expand(direction, record.index, &vertex);
  // A segment pseudo-vertex expands at level 0.
  const uint32_t vertexClass = !overlay ? 2 : (!readable ? 0 : vertex.level);
  if (vertexClass != 0) {
    if (record.g < limits.lowestUpperDistance) {
      limits.lowestUpperDistance = record.g;
    }
    if (limits.levelZeroCountAtFirstUpper == 0) {
      limits.levelZeroCountAtFirstUpper = limits.levelZeroCount;
    }
  } else {
    ++limits.levelZeroCount;
    // In 64 bits: while no upper vertex is settled the lowest upper distance
    // is 0xFFFFFFFF, and the sum must not wrap into a small bound.
    if (uint64_t{record.g} > uint64_t{limits.lowestUpperDistance} + kLevelZeroDistanceSlack &&
        uint64_t{limits.levelZeroCount} > uint64_t{limits.levelZeroCountAtFirstUpper} + kLevelZeroCountSlack) {
      ++levelZeroStops_;
      return;
    }
  }
  if (!readable) {
    return;
  }
  if (_CheckStall(record, vertex, direction)) {
    ++stalledCount_;
    return;
  }
  _RelaxEdges(record, vertex, direction);
  // The next vertex either direction settles is most likely its heap's
  // top: its decoded record starts on its way to the cache now (where that
  // record lies was fetched when the vertex was queued).
  for (const SearchHeap* next : {&forwardHeap_, &backwardHeap_}) {
    if (!next->Empty()) {
      graph_.PrefetchVertex(next->Top().index);
    }
  }
}

bool BidirectionalAStar::_CheckStall(SearchRecord& record, const Expansion& vertex, uint32_t direction) {
  SearchRecords& records = Records(direction);
  const uint32_t opposite = direction == 0 ? 1 : 0;
  records.Cover(graph_.Index().Size());
  const uint32_t* reachedBy = records.G();
  // Kept in a local: the loop then stores nothing a slot read depends on.
  uint32_t g = record.g;
  bool stalled = false;
  for (size_t i = vertex.begin[opposite]; i < vertex.end[opposite]; ++i) {
    const SearchArc& arc = vertex.arcs[i];
    // Summed in 64 bits, a neighbour without a record (g kUnreachable) or
    // a closed arc (kClosedCost) never comes below g, and a sum that the
    // search would saturate never does either (g is kMaxDistance at most).
    const uint64_t via = uint64_t{reachedBy[arc.headIndex]} + arc.cost;
    if (via >= g) {
      continue;
    }
    if (arc.headIndex == record.parentIndex) {
      LMV_LOG(g_logRouteSearch, kError, "Stalling %u via previous node %u => edge weight inconsistency!",
              graph_.Index().KeyAt(record.index).vertexId, graph_.Index().KeyAt(arc.headIndex).vertexId);
      continue;
    }
    stalled = true;
    g = static_cast<uint32_t>(via);
  }
  records.SetG(record, g);
  return stalled;
}

void BidirectionalAStar::_RelaxEdges(SearchRecord& record, const Expansion& vertex, uint32_t direction) {
  SearchRecords& mine = Records(direction);
  SearchRecords& other = Records(direction == 0 ? 1 : 0);
  SearchHeap& heap = Heap(direction);
  const uint32_t covered = graph_.Index().Size();
  mine.Cover(covered);
  other.Cover(covered);
  const uint32_t* queuedAt = mine.Priorities();
  const uint32_t* otherG = other.G();
  const uint32_t g = record.g;
  for (size_t i = vertex.begin[direction]; i < vertex.end[direction]; ++i) {
    const SearchArc& arc = vertex.arcs[i];
    if (arc.cost == kClosedCost) {
      continue;
    }
    const uint32_t head = arc.headIndex;
    const uint32_t reached = SaturatedSum(g, arc.cost);
    // Above best_ the end vertex is never settled, and a path through it
    // can neither improve best_ nor stall a vertex this direction settles
    // (those lie at best_ or below): it needs no record. Neither does any
    // arc after it, the arcs being cheapest first.
    if (reached > best_) {
      break;
    }
    ++relaxed_;
    // A vertex without a record has priority kUnreachable: it is queued.
    if (reached < queuedAt[head]) {
      graph_.PrefetchPlace(head);
      heap.Queue(mine.Covered(head), reached, reached, 0, record.index);
    }
    const uint32_t otherReached = otherG[head];
    if (otherReached == kUnreachable) {
      continue;
    }
    const uint32_t total = SaturatedSum(reached, otherReached);
    if (total >= best_) {
      continue;
    }
    if (other.RecordAt(head).stalled == 0) {
      best_ = total;
    } else {
      // A stalled vertex is never expanded, so the vertex relaxed here is
      // never the stalling one.
      LMV_LOG(g_logRouteSearch, kError, "Found shortest path via stalled node: %u%s -> %u%s",
              graph_.Index().KeyAt(record.index).vertexId, "", graph_.Index().KeyAt(head).vertexId, "(stalled)");
    }
  }
}

} // namespace ostrellib::routing
