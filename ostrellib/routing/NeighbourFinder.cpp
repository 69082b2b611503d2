/*
 * Makes overlay edges that the routing data does not store. The road-map half starts with _Init,
 * which sets the current segment, its cost and the vertex to fill; the later steps work on that
 * shared state, so it must succeed first. Control then runs from both ends of the segment through
 * its connection lists to TryNeighbour, which filters, and AddNeighbourEdge, which prices and
 * appends. The border half keeps a crossing list that is sorted on first use, finds the vertex's
 * own crossing by binary search in the map, and links it to other maps' crossings at equal
 * coordinates.
 */
#include "ostrellib/routing/NeighbourFinder.h"

#include <algorithm>
#include <cstring>

#include "ostrellib/address/MapArchive.h"
#include "ostrellib/address/MapSet.h"
#include "ostrellib/address/SectionBuffer.h"
#include "ostrellib/debug/Log.h"
#include "ostrellib/routing/OverlayGraph.h"

LMV_DEFINE_LOG_MODULE(g_logNeighbourFinder, "NeighbourFinder");
LMV_DEFINE_LOG_MODULE(g_logForeignFinder, "ForeignNeighbourFinder");

using ostrellib::debug::kError;

namespace ostrellib::routing {

namespace {

constexpr uint32_t kBorderRecordSize = 20;
// Serves both as the widest x gap worth looking at and as the exclusive limit on |dx| + |dy|
// between two places taken for one crossing.
constexpr uint32_t kMatchDistance = 800;

// The sum is taken in 64 bits, so an overflow becomes kClosedCost instead of wrapping round to a
// cheap edge.
uint32_t AddSaturated(uint32_t a, uint32_t b) {
  const uint64_t sum = uint64_t{a} + b;
  return sum >= kClosedCost ? kClosedCost : static_cast<uint32_t>(sum);
}

uint32_t LoadLe32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Bits 16 to 23 of the kind hold the tag: a kind of 0x00050010 gives 5.
uint32_t MapTagOf(const ARelement& element) {
  return (element.kind >> 16) & 0xFF;
}

// The first four bytes of the map's code value; 0 when it is shorter.
uint32_t MatchCode(uint32_t mapId) {
  const MapArchive* map = MapFromMapSet(mapId);
  if (map == nullptr || map->Properties().code == nullptr || map->Properties().code->value.size() < 4) {
    return 0;
  }
  uint32_t code = 0;
  // Copied in host byte order; codes are compared only for equality, so the order does not matter.
  std::memcpy(&code, map->Properties().code->value.data(), 4);
  return code;
}

} // namespace

NeighbourFinderBase::NeighbourFinderBase(const OverlayGraph& graph) : graph_(graph) {
  reader_.shapeOption = 0;
  reader_.referenceOption = 0;
}

uint32_t NeighbourFinderBase::Profile() const {
  return graph_.Profile();
}

std::shared_ptr<ARelement> NeighbourFinderBase::ReadSegment(uint32_t segmentId) {
  if (!FindElementInMapSet(mapId_, segmentId, reader_)) {
    return nullptr;
  }
  auto element = std::make_shared<ARelement>(reader_);
  if (element->GetRoadAttributes() == nullptr) {
    return nullptr;  // a class-10 element without road attributes is no road
  }
  return element;
}

bool NeighbourFinderBase::_Init(uint32_t mapId, OverlayVertex& vertex) {
  mapId_ = mapId;
  vertex_ = &vertex;
  // Bit 31 of the vertex id is the travel direction and the low 30 bits are the segment:
  // 0x80000005 is segment 5 in direction 1. Bit 30 is dropped.
  current_ = ostrellib::journey::RouteSegment(mapId, vertex.id & 0x3FFFFFFFu, (vertex.id >> 31) & 1);
  const std::shared_ptr<ARelement>& element = current_.GetElement();
  if (element == nullptr || element->GetRoadAttributes() == nullptr) {
    return false;
  }
  // A move is priced by the segment it leaves, so the forward edges share this one cost;
  // AddNeighbourEdge picks it up.
  currentCost_ = SegmentCost(RoadAttributes::Of(element.get()), current_.direction, Profile());
  return true;
}

// Finds the path id in the list, takes the nearest path entry without the far bit before it as the
// chain's start, then adds the run of path entries around the find. With entries S (path), M (path
// and far) and T (far), a search for T adds S, steps back to M, adds it and stops at T, which has
// no path bit: the vias are S, M. A chain that does not fit this shape is logged and leaves the
// edge without vias.
void NeighbourFinderBase::_AddPath(OverlayEdge& edge, uint32_t pathId, const RoadAttributes& road, uint32_t list) {
  const uint32_t count = road.ListCount(list);
  // Entries are compared by segment and direction; the flag bits 27 to 30 may differ between the
  // id and the entry.
  constexpr uint32_t kIdentity = kConnectionSegmentMask | kConnectionDirection;
  int64_t found = -1;
  int64_t chainStart = -1;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t word = road.Connection(list, i);
    if ((word & kIdentity) == (pathId & kIdentity)) {
      found = i;
      break;
    }
    // Overwritten by later starts, so the one kept is the closest before the match.
    if ((word & kConnectionPath) != 0 && (word & kConnectionFar) == 0) {
      chainStart = i;
    }
  }
  if (found < 0 || chainStart < 0) {
    LMV_LOG(g_logNeighbourFinder, kError, "pDD->GetNeighboursEnd() != pN = 0");
    return;
  }
  const uint32_t foundWord = road.Connection(list, static_cast<uint32_t>(found));
  if ((foundWord & kConnectionFar) == 0) {
    LMV_LOG(g_logNeighbourFinder, kError, "pN->Is(geomath::NEIGHBOUR_FAR) = 0");
    return;
  }
  const uint32_t startWord = road.Connection(list, static_cast<uint32_t>(chainStart));
  if ((startWord & kConnectionProhibitedTo) != 0) {
    LMV_LOG(g_logNeighbourFinder, kError, "second.IsNot(geomath::NEIGHBOUR_PROHIBITED_TO) = 0");
    return;
  }
  const uint32_t slot = Profile() % 8;
  auto addVia = [&](uint32_t word) {
    const std::shared_ptr<ARelement> element = ReadSegment(word & kConnectionSegmentMask);
    // A via that is skipped here adds neither its id nor its cost. The limit of 127 is also the
    // most that the 7-bit via count of a stored record can express.
    if (element == nullptr || edge.viaIds.size() >= 127) {
      return;
    }
    // Clears the flag bits 27 to 30 and keeps segment and direction: 0x98000007 becomes
    // 0x80000007.
    edge.viaIds.push_back(word & ~(0xFu << 27));
    edge.viaCount = static_cast<int16_t>(edge.viaIds.size());
    // Adds to what AddNeighbourEdge has already put in the slot, so the slot must be set before
    // _AddPath runs.
    edge.costs[slot] = AddSaturated(edge.costs[slot],
                                    SegmentCost(RoadAttributes::Of(element.get()), (word >> 31) & 1, Profile()));
  };
  addVia(startWord);
  int64_t i = found;
  while (i > 0) {
    const uint32_t before = road.Connection(list, static_cast<uint32_t>(i - 1));
    if ((before & kConnectionPath) == 0 || (before & kConnectionFar) == 0) {
      break;
    }
    --i;
  }
  for (; i < count; ++i) {
    const uint32_t word = road.Connection(list, static_cast<uint32_t>(i));
    if ((word & kConnectionPath) == 0) {
      break;
    }
    addVia(word);
  }
}

// Appends edges for both search directions whatever is asked for, and leaves edges already in the
// vertex in place. If _Init fails, the vertex gets no edges and its foreign mask is not touched.
void BaseNeighbourFinder::FillBaseSync(uint32_t mapId, OverlayVertex& vertex, uint32_t /*direction*/) {
  if (!_Init(mapId, vertex)) {
    LMV_LOG(g_logNeighbourFinder, kError, "_Init(mapId, vertex) = 0");
    return;
  }
  // Forward edges see a move from the current segment into the neighbour,
  // backward edges one from the neighbour into it: each applies the bit Z
  // rule to the same move, whichever search asks.
  AddEndNeighbours(1, 1);
  AddEndNeighbours(0, 0);
  const RoadAttributes road = RoadAttributes::Of(current_.elements[1].get());
  // A border on list 0 sets 2 and one on list 1 sets 1. OverlayGraph::GetVertex tests 2 when the
  // vertex's direction equals the search direction, and 1 otherwise.
  vertex.foreignMask = static_cast<uint8_t>((road.ListOnBorder(0) ? 2 : 0) | (road.ListOnBorder(1) ? 1 : 0));
}

void BaseNeighbourFinder::AddEndNeighbours(uint32_t end, uint32_t zRule) {
  const std::shared_ptr<ARelement> own = current_.elements[1];
  if (own == nullptr) {
    return;
  }
  const RoadAttributes road = RoadAttributes::Of(own.get());
  const uint32_t list = ListForEnd(current_.direction, end);
  const uint32_t count = road.ListCount(list);
  for (uint32_t i = 0; i < count; ++i) {
    TryNeighbour(road.Connection(list, i), end, zRule);
  }
  // The last edge turns round on the segment itself. Below profile 8 it costs 36000 extra, and a
  // further kPenaltyCost when the opposite direction is not open, so it stays possible but dear.
  uint32_t extra = 0;
  if (Profile() < 8) {
    extra = kTurnAroundCost;
    if (!road.IsOpen(current_.direction == 0 ? 1 : 0)) {
      extra += kPenaltyCost;
    }
  }
  // The flag is chosen so that AddNeighbourEdge arrives at the opposite direction. For direction 0
  // at end 0 the flag is 1, which differs from the end, so the target has direction 1; for
  // direction 1 at end 1 the flag is 1, equal to the end, so the target has direction 0.
  AddNeighbourEdge(end, *own, extra, current_.direction == end ? 1 : 0, false);
}

// The result tells whether the move is allowed, not whether an edge was added: a skipped or
// unreadable neighbour returns it too.
bool BaseNeighbourFinder::TryNeighbour(uint32_t connection, uint32_t end, uint32_t zRule) {
  bool allowed = (connection & (end != 0 ? kConnectionProhibitedFrom : kConnectionProhibitedTo)) == 0;
  const bool far = (connection & kConnectionFar) != 0;
  // Profiles from 8 up take no far neighbours. Below 8, a far neighbour is dropped when
  // prohibited, and path entries are left out of the forward edges; a prohibited near neighbour
  // goes on and pays a penalty instead.
  if (Profile() >= 8) {
    if (far) {
      return allowed;
    }
  } else if ((!allowed && far) || (end == 0 && (connection & kConnectionPath) != 0)) {
    return allowed;
  }
  const std::shared_ptr<ARelement> neighbour = ReadSegment(connection & kConnectionSegmentMask);
  if (neighbour == nullptr) {
    return allowed;
  }
  const bool currentZ = RoadAttributes::Of(current_.elements[1].get()).BitZ();
  const bool neighbourZ = RoadAttributes::Of(neighbour.get()).BitZ();
  // The backward case swaps the roles, since there the neighbour is the segment being left: both
  // tests catch a move from a Z-clear into a Z-set segment.
  if (zRule == 0 ? (!currentZ && neighbourZ) : (currentZ && !neighbourZ)) {
    allowed = false;
  }
  const uint32_t extra = (!allowed && Profile() < 8) ? kPenaltyCost : 0;
  AddNeighbourEdge(end, *neighbour, extra, connection >> 31, far);
  return allowed;
}

bool BaseNeighbourFinder::AddNeighbourEdge(uint32_t end, const ARelement& element, uint32_t extra,
                                           uint32_t directionFlag, bool far) {
  // At end 0 the target's direction equals the flag; at end 1 the neighbour is met from its other
  // side, so the direction is the flag inverted.
  const bool reversed = end != directionFlag;
  const RoadAttributes road = RoadAttributes::Of(&element);
  OverlayEdge edge;
  edge.targetMap = MapTagOf(element);
  edge.target = SegmentVertexId(road, element.id, reversed ? 1 : 0, Profile());
  edge.directions = end == 0 ? OverlayEdge::kForward : OverlayEdge::kBackward;
  // A backward edge stands for a move out of the neighbour, so it is the neighbour's cost, in the
  // same direction as the target, that counts.
  const uint32_t cost = end == 0 ? currentCost_ : SegmentCost(road, directionFlag == 0 ? 1 : 0, Profile());
  edge.costs[Profile() % 8] = AddSaturated(extra, cost);
  // The chain is looked up in the list of the segment the move leaves, numbered by its travel
  // direction: the neighbour's list for a backward edge, with the current segment as the path id,
  // and the current segment's list for a forward edge, with the neighbour as the path id.
  if (far) {
    if (end != 0) {
      _AddPath(edge, (uint32_t{current_.direction} << 31) | (current_.segmentId & kConnectionSegmentMask), road,
               directionFlag == 0 ? 1 : 0);
    } else {
      _AddPath(edge, (directionFlag << 31) | (element.id & kConnectionSegmentMask),
               RoadAttributes::Of(current_.elements[1].get()), current_.direction != 0 ? 1 : 0);
    }
  }
  vertex_->edges.push_back(std::move(edge));
  return true;
}

std::vector<BorderRecord> ReadBorderSection(uint32_t mapId) {
  std::vector<BorderRecord> records;
  MapArchive* map = MapFromMapSet(mapId);
  if (map == nullptr) {
    return records;
  }
  const uint32_t id[2] = {SectionTag("BORD"), 0};
  SectionBuffer section(&map->Archive(), id);
  if (section.Archive() == nullptr) {
    return records;
  }
  // Rounds down, so a partial record at the end is ignored: 50 bytes give 2 records.
  const uint32_t count = section.SectionSize() / kBorderRecordSize;
  if (!section.SeekTo(0)) {
    return records;
  }
  records.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t bytes[kBorderRecordSize];
    if (section.Read(bytes, sizeof bytes) != sizeof bytes) {
      // A short read ends the list; the records read so far are still returned.
      break;
    }
    BorderRecord record;
    record.key = LoadLe32(bytes);
    record.x = LoadLe32(bytes + 4);
    record.y = LoadLe32(bytes + 8);
    record.further1 = LoadLe32(bytes + 12);
    record.further2 = LoadLe32(bytes + 16);
    record.found = true;
    records.push_back(record);
  }
  return records;
}

// Clearing loaded_ makes the next FillForeign sort the new list before it searches it.
void ForeignNeighbourFinder::SetCrossings(std::vector<BorderCrossing> crossings, bool match) {
  crossings_ = std::move(crossings);
  match_ = match ? 1 : 0;
  loaded_ = 0;
}

// A binary search straight in the section, which relies on the records being in ascending order of
// unsigned key. Nothing is cached: every call opens the section again.
BorderRecord ForeignNeighbourFinder::_GetBorderCrossing(uint32_t mapId, uint32_t vertexId, uint32_t direction) const {
  BorderRecord missing;
  MapArchive* map = MapFromMapSet(mapId);
  const uint32_t id[2] = {SectionTag("BORD"), 0};
  std::unique_ptr<SectionBuffer> section;
  if (map != nullptr) {
    section = std::make_unique<SectionBuffer>(&map->Archive(), id);
  }
  if (section == nullptr || section->Archive() == nullptr || !section->SeekTo(0)) {
    LMV_LOG(g_logForeignFinder, kError, "-1 != reader.pubseekoff(0, std::ios::beg) = 0");
    return missing;
  }
  // The backward search looks for the segment the other way round, so its direction bit is
  // flipped: vertex 0x80000007 has key 0x80000007 forward and 0x00000007 backward.
  const uint32_t key = (direction << 31) ^ vertexId;
  uint32_t low = 0;
  uint32_t high = section->SectionSize() / kBorderRecordSize;
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    uint8_t bytes[kBorderRecordSize];
    if (!section->SeekTo(middle * kBorderRecordSize) || section->Read(bytes, sizeof bytes) != sizeof bytes) {
      // A failed read ends the search and is reported like a record that is not there.
      break;
    }
    const uint32_t probe = LoadLe32(bytes);
    if (probe == key) {
      BorderRecord record;
      record.key = probe;
      record.x = LoadLe32(bytes + 4);
      record.y = LoadLe32(bytes + 8);
      record.further1 = LoadLe32(bytes + 12);
      record.further2 = LoadLe32(bytes + 16);
      record.found = true;
      return record;
    }
    if (probe < key) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  LMV_LOG(g_logForeignFinder, kError, "Coordinates not found for border crossing at %u%c for %s",
          vertexId & 0x7FFFFFFFu, (vertexId >> 31) != 0 ? 'r' : 'f', direction != 0 ? "backward" : "forward");
  return missing;
}

namespace {

// The map is left out of the order on purpose of lookup: crossings of different maps at one place
// must compare equal for equal_range in FillForeign to return them together.
bool CrossingLess(const BorderCrossing& a, const BorderCrossing& b) {
  return a.x != b.x ? a.x < b.x : a.y < b.y;
}

} // namespace

// The first sort puts equal places side by side, which MatchCrossings needs. The second is needed
// because matching appends its copies at the end, and FillForeign searches a sorted list.
void ForeignNeighbourFinder::Load() {
  std::stable_sort(crossings_.begin(), crossings_.end(), CrossingLess);
  if (match_ != 0) {
    MatchCrossings();
    std::stable_sort(crossings_.begin(), crossings_.end(), CrossingLess);
  }
  loaded_ = 1;
}

// Two maps may give slightly different coordinates for one crossing, while FillForeign matches
// exactly. Each matched pair of places therefore gets copies of the other's crossings: with one at
// (1000, 500) and the other at (1010, 505), the distance is 15 and both places end up holding both
// crossings.
void ForeignNeighbourFinder::MatchCrossings() {
  struct Group {
    size_t first;
    size_t end;
    uint32_t code;
    uint32_t best = 0xFFFFFFFFu;
  };
  std::vector<Group> groups;
  for (size_t i = 0; i < crossings_.size();) {
    size_t j = i + 1;
    while (j < crossings_.size() && crossings_[j].x == crossings_[i].x && crossings_[j].y == crossings_[i].y) {
      ++j;
    }
    // The code comes from the first crossing of the place and stands for the whole group.
    groups.push_back(Group{i, j, MatchCode(crossings_[i].mapIndex)});
    i = j;
  }
  struct Pair {
    size_t g;
    size_t h;
    uint32_t distance;
  };
  std::vector<Pair> pairs;
  for (size_t g = 0; g < groups.size(); ++g) {
    const BorderCrossing& a = crossings_[groups[g].first];
    for (size_t h = g + 1; h < groups.size(); ++h) {
      const BorderCrossing& b = crossings_[groups[h].first];
      // The places are sorted by x, so the difference is not negative and no later place can be
      // nearer in x.
      if (uint64_t{b.x} - a.x > kMatchDistance) {
        break;
      }
      // Equal codes are not matched, which also covers two maps whose code is missing, as both
      // give 0.
      if (groups[g].code == groups[h].code) {
        continue;
      }
      const int64_t dx = int64_t{b.x} - int64_t{a.x};
      const int64_t dy = int64_t{b.y} - int64_t{a.y};
      const uint64_t distance = static_cast<uint64_t>(dx < 0 ? -dx : dx) + static_cast<uint64_t>(dy < 0 ? -dy : dy);
      if (distance >= kMatchDistance) {
        continue;
      }
      const uint32_t d = static_cast<uint32_t>(distance);
      groups[g].best = std::min(groups[g].best, d);
      groups[h].best = std::min(groups[h].best, d);
      pairs.push_back(Pair{g, h, d});
    }
  }
  for (const Pair& pair : pairs) {
    const Group& g = groups[pair.g];
    const Group& h = groups[pair.h];
    // Keeps a pair only if it is near the best for both places. With a best distance of 15 the
    // limit is 2 * 15 + 80 = 110, so another place 200 away is dropped.
    if (pair.distance > 2 * uint64_t{g.best} + 80 || pair.distance > 2 * uint64_t{h.best} + 80) {
      continue;
    }
    // Copied by value, because push_back below may move the vector's storage. The groups hold
    // indexes, which stay right since copies go to the end.
    const BorderCrossing gPlace = crossings_[g.first];
    const BorderCrossing hPlace = crossings_[h.first];
    for (size_t i = g.first; i < g.end; ++i) {
      BorderCrossing copy = crossings_[i];
      copy.x = hPlace.x;
      copy.y = hPlace.y;
      crossings_.push_back(copy);
    }
    for (size_t i = h.first; i < h.end; ++i) {
      BorderCrossing copy = crossings_[i];
      copy.x = gPlace.x;
      copy.y = gPlace.y;
      crossings_.push_back(copy);
    }
  }
}

void ForeignNeighbourFinder::FillForeign(uint32_t mapId, OverlayVertex& vertex, uint32_t direction) {
  if (loaded_ == 0) {
    Load();
  }
  const BorderRecord record = _GetBorderCrossing(mapId, vertex.id, direction);
  if (!record.found) {
    return;  // a missing record would read as (0, 0) and match crossings there
  }
  BorderCrossing probe;
  probe.x = record.x;
  probe.y = record.y;
  const auto range = std::equal_range(crossings_.begin(), crossings_.end(), probe, CrossingLess);
  const uint32_t slot = graph_.Profile() % 8;
  for (auto it = range.first; it != range.second; ++it) {
    // Crossings of the vertex's own map, including copies that matching placed here, lead nowhere
    // new.
    if (it->mapIndex == mapId) {
      continue;
    }
    OverlayEdge edge;
    edge.directions = direction == 0 ? OverlayEdge::kForward : OverlayEdge::kBackward;
    edge.costs[slot] = kBorderCrossingCost;
    edge.targetMap = it->mapIndex;
    // Both ids name the segment on the other side; the forward search continues with the one whose
    // travel starts at the crossing.
    edge.target = direction == 0 ? it->forwardId : it->backwardId;
    vertex.edges.push_back(std::move(edge));
  }
}

} // namespace ostrellib::routing
