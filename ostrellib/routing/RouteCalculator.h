// One route from a start location to a destination location over the
// overlay graph: a job of three phases run from a static phase table
// ("initialization", "searching", "unpacking"), each a handler called until
// it returns non-zero (0: call again, 1: phase complete, 2: route failed,
// stop). RunRouteCalculation is the small driver that runs the table.
//
// Every calculation sends exactly one RouteEvent through the notifier: kind
// 0 or 1 when the start or the destination has no road to seed, kind 2 when
// the search has ended, with the route when one was found (the receiver
// takes it). A notifier with an owner thread receives the event on that
// thread (message 0x403); without one it is delivered at once. Without a
// notifier the event and its route are dropped.
//
// Costs: a start candidate is seeded at its extra cost less the part of its
// segment behind it (plus the largest whole segment of the starts, so that
// no seed is negative); a destination at its extra cost plus the part of
// its segment before it, or, on the start's segment, nothing more when it
// lies ahead of the start and a way round when behind it.
//
// Threads: a calculator runs on the thread that owns the graph; the
// notifier may post to another.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "ostrellib/address/ElementReader.h"
#include "ostrellib/core/Notifier.h"
#include "ostrellib/journey/RouteEvent.h"
#include "ostrellib/position/Location.h"
#include "ostrellib/routing/BidirectionalAStar.h"
#include "ostrellib/routing/OverlayGraph.h"
#include "ostrellib/routing/RouteBuilder.h"

namespace ostrellib::routing {

class RouteCalculator;

// Handler results.
enum PhaseResult : uint32_t {
  kPhaseAgain = 0,
  kPhaseComplete = 1,
  kPhaseFailed = 2,
};

struct RoutePhase {
  const char* name;
  uint32_t (RouteCalculator::*handler)();
  uint32_t weight;
  uint32_t secondValue;
};

class RouteCalculator {
public:
  // The phases in their order.
  static const RoutePhase kPhases[3];

  RouteCalculator(OverlayGraph& graph, core::Notifier* notifier, std::unique_ptr<position::Location> start,
                  std::unique_ptr<position::Location> destination);
  RouteCalculator(const RouteCalculator&) = delete;
  RouteCalculator& operator=(const RouteCalculator&) = delete;

  uint32_t _Initialize();
  uint32_t _Search();
  uint32_t _Unpack();

  bool _CheckSource();
  bool _CheckTarget();
  bool SeedForward(const ARelement* element, uint8_t direction, uint32_t g);
  bool SeedBackward(const ARelement* element, uint8_t direction, uint32_t g);

  BidirectionalAStar& Search() { return search_; }
  OverlayGraph& Graph() { return graph_; }
  position::Location& Start() { return *start_; }
  position::Location& Destination() { return *destination_; }
  // What the phases show: the phase name, then "finished" or "failed".
  const std::string& PhaseText() const { return phaseText_; }
  // (map id, segment id) -> the start's position on that segment.
  const std::map<std::pair<uint32_t, uint32_t>, uint32_t>& StartPositions() const { return startPositions_; }
  // (map id, segment id, direction) of segments holding a start and a
  // destination, with the direction that contradicts their order.
  const std::set<std::tuple<uint32_t, uint32_t, uint8_t>>& SameSegments() const { return sameSegments_; }

private:
  bool Seed(uint32_t direction, const ARelement* element, uint8_t segmentDirection, uint32_t g);
  void Send(std::unique_ptr<journey::RouteEvent> event);
  void Show(const char* text) { phaseText_ = text; }

  OverlayGraph& graph_;
  BidirectionalAStar search_;
  core::Notifier* notifier_;
  std::unique_ptr<position::Location> start_;
  std::unique_ptr<position::Location> destination_;
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> startPositions_;
  std::set<std::tuple<uint32_t, uint32_t, uint8_t>> sameSegments_;
  RouteBuilder builder_;
  std::string phaseText_;
  // Reads the candidates' elements: one reader for all of them.
  std::unique_ptr<ElementReader> reader_;
};

// Runs the phase table: each handler until it returns non-zero; stops on 2.
// The result of the last handler called (1 when every phase completed).
uint32_t RunRouteCalculation(RouteCalculator& calculator);

} // namespace ostrellib::routing
