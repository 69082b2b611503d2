// Turns a finished search into a route: from the meeting vertex along the
// forward parents to a start and along the backward parents to a
// destination, every edge of the path unpacked into road segments in travel
// order (shortcuts through their middle vertices, via lists into their
// segments).
//
// Unpacking runs on an explicit stack. A path whose edge cannot be found
// again, or that would unpack into more than 2^22 segments (only a cycle of
// shortcuts gets there), fails the route: the builder keeps the failure and
// BuildPath returns false.
//
// Threads: on the graph's thread, after the search.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "ostrellib/journey/RouteEvent.h"
#include "ostrellib/journey/VertexKey.h"
#include "ostrellib/routing/BidirectionalAStar.h"
#include "ostrellib/routing/OverlayGraph.h"

namespace ostrellib::routing {

class RouteBuilder {
public:
  static constexpr size_t kMaxSegments = size_t{1} << 22;

  explicit RouteBuilder(OverlayGraph& graph);

  // A new, empty route under construction.
  void Start();
  // False when the search found no meeting vertex or the path cannot be
  // unpacked.
  bool BuildPath(BidirectionalAStar& search);
  void PushFront(const VertexKey& key);
  void PushBack(const VertexKey& key);
  // Places the segments of the edge between A and B that the search of the
  // direction used (A expanded, B reached) at the route's front (forward:
  // travel A -> B) or back (backward: travel B -> A), A's segment last.
  void UnpackEdge(uint32_t direction, const VertexKey& a, const VertexKey& b);

  bool Failed() const { return failed_; }
  journey::Route& Route() { return *route_; }
  // The route; the builder no longer has one.
  std::unique_ptr<journey::Route> TakeRoute() { return std::move(route_); }
  const VertexKey& FrontKey() const { return front_; }
  const VertexKey& BackKey() const { return back_; }

private:
  struct Step {
    VertexKey a;
    VertexKey b;
  };
  struct PairHash {
    size_t operator()(const Step& step) const {
      return VertexKeyHash()(step.a) * 31u + VertexKeyHash()(step.b);
    }
  };
  struct PairEqual {
    bool operator()(const Step& x, const Step& y) const { return x.a == y.a && x.b == y.b; }
  };

  // The segment a vertex stands for: its stored id's segment (low 30 bits)
  // and direction (bit 31). False when the vertex cannot be read.
  bool SegmentOf(uint32_t direction, const VertexKey& key, journey::RouteSegment* segment);
  // The cheapest edge the search of the direction could use between A and
  // B; null (logged) when there is none. Kept for the rest of the route.
  const OverlayEdge* FindEdge(uint32_t direction, const VertexKey& a, const VertexKey& b);
  void Place(uint32_t direction, const journey::RouteSegment& segment);
  void Fail() { failed_ = true; }

  OverlayGraph& graph_;
  std::unique_ptr<journey::Route> route_;
  VertexKey front_ = VertexKey::None();
  VertexKey back_ = VertexKey::None();
  bool failed_ = false;
  std::vector<Step> stack_;
  std::unordered_map<Step, OverlayEdge, PairHash, PairEqual> forwardEdges_;
  std::unordered_map<Step, OverlayEdge, PairHash, PairEqual> backwardEdges_;
  // The back edges of a vertex read from the graph's kept records.
  OverlayVertex backEdges_;
};

} // namespace ostrellib::routing
