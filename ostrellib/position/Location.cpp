/*
 * Turns a point into road candidates the first time one is asked for, then serves candidates and
 * their road elements by index. Conversion collects roads around the point, ranks their shape
 * segments by distance and stores a candidate for each match taken. Two bits of state_ keep it
 * from running twice, or at all once a candidate was added by hand. candidates_ and elements_ must
 * grow together, as one index serves both.
 */
#include "ostrellib/position/Location.h"

#include <algorithm>

#include "ostrellib/address/ElementReader.h"
#include "ostrellib/debug/Log.h"

LMV_DEFINE_LOG_MODULE(g_logLocation, "Location");

using ostrellib::debug::kError;
using ostrellib::debug::kWarning;

namespace ostrellib::position {

namespace {

constexpr uint32_t kFirstRadius = 50;
constexpr uint32_t kLastRadius = 50000;
constexpr uint32_t kRadiusGrowth = 6;
constexpr uint32_t kDecimetresPerMetre = 10;
constexpr uint32_t kExtraCostDivisor = 30;

const SegmentCandidate& EmptyCandidate() {
  static const SegmentCandidate empty;
  return empty;
}

} // namespace

const SegmentCandidate& Location::GetCandidate(uint32_t index) {
  if (candidates_.empty()) {
    EnsureCandidates();
  }
  return index < candidates_.size() ? candidates_[index] : EmptyCandidate();
}

ARelement* Location::GetElement(uint32_t index) {
  if (index < elements_.size() && elements_[index] != nullptr) {
    return elements_[index].get();
  }
  ElementReader reader;
  return GetElement(index, reader);
}

ARelement* Location::GetElement(uint32_t index, ElementReader& reader) {
  if (elements_.empty()) {
    EnsureCandidates();
  }
  if (index >= elements_.size()) {
    return nullptr;
  }
  // A failed read leaves the slot null, so each later call tries and logs again.
  if (elements_[index] == nullptr) {
    const SegmentCandidate& candidate = candidates_[index];
    if (FindElementInMapSet(candidate.mapId, candidate.segmentId, reader)) {
      elements_[index] = std::make_unique<ARelement>(reader);
    } else {
      LMV_LOG(g_logLocation, kError, "Could not read element with map id %u and segment id %u.", candidate.mapId,
              candidate.segmentId);
    }
  }
  return elements_[index].get();
}

bool Location::EnsureCandidates() {
  if (candidates_.empty() && (state_ & kConversionAttempted) == 0) {
    // Set before converting, so a search that finds nothing is not repeated.
    state_ |= kConversionAttempted;
    if ((state_ & kNeverConvert) == 0) {
      if (radius_ == 0) {
        _ConvertGeoPointToRoadSegments();
      } else {
        _ConvertWithinRadius();
      }
    }
  }
  return !candidates_.empty();
}

void Location::AddCandidate(const SegmentCandidate& candidate) {
  state_ |= kNeverConvert;
  candidates_.push_back(candidate);
  elements_.emplace_back();
}

void Location::_ConvertGeoPointToRoadSegments() {
  ElementReader reader;
  // After 10,800 m the next step would be 64,800, past kLastRadius, so there are at most four
  // passes.
  for (uint32_t radius = kFirstRadius; radius <= kLastRadius; radius *= kRadiusGrowth) {
    RoadList roads;
    CollectRoads(point_, radius, roads, reader);
    std::vector<MatchRecord> matches;
    RankRoads(point_, matches, kDecimetresPerMetre * radius, roads);
    // RankRoads also returns true when no segment is in range, so the list itself is tested; it is
    // sorted, so its first record is the nearest.
    if (!matches.empty()) {
      AddMatch(matches.front(), roads);
      return;
    }
  }
  LMV_LOG(g_logLocation, kWarning, "Location magneting reached maximal radius.");
}

void Location::_ConvertWithinRadius() {
  RoadList roads;
  CollectRoads(point_, radius_, roads);
  std::vector<MatchRecord> matches;
  const uint64_t maximum = static_cast<uint64_t>(kDecimetresPerMetre) * radius_;
  RankRoads(point_, matches, static_cast<uint32_t>(std::min<uint64_t>(maximum, UINT32_MAX)), roads);
  // Records come in order of plain distance, and the first to rank past the maximum ends the list.
  // With radius 40 the maximum is 400 dm: a clamped record at 150 ranks at 350 and is taken, one
  // at 250 ranks at 450 and stops the loop. A road gives one candidate for each of its segments
  // taken.
  for (MatchRecord& match : matches) {
    uint64_t ranking = match.rankingDistance;
    if (match.clamped) {
      // A road passing by only with its end is a poorer place to start than
      // one the point lies beside.
      ranking += maximum / 2;
    }
    match.rankingDistance = static_cast<uint32_t>(std::min<uint64_t>(ranking, UINT32_MAX));
    if (ranking > maximum) {
      break;
    }
    AddMatch(match, roads);
  }
}

// match.element is an index into roads, so this must be the very list that was ranked.
void Location::AddMatch(const MatchRecord& match, const RoadList& roads) {
  const ARelement& road = *roads[match.element];
  SegmentCandidate candidate;
  candidate.mapId = match.mapId;
  candidate.segmentId = match.segmentId;
  candidate.position = PositionAlong(road, match);
  candidate.direction = 0;
  candidate.twoWay = 1;
  candidate.extraCost = match.distance / kExtraCostDivisor;
  candidate.flag = 0;
  candidates_.push_back(candidate);
  elements_.push_back(std::make_unique<ARelement>(road));
}

} // namespace ostrellib::position
