// A geographic point turned into road segment candidates on which a route
// can start or end ("magneting" the point to the road network). Candidates
// are computed on first use, once; their road elements are kept, and read
// again through the segment index when missing.
//
// Radius 0 snaps to the nearest road, searching squares of 50, 300, 1,800
// and 10,800 m in turn; a radius above 0 (metres) takes every road within
// it, roads whose nearest point is one of their ends ranking half the radius
// farther.
//
// Threads: a location is used on one thread (the route calculator's).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ostrellib/address/ARelement.h"
#include "ostrellib/geomath/GeoPoint.h"
#include "ostrellib/position/RoadMatch.h"
#include "ostrellib/position/SegmentCandidate.h"

class ElementReader;

namespace ostrellib::position {

class Location {
public:
  static constexpr uint8_t kNeverConvert = 0x01;
  static constexpr uint8_t kConversionAttempted = 0x02;

  Location(const GeoPoint& point, uint32_t radius) : radius_(radius), point_(point) {}
  Location(const Location&) = delete;
  Location& operator=(const Location&) = delete;

  // The candidate at the index, or the shared empty candidate beyond them.
  const SegmentCandidate& GetCandidate(uint32_t index);
  // The candidate's road element, read and kept on first use; null when the
  // location has no elements or the element cannot be read (logged).
  ARelement* GetElement(uint32_t index);
  // The same, reading through the caller's reader (a reader is large: a
  // caller that reads many elements keeps one).
  ARelement* GetElement(uint32_t index, ElementReader& reader);
  // Converts the point on first use; true when a candidate exists.
  bool EnsureCandidates();
  uint32_t CandidateCount() const { return static_cast<uint32_t>(candidates_.size()); }

  // A candidate named directly (a known segment, no snapping): its element
  // is read on first use. The point is then never converted.
  void AddCandidate(const SegmentCandidate& candidate);

  // The location's text for log messages.
  std::string ToText() const { return std::string(); }

  const GeoPoint& Point() const { return point_; }
  uint32_t Radius() const { return radius_; }
  uint8_t State() const { return state_; }

private:
  void _ConvertGeoPointToRoadSegments();
  void _ConvertWithinRadius();
  void AddMatch(const MatchRecord& match, const RoadList& roads);

  uint32_t radius_;
  GeoPoint point_;
  std::vector<SegmentCandidate> candidates_;
  std::vector<std::unique_ptr<ARelement>> elements_;  // index-aligned with the candidates
  uint8_t state_ = 0;
};

} // namespace ostrellib::position
