#include "ostrellib/routing/RouteBuilder.h"

#include <algorithm>

#include "ostrellib/debug/Log.h"

LMV_DEFINE_LOG_MODULE(g_logRouteBuilder, "RouteSearch");

using ostrellib::debug::kError;
using ostrellib::journey::RouteSegment;

namespace ostrellib::routing {

namespace {

constexpr uint32_t kForward = OverlayGraph::kSearchForward;
constexpr uint32_t kBackward = OverlayGraph::kSearchBackward;
constexpr int32_t kUnpackingProgress = 90;

bool IsPseudo(const VertexKey& key) { return (key.vertexId & VertexKey::kPseudoVertex) != 0; }

} // namespace

RouteBuilder::RouteBuilder(OverlayGraph& graph) : graph_(graph) {}

void RouteBuilder::Start() {
  route_ = std::make_unique<journey::Route>();
  front_ = VertexKey::None();
  back_ = VertexKey::None();
  failed_ = false;
  stack_.clear();
  forwardEdges_.clear();
  backwardEdges_.clear();
}

bool RouteBuilder::BuildPath(BidirectionalAStar& search) {
  search.ShowProgress();
  if (!search.Found()) {
    return false;
  }
  if (route_ == nullptr) {
    Start();
  }
  const uint32_t best = search.Best();
  const uint32_t divisor = best >= 1000 ? best / 1000 : 1;
  auto showProgress = [&] {
    const int32_t progress = kUnpackingProgress + static_cast<int32_t>(route_->size() / divisor);
    search.SetProgress(std::max(search.Progress(), progress));
  };

  PushBack(search.MeetingVertex());
  for (uint32_t direction : {kForward, kBackward}) {
    const SearchRecords& records = search.Records(direction);
    VertexKey key = search.MeetingVertex();
    // Parents form a tree; the bound only guards against damaged records.
    for (size_t steps = 0; !failed_; ++steps) {
      const auto found = records.find(key);
      if (found == records.end() || found->second.parent == VertexKey::None()) {
        break;
      }
      if (steps > records.size()) {
        LMV_LOG(g_logRouteBuilder, kError, "The parents of vertex %u form a cycle", key.vertexId);
        Fail();
        break;
      }
      key = found->second.parent;
      if (direction == kForward) {
        PushFront(key);
      } else {
        PushBack(key);
      }
      showProgress();
    }
  }
  return !failed_;
}

void RouteBuilder::PushFront(const VertexKey& key) {
  if (failed_) {
    return;
  }
  if (front_ == VertexKey::None()) {
    front_ = back_ = key;
    RouteSegment segment(0, 0, 0);
    if (SegmentOf(kForward, key, &segment)) {
      route_->push_front(segment);
    }
    return;
  }
  UnpackEdge(kForward, key, front_);
  front_ = key;
}

void RouteBuilder::PushBack(const VertexKey& key) {
  if (failed_) {
    return;
  }
  if (back_ == VertexKey::None()) {
    front_ = back_ = key;
    RouteSegment segment(0, 0, 0);
    if (SegmentOf(kBackward, key, &segment)) {
      route_->push_back(segment);
    }
    return;
  }
  UnpackEdge(kBackward, key, back_);
  back_ = key;
}

void RouteBuilder::UnpackEdge(uint32_t direction, const VertexKey& a, const VertexKey& b) {
  stack_.clear();
  stack_.push_back(Step{a, b});
  while (!stack_.empty() && !failed_) {
    // Every pending step still places at least its own segment.
    if (route_->size() + stack_.size() > kMaxSegments) {
      LMV_LOG(g_logRouteBuilder, kError, "Unpacking the edge from vertex %u to vertex %u exceeds %zu segments",
              a.vertexId, b.vertexId, kMaxSegments);
      Fail();
      break;
    }
    const Step step = stack_.back();
    stack_.pop_back();
    const OverlayEdge* edge = FindEdge(direction, step.a, step.b);
    if (edge == nullptr) {
      Fail();
      break;
    }
    if (edge->viaCount == OverlayEdge::kSingleVia) {
      // A -> X -> B in the search's sense: X's side towards B is placed first.
      const VertexKey middle{step.a.mapId, edge->MiddleVertex()};
      stack_.push_back(Step{step.a, middle});
      stack_.push_back(Step{middle, step.b});
      continue;
    }
    // The via list runs in travel order from A to B (forward) or B to A.
    const size_t count = std::min<size_t>(edge->viaIds.size(), edge->viaCount > 0 ? size_t(edge->viaCount) : 0);
    for (size_t i = 0; i < count; ++i) {
      const uint32_t id = edge->viaIds[direction == kForward ? count - 1 - i : i];
      Place(direction, RouteSegment(step.a.mapId, id & 0x7FFFFFFFu, static_cast<uint8_t>(id >> 31)));
    }
    RouteSegment segment(0, 0, 0);
    if (!SegmentOf(direction, step.a, &segment)) {
      Fail();
      break;
    }
    Place(direction, segment);
  }
  stack_.clear();
}

bool RouteBuilder::SegmentOf(uint32_t /*direction*/, const VertexKey& key, RouteSegment* segment) {
  if (IsPseudo(key)) {
    *segment = RouteSegment(key);
    return true;
  }
  uint32_t id = 0;
  if (!graph_.StoredId(key, &id)) {
    LMV_LOG(g_logRouteBuilder, kError, "The vertex %u of the route cannot be read", key.vertexId);
    Fail();
    return false;
  }
  // The stored id names the segment (low 30 bits) and its direction (bit 31).
  *segment = RouteSegment(VertexKey{key.mapId, id});
  return true;
}

const OverlayEdge* RouteBuilder::FindEdge(uint32_t direction, const VertexKey& a, const VertexKey& b) {
  auto& known = direction == kForward ? forwardEdges_ : backwardEdges_;
  const auto kept = known.find(Step{a, b});
  if (kept != known.end()) {
    return &kept->second;
  }
  // A vertex that the search expanded from its stored record alone is read
  // from the graph's kept records: routes unpack through the same upper
  // vertices again and again.
  const bool plain = graph_.IsPlain(direction, a);
  OverlayVertex* current = plain ? nullptr : graph_.GetVertex(direction, a);
  const OverlayVertex* vertex = plain ? graph_.StoredVertex(a) : current;
  if (vertex == nullptr) {
    LMV_LOG(g_logRouteBuilder, kError, "Cannot read the vertex %u to unpack its edge to vertex %u", a.vertexId,
            b.vertexId);
    return nullptr;
  }
  auto cheapest = [&](const OverlayVertex* holder, size_t from, size_t to) {
    size_t chosen = to;
    uint32_t lowest = kClosedCost;
    for (size_t i = from; i < to; ++i) {
      const OverlayEdge& edge = holder->EdgeAt(i);
      if (edge.target != b.vertexId || edge.targetMap != b.mapId) {
        continue;
      }
      const uint32_t cost = graph_.EdgeCost(EdgePosition{holder, i}, a, direction);
      if (cost < lowest) {
        lowest = cost;
        chosen = i;
      }
    }
    return chosen;
  };
  size_t chosen = cheapest(vertex, 0, vertex->EdgeCount());
  if (chosen == vertex->EdgeCount() && !IsPseudo(a) && !IsPseudo(b) && a.mapId == b.mapId) {
    // An edge stored at the lower vertex B, as the search from B's side sees
    // it (a shortcut's middle vertex lies below both its ends): B's edges
    // into A become back edges of A. Only B is read, not every vertex with
    // an edge into A.
    if (plain) {
      backEdges_.Clear();
      vertex = &backEdges_;
      chosen = graph_.StoredBackEdge(backEdges_, a, b.vertexId) ? cheapest(vertex, 0, vertex->EdgeCount())
                                                                : vertex->EdgeCount();
    } else {
      const size_t before = current->EdgeCount();
      if (graph_._FindBackEdge(*current, a, b.vertexId)) {
        chosen = cheapest(vertex, before, vertex->EdgeCount());
      }
    }
  }
  if (chosen >= vertex->EdgeCount()) {
    LMV_LOG(g_logRouteBuilder, kError, "No edge from vertex %u to vertex %u to unpack", a.vertexId, b.vertexId);
    return nullptr;
  }
  return &known.emplace(Step{a, b}, vertex->EdgeAt(chosen)).first->second;
}

void RouteBuilder::Place(uint32_t direction, const RouteSegment& segment) {
  if (direction == kForward) {
    route_->push_front(segment);
  } else {
    route_->push_back(segment);
  }
}

} // namespace ostrellib::routing
