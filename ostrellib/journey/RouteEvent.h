// The route calculator's outcome: the route (the receiver takes it) and what
// ended the calculation.
#pragma once

#include <cstdint>
#include <deque>

#include "ostrellib/core/Event.h"
#include "ostrellib/journey/RouteSegment.h"

namespace ostrellib::journey {

using Route = std::deque<RouteSegment>;

class RouteEvent : public ostrellib::core::Event {
public:
  enum Kind : uint32_t {
    kStartRejected = 0,
    kDestinationRejected = 1,
    kSearchEnded = 2,  // with a route when one was found
  };

  RouteEvent(Route* routeIn, uint32_t kindIn) : route(routeIn), kind(kindIn) {}

  // Not owned by the event: the receiver takes it. Null when there is none.
  Route* route;
  uint32_t kind;
};

} // namespace ostrellib::journey
