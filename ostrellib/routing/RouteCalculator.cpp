/*
 * Finds a route in three steps driven by a table of member functions: seed both ends of a
 * bidirectional search, step it until it stops, then unpack the result and post it. The steps
 * share the search, the builder, startPositions_ and sameSegments_, which _Initialize resets
 * first. The start is seeded before the destination, because a destination's cost depends on the
 * start position recorded for the same segment. Outcomes leave through Send: a rejected end from
 * _Initialize, a found or missing route from _Unpack.
 */
#include "ostrellib/routing/RouteCalculator.h"

#include <algorithm>

#include "ostrellib/address/ARelement.h"
#include "ostrellib/debug/Log.h"
#include "ostrellib/routing/RouteCosts.h"
#include "ostrellib/routing/SegmentCost.h"

LMV_DEFINE_LOG_MODULE(g_logRouteCalculator, "RouteSearch");

using ostrellib::debug::kInfo;
using ostrellib::journey::RouteEvent;
using ostrellib::position::Location;
using ostrellib::position::SegmentCandidate;

namespace ostrellib::routing {

namespace {

// Takes a signed 64-bit value so that callers can subtract first: -50 becomes 0 instead of
// wrapping to a huge unsigned cost.
uint32_t Saturate(int64_t value) {
  return static_cast<uint32_t>(std::clamp<int64_t>(value, 0, BidirectionalAStar::kMaxDistance));
}

// What a start or destination message adds when nothing could be seeded.
const char* RejectedMark(bool seeded) { return seeded ? "" : " REJECTED"; }

} // namespace

// Each handler relies on the state left by the one before it, so the entries cannot be reordered.
const RoutePhase RouteCalculator::kPhases[3] = {
    {"initialization", &RouteCalculator::_Initialize, 5, 100},
    {"searching", &RouteCalculator::_Search, 95, 100},
    {"unpacking", &RouteCalculator::_Unpack, 10, 100},
};

// The search and the builder use the same graph by reference, so it must outlive the calculator.
// Both locations must be non-null: the checks and the log lines dereference them.
RouteCalculator::RouteCalculator(OverlayGraph& graph, core::Notifier* notifier, std::unique_ptr<Location> start,
                                 std::unique_ptr<Location> destination)
    : graph_(graph),
      search_(graph),
      notifier_(notifier),
      start_(std::move(start)),
      destination_(std::move(destination)),
      builder_(graph),
      reader_(std::make_unique<ElementReader>()) {}

uint32_t RouteCalculator::_Initialize() {
  Show("initialization");
  graph_.ResetCurrentVertex();
  search_.Reset();
  startPositions_.clear();
  sameSegments_.clear();
  builder_.Start();
  // A rejected start returns before the destination is looked at, so a single rejection event goes
  // out.
  if (!_CheckSource()) {
    Send(std::make_unique<RouteEvent>(nullptr, RouteEvent::kStartRejected));
    return kPhaseFailed;
  }
  if (!_CheckTarget()) {
    Send(std::make_unique<RouteEvent>(nullptr, RouteEvent::kDestinationRejected));
    return kPhaseFailed;
  }
  return kPhaseComplete;
}

// Completion says only that the search has stopped; whether it found a meeting vertex is settled
// in _Unpack.
uint32_t RouteCalculator::_Search() {
  Show("searching");
  return search_.StepBalanced() ? kPhaseAgain : kPhaseComplete;
}

// A search without a route still completes the phase: the event then carries a null route, and the
// driver's result alone does not tell the two outcomes apart.
uint32_t RouteCalculator::_Unpack() {
  Show("unpacking");
  builder_.Start();
  std::unique_ptr<RouteEvent> event;
  if (!builder_.BuildPath(search_)) {
    builder_.TakeRoute().reset();
    event = std::make_unique<RouteEvent>(nullptr, RouteEvent::kSearchEnded);
    Show("failed");
    LMV_LOG(g_logRouteCalculator, kInfo, "%p: DID NOT find route %s -> %s.", static_cast<void*>(this),
            start_->ToText().c_str(), destination_->ToText().c_str());
  } else {
    journey::Route& route = builder_.Route();
    if (route.size() == 1) {
      journey::RouteSegment& only = route.front();
      // The search may end a one-segment route on the vertex of the other
      // direction; the order of start and destination decides.
      if (sameSegments_.count({only.mapId, only.segmentId, only.direction}) != 0) {
        // With the start at 100 and the destination at 300, _CheckTarget stored direction 1 as the
        // contradicting one, so a lone segment in direction 1 is turned to 0.
        only.direction = only.direction != 0 ? 0 : 1;
      }
    }
    // The event holds the route as a raw pointer, so ownership leaves the unique_ptr here; changes
    // through Route() have to come before this.
    event = std::make_unique<RouteEvent>(builder_.TakeRoute().release(), RouteEvent::kSearchEnded);
    Show("finished");
    LMV_LOG(g_logRouteCalculator, kInfo, "%p: Found route %s -> %s.", static_cast<void*>(this),
            start_->ToText().c_str(), destination_->ToText().c_str());
  }
  Send(std::move(event));
  return kPhaseComplete;
}

// The first pass finds the largest time part, the second seeds. Adding the same amount to each
// seed keeps the starts comparable. Example: time 1000, length 200, position 50, direction 0, no
// extra cost: 250 lies behind, so with this as the largest, g = 0 - 250 + 1000 = 750.
bool RouteCalculator::_CheckSource() {
  const uint32_t profile = graph_.Profile();
  Location& start = *start_;
  start.EnsureCandidates();
  uint32_t largest = 0;
  for (uint32_t i = 0; i < start.CandidateCount(); ++i) {
    const SegmentCandidate& candidate = start.GetCandidate(i);
    const ARelement* element = start.GetElement(i, *reader_);
    largest = std::max(largest, FullCost(element, candidate.direction, profile) & kCostTimeBits);
  }
  bool seeded = false;
  for (uint32_t i = 0; i < start.CandidateCount(); ++i) {
    const SegmentCandidate candidate = start.GetCandidate(i);
    const ARelement* element = start.GetElement(i, *reader_);
    if (element == nullptr) {
      continue;
    }
    // emplace keeps the first position when several candidates lie on one segment.
    startPositions_.emplace(std::make_pair(candidate.mapId, candidate.segmentId), candidate.position);
    auto seed = [&](uint8_t direction) {
      const uint32_t behind = PartialCost(element, direction, candidate.position, profile) & kCostTimeBits;
      // Never below 0, whatever the other direction's attributes say.
      const uint32_t g = Saturate(int64_t{candidate.extraCost} - behind + largest);
      // |= evaluates its right side even when seeded is already true, so later directions are
      // still seeded.
      seeded |= SeedForward(element, direction, g);
    };
    seed(candidate.direction);
    if (candidate.twoWay != 0) {
      seed(candidate.direction == 0 ? 1 : 0);
    }
  }
  LMV_LOG(g_logRouteCalculator, kInfo, "%p: Route start %s%s.", static_cast<void*>(this), start.ToText().c_str(),
          RejectedMark(seeded));
  return seeded;
}

bool RouteCalculator::_CheckTarget() {
  const uint32_t profile = graph_.Profile();
  Location& destination = *destination_;
  destination.EnsureCandidates();
  bool seeded = false;
  for (uint32_t i = 0; i < destination.CandidateCount(); ++i) {
    const SegmentCandidate candidate = destination.GetCandidate(i);
    const ARelement* element = destination.GetElement(i, *reader_);
    if (element == nullptr) {
      continue;
    }
    uint32_t start = kNoStartPosition;
    const auto found = startPositions_.find({candidate.mapId, candidate.segmentId});
    if (found != startPositions_.end()) {
      start = found->second;
      // Positions grow in direction 0, so a start before the destination makes direction 1 the
      // wrong way, and the reverse. Equal positions store nothing.
      if (start < candidate.position) {
        sameSegments_.insert({candidate.mapId, candidate.segmentId, 1});
      } else if (start > candidate.position) {
        sameSegments_.insert({candidate.mapId, candidate.segmentId, 0});
      }
    }
    auto seed = [&](uint8_t direction) {
      const uint32_t g = Saturate(int64_t{TargetCost(element, start, candidate.position, direction, profile)} +
                                  candidate.extraCost);
      seeded |= SeedBackward(element, direction, g);
    };
    seed(candidate.direction);
    if (candidate.twoWay != 0) {
      seed(candidate.direction == 0 ? 1 : 0);
    }
  }
  LMV_LOG(g_logRouteCalculator, kInfo, "%p: Route destination %s%s.", static_cast<void*>(this),
          destination.ToText().c_str(), RejectedMark(seeded));
  return seeded;
}

bool RouteCalculator::SeedForward(const ARelement* element, uint8_t direction, uint32_t g) {
  return Seed(OverlayGraph::kSearchForward, element, direction, g);
}

bool RouteCalculator::SeedBackward(const ARelement* element, uint8_t direction, uint32_t g) {
  return Seed(OverlayGraph::kSearchBackward, element, direction, g);
}

// None as the parent ends the chain that BuildPath follows back from the meeting vertex. An
// element without road attributes is refused, and the whole end is rejected if no other candidate
// can be seeded.
bool RouteCalculator::Seed(uint32_t searchDirection, const ARelement* element, uint8_t direction, uint32_t g) {
  if (element == nullptr || element->GetRoadAttributes() == nullptr) {
    return false;
  }
  search_.UpdateHeap(searchDirection, g, g, 0, SegmentKeyOf(*element, direction, graph_.Profile()),
                     VertexKey::None());
  search_.ShowProgress();
  return true;
}

void RouteCalculator::Send(std::unique_ptr<RouteEvent> event) {
  if (notifier_ == nullptr) {
    delete event->route;
    return;
  }
  notifier_->Post(std::move(event));
}

// In practice only _Search repeats, as the other two handlers never return kPhaseAgain.
uint32_t RunRouteCalculation(RouteCalculator& calculator) {
  uint32_t result = kPhaseComplete;
  for (const RoutePhase& phase : RouteCalculator::kPhases) {
    do {
      result = (calculator.*phase.handler)();
    } while (result == kPhaseAgain);
    if (result == kPhaseFailed) {
      break;
    }
  }
  return result;
}

} // namespace ostrellib::routing
