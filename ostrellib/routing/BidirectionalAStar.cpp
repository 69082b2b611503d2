#include "ostrellib/routing/BidirectionalAStar.h"

#include <cstdio>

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

void SearchHeap::Update(uint32_t g, uint32_t priority, uint8_t stalled, const VertexKey& key,
                        const VertexKey& parent) {
  SearchRecord& record = records_[key];
  record.key = key;
  if (priority >= record.priority) {
    return;
  }
  record.g = g;
  record.priority = priority;
  record.parent = parent;
  record.stalled = stalled;
  if (record.heapIndex == 0xFFFFFFFFu) {
    heap_.push_back(&record);
    record.heapIndex = static_cast<uint32_t>(heap_.size() - 1);
  }
  SiftUp(record.heapIndex);
}

void SearchHeap::SiftUp(uint32_t index) {
  SearchRecord* record = heap_[index];
  while (index > 0) {
    const uint32_t parent = (index - 1) / 2;
    if (heap_[parent]->priority <= record->priority) {
      break;
    }
    Place(index, heap_[parent]);
    index = parent;
  }
  Place(index, record);
}

void SearchHeap::SiftDown(uint32_t index) {
  SearchRecord* record = heap_[index];
  const size_t size = heap_.size();
  for (;;) {
    size_t child = 2 * size_t{index} + 1;
    if (child >= size) {
      break;
    }
    if (child + 1 < size && heap_[child + 1]->priority < heap_[child]->priority) {
      ++child;
    }
    if (record->priority <= heap_[child]->priority) {
      break;
    }
    Place(index, heap_[child]);
    index = static_cast<uint32_t>(child);
  }
  Place(index, record);
}

SearchRecord* SearchHeap::Pop() {
  if (heap_.empty()) {
    return nullptr;
  }
  SearchRecord* top = heap_[0];
  SearchRecord* last = heap_.back();
  heap_.pop_back();
  if (!heap_.empty()) {
    Place(0, last);
    SiftDown(0);
  }
  return top;
}

BidirectionalAStar::BidirectionalAStar(OverlayGraph& graph)
    : graph_(graph), forwardHeap_(forwardRecords_), backwardHeap_(backwardRecords_) {}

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
  char text[96];
  std::snprintf(text, sizeof text, "F: %zu/%zu B: %zu/%zu", forwardHeap_.Size(), forwardRecords_.size(),
                backwardHeap_.Size(), backwardRecords_.size());
  status_ = text;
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
  SearchRecord* popped = heap.Pop();
  if (popped == nullptr) {
    return;
  }
  SearchRecord& record = *popped;
  const VertexKey key = record.key;
  if (record.priority > best_) {
    heap.Clear();
    return;
  }
  uint32_t p = 0;
  if (best_ == kUnreachable && progressEstimate_ != 0) {
    p = (record.priority & 0xFFFFFF) * 90 / progressEstimate_;
  } else if (best_ != 0) {
    const uint32_t divisor = best_ == kUnreachable ? 0x1000000u : (best_ & 0xFFFFFF) + 1;
    p = (record.g & 0xFFFFFF) * 90 / divisor;
  }
  if (static_cast<int32_t>(p) > progress_) {
    progress_ = static_cast<int32_t>(p);
  }
  record.priority = 0;
  ++settled_;
  const auto meeting = other.find(key);
  if (meeting != other.end() && record.stalled == 0 && meeting->second.stalled == 0 &&
      meeting->second.priority == 0) {
    const uint32_t sum = SaturatedSum(meeting->second.g, record.g);
    if (sum <= best_) {
      best_ = sum;
      meeting_ = key;
      found_ = 1;
    }
  }
  if (record.stalled != 0) {
    return;
  }
  if (found_ != 0 && VertexClass(direction, key) == 2) {
    return;
  }
  const uint32_t vertexClass = VertexClass(direction, key);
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
  const OverlayVertex* vertex = graph_.GetVertex(direction, key);
  if (vertex == nullptr) {
    return;
  }
  const bool stalled = _CheckStall(record, *vertex, direction);
  if (stalled) {
    ++stalledCount_;
  }
  _RelaxEdges(record, *vertex, direction, stalled ? 1 : 0);
}

bool BidirectionalAStar::_CheckStall(SearchRecord& record, const OverlayVertex& vertex, uint32_t direction) {
  SearchRecords& records = Records(direction);
  const uint32_t opposite = direction == 0 ? 1 : 0;
  bool stalled = false;
  for (size_t i = 0; i < vertex.EdgeCount(); ++i) {
    const EdgePosition at{&vertex, i};
    const uint32_t cost = graph_.EdgeCost(at, record.key, opposite);
    if (cost == kClosedCost) {
      continue;
    }
    const OverlayEdge& edge = at.Edge();
    const VertexKey neighbour{edge.targetMap, edge.target};
    const auto found = records.find(neighbour);
    if (found == records.end() || found->second.g == kUnreachable) {
      continue;
    }
    const uint32_t via = SaturatedSum(found->second.g, cost);
    if (via < record.g) {
      if (neighbour == record.parent) {
        LMV_LOG(g_logRouteSearch, kError, "Stalling %u via previous node %u => edge weight inconsistency!",
                record.key.vertexId, neighbour.vertexId);
        continue;
      }
      stalled = true;
      record.g = via;
    }
  }
  return stalled;
}

void BidirectionalAStar::_RelaxEdges(SearchRecord& record, const OverlayVertex& vertex, uint32_t direction,
                                     uint8_t stalled) {
  SearchRecords& other = Records(direction == 0 ? 1 : 0);
  SearchHeap& heap = Heap(direction);
  const VertexKey key = record.key;
  const uint32_t g = record.g;
  for (size_t i = 0; i < vertex.EdgeCount(); ++i) {
    const EdgePosition at{&vertex, i};
    const uint32_t cost = graph_.EdgeCost(at, key, direction);
    if (cost == kClosedCost) {
      continue;
    }
    const uint32_t reached = SaturatedSum(g, cost);
    const OverlayEdge& edge = at.Edge();
    const VertexKey neighbour{edge.targetMap, edge.target};
    if (stalled != 0 && IsPseudo(key) && !IsPseudo(neighbour)) {
      continue;
    }
    heap.Update(reached, reached, stalled, neighbour, key);
    ++relaxed_;
    const auto found = other.find(neighbour);
    if (found == other.end() || found->second.g == kUnreachable) {
      continue;
    }
    const uint32_t total = SaturatedSum(reached, found->second.g);
    if (total >= best_) {
      continue;
    }
    if (stalled == 0 && found->second.stalled == 0) {
      best_ = total;
    } else {
      LMV_LOG(g_logRouteSearch, kError, "Found shortest path via stalled node: %u%s -> %u%s", key.vertexId,
              stalled != 0 ? "(stalling)" : "", neighbour.vertexId, found->second.stalled != 0 ? "(stalled)" : "");
    }
  }
}

} // namespace ostrellib::routing
