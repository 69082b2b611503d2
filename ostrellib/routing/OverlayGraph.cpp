/*
 * Decodes overlay vertices from the maps' routing data and turns them into priced arcs for a route
 * search. Expand first tries the flat form, a compact arc array kept per vertex for the active
 * profile. When penalties, a border crossing, a lack of open edges or a road-map profile rule that
 * out, GetVertex assembles the vertex in one shared buffer and EdgeCost prices its edges one by
 * one. The caches depend on the map set and the flat ones also on the profile, so FollowMapSet or
 * FollowFlat must run before they are read. Arcs handed out point into shared storage and last
 * only until it changes.
 */
#include "ostrellib/routing/OverlayGraph.h"

#include <algorithm>
#include <unordered_set>

#include "ostrellib/address/ARelement.h"
#include "ostrellib/address/ElementReader.h"
#include "ostrellib/address/MapArchive.h"
#include "ostrellib/address/MapSet.h"
#include "ostrellib/debug/Log.h"
#include "ostrellib/files/ArchiveReadBuffer.h"

LMV_DEFINE_LOG_MODULE(g_logRouteGraph, "RouteSearch");

using ostrellib::debug::kError;

namespace ostrellib::routing {

namespace {

constexpr uint32_t kFullPenalty = 0x100000u;

// The record as a bit stream over little-endian 32-bit words, least
// significant bit first; a read past the data fails the whole record.
class VertexBitReader {
public:
  explicit VertexBitReader(ostrellib::files::ArchiveReadBuffer* stream) : stream_(stream) {}

  // Collects the value from as many words as it spans, low bits first. With 20 bits left in the
  // word, a 24-bit read takes those 20 as its low part and the low 4 bits of the next word as its
  // top. On failure the value is not written. At most 32 bits can be asked for.
  bool Read(unsigned bits, uint32_t* value) {
    uint64_t result = 0;
    unsigned have = 0;
    while (have < bits) {
      if (left_ == 0) {
        uint8_t bytes[4];
        if (stream_->sgetn(reinterpret_cast<char*>(bytes), 4) != 4) {
          return false;
        }
        word_ = uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) |
                (uint32_t(bytes[3]) << 24);
        left_ = 32;
      }
      const unsigned take = bits - have < left_ ? bits - have : left_;
      // A shift by 32 is undefined for a 32-bit value, so a whole word is taken without mask or
      // shift, here and below.
      const uint64_t part = take == 32 ? word_ : (word_ & ((1u << take) - 1));
      result |= part << have;
      word_ = take == 32 ? 0 : word_ >> take;
      left_ -= take;
      have += take;
    }
    *value = static_cast<uint32_t>(result);
    return true;
  }

private:
  ostrellib::files::ArchiveReadBuffer* stream_;
  uint32_t word_ = 0;
  unsigned left_ = 0;
};

bool IsPseudoVertex(uint32_t vertexId) {
  return (vertexId & VertexKey::kPseudoVertex) != 0;
}

// If either of the top two bits is set, the full penalty applies and the rest is ignored;
// otherwise the low 22 bits are the penalty. So 0x40000005 gives 0x100000, and 5 gives 5.
uint32_t PenaltyOf(uint32_t value) {
  return (value >> 30) != 0 ? kFullPenalty : (value & 0x3FFFFF);
}

// The largest of the record's three penalties. A field of 4,096 or more
// shifted by 20 bits no longer fits 32 bits: it saturates (a closed move)
// rather than wrapping into a cheap one.
uint32_t TurnPenalty(const TurnRecord& r) {
  uint64_t penalty = uint64_t{r.a} << 20;
  // A nonzero c replaces b, and b alone is used unshifted. With a = 1, b = 5, c = 0 and t = 2 the
  // candidates are 0x100000, 5 and 0x200000, and the last one wins.
  const uint64_t second = r.c != 0 ? (uint64_t{r.c} << 20) : r.b;
  const uint64_t third = uint64_t{r.t} << 20;
  if (second > penalty) {
    penalty = second;
  }
  if (third > penalty) {
    penalty = third;
  }
  return penalty >= kClosedCost ? kClosedCost : static_cast<uint32_t>(penalty);
}

// Cheapest first, ties by end vertex number: relaxing stops at the first arc
// that ends above the best distance found.
void SortByCost(std::vector<SearchArc>::iterator begin, std::vector<SearchArc>::iterator end) {
  std::sort(begin, end, [](const SearchArc& a, const SearchArc& b) {
    return a.cost != b.cost ? a.cost < b.cost : a.headIndex < b.headIndex;
  });
}

uint32_t SaturatedPenaltySum(uint32_t a, uint32_t b) {
  const uint64_t sum = uint64_t{a} + b;
  return sum >= kClosedCost ? kClosedCost : static_cast<uint32_t>(sum);
}

} // namespace

// The vertex id is the byte offset of its record in the stream. On false the vertex may be partly
// filled, so callers must not use it.
bool ReadVertexFromMap(OverlayVertex& vertex, ostrellib::files::ArchiveReadBuffer* stream, uint32_t vertexId,
                       uint32_t mapTag) {
  vertex.Clear();
  if (stream == nullptr || stream->Archive() == nullptr) {
    return false;
  }
  const std::streamoff target = vertexId;
  if (stream->pubseekpos(target) != std::streampos(target)) {
    return false;
  }
  VertexBitReader bits(stream);
  uint32_t edgeCount = 0;
  uint32_t level = 0;
  uint32_t mask = 0;
  uint32_t incomingCount = 0;
  // The widths are 32 + 12 + 2 + 2 + 16 = 64 bits, and the fields must be read in this order.
  if (!bits.Read(32, &vertex.id) || !bits.Read(12, &edgeCount) || !bits.Read(2, &level) || !bits.Read(2, &mask) ||
      !bits.Read(16, &incomingCount)) {
    return false;
  }
  vertex.level = static_cast<uint8_t>(level);
  vertex.foreignMask = static_cast<uint8_t>(mask);
  // The header fills two words exactly: the incoming ids are whole words.
  vertex.incomingIds.resize(incomingCount);
  if (incomingCount != 0) {
    const std::streamsize bytes = static_cast<std::streamsize>(incomingCount) * 4;
    // Goes past the bit reader to the stream itself, which works because the reader holds no
    // unread bits at this point.
    if (stream->sgetn(reinterpret_cast<char*>(vertex.incomingIds.data()), bytes) != bytes) {
      return false;
    }
    // Rebuilds each id in place from its little-endian bytes, so the result is the same on any
    // host.
    for (uint32_t& id : vertex.incomingIds) {
      const uint8_t* p = reinterpret_cast<const uint8_t*>(&id);
      id = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    }
  }
  vertex.edges.resize(edgeCount);
  for (OverlayEdge& edge : vertex.edges) {
    uint32_t directions = 0;
    uint32_t groups = 0;
    if (!bits.Read(30, &edge.target) || !bits.Read(2, &directions) || !bits.Read(4, &groups)) {
      return false;
    }
    edge.directions = static_cast<uint16_t>(directions);
    for (uint32_t g = 0; g < groups; ++g) {
      uint32_t profileMask = 0;
      uint32_t cost = 0;
      if (!bits.Read(8, &profileMask) || !bits.Read(24, &cost)) {
        return false;
      }
      // One group gives a single cost to several profiles: a mask of 0x05 with cost 300 sets slots
      // 0 and 2 to 300.
      for (unsigned p = 0; p < 8; ++p) {
        if ((profileMask >> p) & 1) {
          edge.costs[p] = cost;
        }
      }
    }
    uint32_t singleVia = 0;
    // One bit selects the form of the via list: either a single 32-bit middle vertex, or a 7-bit
    // count followed by up to 127 ids.
    if (!bits.Read(1, &singleVia)) {
      return false;
    }
    if (singleVia != 0) {
      uint32_t middle = 0;
      if (!bits.Read(32, &middle)) {
        return false;
      }
      edge.viaCount = OverlayEdge::kSingleVia;
      edge.viaIds.assign(1, middle);
    } else {
      uint32_t viaCount = 0;
      if (!bits.Read(7, &viaCount)) {
        return false;
      }
      edge.viaCount = static_cast<int16_t>(viaCount);
      edge.viaIds.resize(viaCount);
      for (uint32_t& id : edge.viaIds) {
        if (!bits.Read(32, &id)) {
          return false;
        }
      }
    }
    // The record names no map for its targets, so stored edges stay within the map whose tag the
    // caller passes.
    edge.targetMap = mapTag;
  }
  return true;
}

OverlayGraph::OverlayGraph() : foreignFinder_(*this), baseFinder_(*this) {}

OverlayGraph::~OverlayGraph() = default;

// Hands over ownership; the table should come back through TakeBackSlotTable to be used again. A
// reused table is passed on just as it was returned, as nothing here clears it.
std::unique_ptr<SearchSlotTable> OverlayGraph::LendSlotTable() {
  if (spareSlotTables_.empty()) {
    return std::make_unique<SearchSlotTable>();
  }
  std::unique_ptr<SearchSlotTable> table = std::move(spareSlotTables_.back());
  spareSlotTables_.pop_back();
  return table;
}

void OverlayGraph::TakeBackSlotTable(std::unique_ptr<SearchSlotTable> table) {
  spareSlotTables_.push_back(std::move(table));
}

// GetVertex recognises its buffer by key and direction alone, so after a change of profile or
// penalties the old vertex would be served again unless this is called.
void OverlayGraph::ResetCurrentVertex() {
  currentKey_ = VertexKey::None();
  currentDirection_ = 0;
}

// The pointer shows that another map set is in place, the change count that the same set has been
// altered.
void OverlayGraph::FollowMapSet() {
  MapSet* maps = GetMapSet();
  const uint32_t changeCount = maps != nullptr ? maps->ChangeCount() : 0;
  if (maps != streamsMapSet_ || changeCount != streamsChangeCount_) {
    // Maps taken out may be closed: their streams go with them, and another
    // map may hold their tag.
    streams_.clear();
    // flatAt_ holds positions in flatArcs_, so the two must be emptied together.
    flatAt_.clear();
    flatArcs_.clear();
    stored_.clear();
    storedCount_ = 0;
    streamsMapSet_ = maps;
    streamsChangeCount_ = changeCount;
  }
}

// Opens a map's stream on first use and keeps it until the map set changes. The result is null
// when the map or its routing data is not there or the section cannot be opened; such a failure is
// not remembered, so the next call tries again.
ostrellib::files::ArchiveReadBuffer* OverlayGraph::RoutingStream(uint32_t mapId) {
  // Has to come before the lookup in streams_, or a stream of a map that has been taken out could
  // be returned.
  FollowMapSet();
  MapArchive* map = MapFromMapSet(mapId);
  if (map == nullptr || map->RoutingData() == nullptr) {
    return nullptr;
  }
  if (mapId >= streams_.size()) {
    streams_.resize(mapId + 1);
  }
  if (streams_[mapId] == nullptr) {
    const uint32_t routingId[2] = {SectionTag("ROUT"), 0};
    auto stream = std::make_unique<ostrellib::files::ArchiveReadBuffer>();
    if (!stream->Open(&map->Archive(), routingId)) {
      return nullptr;
    }
    streams_[mapId] = std::move(stream);
  }
  return streams_[mapId].get();
}

// Gathers the border crossings of the whole map set for the foreign finder, and does nothing while
// the map set and the kind of profile are unchanged.
void OverlayGraph::RefreshCrossings() {
  MapSet* maps = GetMapSet();
  const uint32_t changeCount = maps != nullptr ? maps->ChangeCount() : 0;
  // The vertex ids of the crossings are made for the profile, so the list is also rebuilt when the
  // profile moves between the overlay range below 8 and the range from 8 up.
  const bool overlay = profile_ < 8;
  if (crossingsRead_ && maps == crossingsMapSet_ && changeCount == crossingsChangeCount_ &&
      overlay == crossingsForOverlay_) {
    return;
  }
  crossingsRead_ = true;
  crossingsMapSet_ = maps;
  crossingsChangeCount_ = changeCount;
  crossingsForOverlay_ = overlay;
  std::vector<BorderCrossing> crossings;
  ElementReader reader;
  reader.shapeOption = 0;
  reader.referenceOption = 0;
  for (uint32_t m = 0; maps != nullptr && m < maps->Size(); ++m) {
    if (maps->Get(m) == nullptr) {
      continue;
    }
    for (const BorderRecord& record : ReadBorderSection(m)) {
      // The record's key is the directed segment whose travel end lies on the
      // crossing: the backward search goes on with it, the forward search
      // with the same segment the other way. Both name it as the seeds and
      // the road-map edges do (its graph vertex where the overlay is used).
      const uint32_t segment = record.key & 0x3FFFFFFFu;
      const uint32_t direction = record.key >> 31;
      RoadAttributes road;
      // Declared outside the branch so that the element lives as long as the road attributes made
      // from its pointer. If the segment is not found, the ids are made from default attributes.
      std::unique_ptr<ARelement> element;
      if (FindElementInMapSet(m, segment, reader)) {
        element = std::make_unique<ARelement>(reader);
        road = RoadAttributes::Of(element.get());
      }
      BorderCrossing crossing;
      crossing.x = record.x;
      crossing.y = record.y;
      crossing.mapIndex = m;
      crossing.backwardId = SegmentVertexId(road, segment, direction, profile_);
      // The same segment turned round: a key of 0x80000007 gives direction 1 for the backward id
      // and 0 for the forward one.
      crossing.forwardId = SegmentVertexId(road, segment, 1 - direction, profile_);
      crossings.push_back(crossing);
    }
  }
  foreignFinder_.SetCrossings(std::move(crossings), true);
}

// Builds the vertex in current_ and returns a pointer to it, so the next call for another key or
// direction overwrites what the caller holds. Null means that the record, or a back edge it needs,
// could not be read.
OverlayVertex* OverlayGraph::GetVertex(uint32_t direction, const VertexKey& key) {
  RefreshCrossings();
  // Finder and foreign edges depend on the direction: the buffer is reused
  // only for the same key in the same direction.
  if (key == currentKey_ && direction == currentDirection_) {
    return &current_;
  }
  // Cleared before the buffer is touched: if a step below fails, the half-built vertex must not be
  // taken for a valid one next time.
  currentKey_ = VertexKey::None();
  if (IsPseudoVertex(key.vertexId)) {
    current_.Clear();
    current_.id = key.vertexId & ~VertexKey::kPseudoVertex;
    baseFinder_.FillBaseSync(key.mapId, current_, direction);
    // Selects the end of the segment that this search leaves by: id 0x80000007 tests bit 2 in
    // direction 1 and bit 1 in direction 0.
    const uint8_t bit = ((current_.id >> 31) == direction) ? 2 : 1;
    if ((current_.foreignMask & bit) != 0) {
      foreignFinder_.FillForeign(key.mapId, current_, direction);
    }
    currentKey_ = key;
    currentDirection_ = direction;
    return &current_;
  }
  MapArchive* map = MapFromMapSet(key.mapId);
  ostrellib::files::ArchiveReadBuffer* stream = RoutingStream(key.mapId);
  // A stream is returned only for a map that exists, so the map pointer may be used once the
  // stream test has passed.
  if (stream == nullptr || !ReadVertexFromMap(current_, stream, key.vertexId, map->Parameters().mapTag)) {
    return nullptr;
  }
  // Whether the road map stands in is decided on the overlay's own edges:
  // crossing edges are open to every profile and would hide a vertex whose
  // overlay edges are all closed to this one.
  const uint32_t slot = profile_ % 8;
  size_t open = 0;
  for (const OverlayEdge& edge : current_.edges) {
    if (edge.costs[slot] != kClosedCost) {
      ++open;
    }
  }
  // The road edges are appended behind the closed overlay edges, and the vertex then counts as
  // level 0.
  if (open == 0) {
    baseFinder_.FillBaseSync(key.mapId, current_, direction);
    current_.level = 0;
  }
  // Tested after the road-map step, which may have replaced the foreign mask.
  const uint8_t bit = ((current_.id >> 31) == direction) ? 2 : 1;
  if ((current_.foreignMask & bit) != 0) {
    foreignFinder_.FillForeign(key.mapId, current_, direction);
  }
  // Back edges are costly to find and matter only for turn penalties, so they are built just for
  // vertices that have an entry there.
  if (!turnPenalties.empty() && profile_ < 8 && turnPenalties.count(key) != 0) {
    if (!_BuildBackEdges(current_, key)) {
      return nullptr;
    }
  }
  currentKey_ = key;
  currentDirection_ = direction;
  return &current_;
}

// Flat arcs carry the costs of one profile, so a change of profile makes them invalid even when
// the maps stay the same.
void OverlayGraph::FollowFlat() {
  FollowMapSet();
  if (flatProfile_ != profile_) {
    flatAt_.clear();
    flatArcs_.clear();
    stored_.clear();
    storedCount_ = 0;
    flatProfile_ = profile_;
  }
}

// True when the flat arcs are the complete answer for this vertex and direction. False has two
// meanings: normally the caller should go through GetVertex, but with unreadable set the record
// itself failed and another attempt would read it in vain.
bool OverlayGraph::PlainFlat(uint32_t direction, uint32_t index, FlatVertex* out, bool* unreadable) {
  *unreadable = false;
  // Flat costs contain no penalties, so a single entry in any of the three tables rules the short
  // way out for all vertices.
  if (profile_ >= 8 || !vertexPenalties.empty() || !segmentPenalties.empty() || !turnPenalties.empty()) {
    return false;
  }
  FollowFlat();
  // Only graph vertices are ever flat: a flat one needs no look at its key.
  uint32_t cell = index < flatAt_.size() ? flatAt_[index] : 0;
  if (cell == 0) {
    if (IsPseudoVertex(index_.KeyAt(index).vertexId)) {
      return false;
    }
    cell = FlatCell(index);
    if (cell == 0) {
      *unreadable = true;
      return false;
    }
  }
  *out = FlatAt(cell);
  const uint8_t bit = ((out->storedId >> 31) == direction) ? 2 : 1;
  // Without an open edge the road map has to stand in, and with a crossing at this end foreign
  // edges have to be added; GetVertex does both.
  return out->open && (out->foreignMask & bit) == 0;
}

// An unreadable vertex is reported as not plain.
bool OverlayGraph::IsPlain(uint32_t direction, const VertexKey& key) {
  FlatVertex flat;
  bool unreadable = false;
  return PlainFlat(direction, index_.Of(key), &flat, &unreadable);
}

// Keeps decoded vertices by index. The pointer is good only until a later call, since reaching the
// limit, a new profile or a changed map set empties the store.
const OverlayVertex* OverlayGraph::StoredVertex(const VertexKey& key) {
  FollowFlat();
  const uint32_t index = index_.Of(key);
  if (index >= stored_.size()) {
    stored_.resize(index_.Size());
  }
  if (stored_[index] == nullptr) {
    auto vertex = std::make_unique<OverlayVertex>();
    if (!ReadVertex(*vertex, key.mapId, key.vertexId)) {
      return nullptr;
    }
    // Drops everything at once instead of choosing a victim. The new vertex has already been read
    // by then and goes into the emptied store.
    if (storedCount_ >= kStoredVertices) {
      for (auto& kept : stored_) {
        kept.reset();
      }
      storedCount_ = 0;
    }
    stored_[index] = std::move(vertex);
    ++storedCount_;
  }
  return stored_[index].get();
}

// Returns the position of the vertex's header in flatArcs_ plus one, building the entry on first
// use; 0 means it could not be read. Behind the header come the forward arcs, then the backward
// arcs, each part sorted by cost.
uint32_t OverlayGraph::FlatCell(uint32_t index) {
  if (index >= flatAt_.size()) {
    flatAt_.resize(index_.Size(), 0);
  }
  if (flatAt_[index] != 0) {
    return flatAt_[index];
  }
  const VertexKey key = index_.KeyAt(index);
  MapArchive* map = MapFromMapSet(key.mapId);
  ostrellib::files::ArchiveReadBuffer* stream = RoutingStream(key.mapId);
  if (stream == nullptr || !ReadVertexFromMap(decoded_, stream, key.vertexId, map->Parameters().mapTag)) {
    return 0;
  }
  const size_t header = flatArcs_.size();
  // Holds the header's place until the counts are known. It is filled in by index later, because
  // appending arcs may move the vector.
  flatArcs_.push_back(SearchArc{});
  const uint32_t slot = profile_ % 8;
  bool open = false;
  size_t forwardEnd = 0;
  for (const uint16_t part : {OverlayEdge::kForward, OverlayEdge::kBackward}) {
    const size_t partBegin = flatArcs_.size();
    for (const OverlayEdge& edge : decoded_.edges) {
      const uint32_t cost = edge.costs[slot];
      // Counts edges of either direction, matching the test in GetVertex that decides whether the
      // road map stands in.
      open |= cost != kClosedCost;
      // An edge open both ways goes into both parts.
      if (cost != kClosedCost && (edge.directions & part) != 0) {
        flatArcs_.push_back(SearchArc{index_.Of(VertexKey{edge.targetMap, edge.target}), cost});
      }
    }
    SortByCost(flatArcs_.begin() + static_cast<std::ptrdiff_t>(partBegin), flatArcs_.end());
    if (part == OverlayEdge::kForward) {
      forwardEnd = flatArcs_.size() - header - 1;
    }
  }
  // At most 4,095 edges, each in both parts at most: the count fits 13 bits.
  const uint32_t count = static_cast<uint32_t>(flatArcs_.size() - header - 1);
  // The cost field is packed: bits 0 to 12 arc count, 13 and 14 level, 15 and 16 foreign mask, 17
  // to 28 number of forward arcs, 29 open. Three arcs, two of them forward, at level 1 with no
  // border and open give 0x20042003. FlatAt must unpack the same layout.
  flatArcs_[header] =
      SearchArc{decoded_.id, count | (uint32_t{decoded_.level} << 13) | (uint32_t{decoded_.foreignMask} << 15) |
                                 (static_cast<uint32_t>(forwardEnd) << 17) | (open ? 1u << 29 : 0u)};
  // The added one keeps 0 free for entries that have not been built.
  flatAt_[index] = static_cast<uint32_t>(header + 1);
  return flatAt_[index];
}

// Unpacks a header written by FlatCell; the cell must not be 0. The arcs pointer goes into
// flatArcs_ and is lost when that vector grows or is cleared.
OverlayGraph::FlatVertex OverlayGraph::FlatAt(uint32_t cell) const {
  const SearchArc* header = flatArcs_.data() + (cell - 1);
  FlatVertex flat;
  flat.storedId = header->headIndex;
  flat.arcCount = header->cost & 0x1FFF;
  flat.level = static_cast<uint8_t>((header->cost >> 13) & 3);
  flat.foreignMask = static_cast<uint8_t>((header->cost >> 15) & 3);
  flat.forwardEnd = (header->cost >> 17) & 0xFFF;
  flat.open = ((header->cost >> 29) & 1) != 0;
  flat.arcs = header + 1;
  return flat;
}

// Translates a graph vertex's key, which names it by record offset, into the id stored in the
// record.
bool OverlayGraph::StoredId(const VertexKey& key, uint32_t* id) {
  FollowFlat();
  const uint32_t cell = FlatCell(index_.Of(key));
  if (cell == 0) {
    return false;
  }
  *id = FlatAt(cell).storedId;
  return true;
}

bool OverlayGraph::Expand(uint32_t direction, const VertexKey& key, Expansion* out) {
  return Expand(direction, index_.Of(key), out);
}

// Gives the arcs in one array with a begin and end for each direction, both parts sorted by cost.
// The array belongs to the graph, so it must be used before the next Expand.
bool OverlayGraph::Expand(uint32_t direction, uint32_t index, Expansion* out) {
  FlatVertex flat;
  bool unreadable = false;
  if (PlainFlat(direction, index, &flat, &unreadable)) {
    out->level = flat.level;
    out->arcs = flat.arcs;
    out->count = flat.arcCount;
    out->begin[0] = 0;
    out->end[0] = flat.forwardEnd;
    out->begin[1] = flat.forwardEnd;
    out->end[1] = flat.arcCount;
    return true;
  }
  // Ends here rather than reading the same record again through GetVertex.
  if (unreadable) {
    return false;
  }
  const VertexKey key = index_.KeyAt(index);
  const OverlayVertex* vertex = GetVertex(direction, key);
  if (vertex == nullptr) {
    return false;
  }
  // The scratch array is shared by all expansions that are not flat, so this discards the arcs of
  // the one before.
  scratchArcs_.clear();
  for (const uint32_t d : {kSearchForward, kSearchBackward}) {
    out->begin[d] = scratchArcs_.size();
    for (size_t i = 0; i < vertex->EdgeCount(); ++i) {
      const EdgePosition at{vertex, i};
      const uint32_t cost = EdgeCost(at, key, d);
      if (cost != kClosedCost) {
        const OverlayEdge& edge = at.Edge();
        scratchArcs_.push_back(SearchArc{index_.Of(VertexKey{edge.targetMap, edge.target}), cost});
      }
    }
    out->end[d] = scratchArcs_.size();
    // Sorts only the part just added; the forward arcs in front of it keep their place.
    SortByCost(scratchArcs_.begin() + static_cast<std::ptrdiff_t>(out->begin[d]), scratchArcs_.end());
  }
  out->level = vertex->level;
  // Taken after both parts are filled, because growth during the loops can move the array.
  out->arcs = scratchArcs_.data();
  out->count = scratchArcs_.size();
  return true;
}

// The price of an edge in one search direction, penalties included, or kClosedCost if it cannot be
// used that way.
uint32_t OverlayGraph::EdgeCost(const EdgePosition& at, const VertexKey& expanded, uint32_t direction) const {
  const OverlayEdge& edge = at.Edge();
  const uint16_t needed = direction != 0 ? OverlayEdge::kBackward : OverlayEdge::kForward;
  if ((edge.directions & needed) == 0) {
    return kClosedCost;
  }
  const uint32_t slotCost = edge.costs[profile_ % 8];
  // Penalties apply to the overlay profiles below 8 only.
  if (profile_ >= 8) {
    return slotCost;
  }
  uint32_t penalty = 0;
  if (!vertexPenalties.empty() || !segmentPenalties.empty()) {
    // The penalty belongs to the vertex where the move starts: the expanded one going forward, the
    // edge's far end going backward.
    const VertexKey x = direction != 0 ? VertexKey{edge.targetMap, edge.target} : expanded;
    if (IsPseudoVertex(x.vertexId)) {
      // Segment penalties are stored under the plain id, so the pseudo bit has to be removed for
      // the lookup.
      const auto found = segmentPenalties.find(VertexKey{x.mapId, x.vertexId & ~VertexKey::kPseudoVertex});
      if (found != segmentPenalties.end()) {
        penalty = PenaltyOf(found->second);
      }
    } else {
      const auto found = vertexPenalties.find(x);
      if (found != vertexPenalties.end()) {
        penalty = PenaltyOf(found->second);
      }
    }
  }
  if (!turnPenalties.empty() && !IsPseudoVertex(expanded.vertexId)) {
    // A nonzero turn index marks an edge copied from another vertex, and the turn table is then
    // that vertex's. Otherwise the edge is the expanded vertex's own and its position is the
    // index.
    const VertexKey owner = edge.turnIndex != 0 ? VertexKey{edge.targetMap, edge.target} : expanded;
    // Cutting to 16 bits removes the level that AppendBackEdges adds above them: 131079, which is
    // 2 * 65536 + 7, becomes 7.
    const uint16_t index = static_cast<uint16_t>(edge.turnIndex != 0 ? edge.turnIndex : at.position);
    const auto table = turnPenalties.find(owner);
    if (table != turnPenalties.end()) {
      const auto entry = table->second.find(index);
      if (entry != table->second.end()) {
        penalty = SaturatedPenaltySum(penalty, TurnPenalty(entry->second));
      }
    }
  }
  const uint32_t cost = slotCost + penalty;
  // An unsigned sum that wraps is smaller than either part, so an overflow comes back as closed,
  // not as a cheap move.
  return cost < penalty ? kClosedCost : cost;
}

bool OverlayGraph::ReadVertex(OverlayVertex& vertex, uint32_t mapId, uint32_t vertexId) {
  MapArchive* map = MapFromMapSet(mapId);
  ostrellib::files::ArchiveReadBuffer* stream = RoutingStream(mapId);
  if (stream == nullptr || !ReadVertexFromMap(vertex, stream, vertexId, map->Parameters().mapTag)) {
    LMV_LOG(g_logRouteGraph, kError, "Cannot read the vertex %u", vertexId);
    return false;
  }
  return true;
}

// The output is set only on success, and failures are not cached. The buffer lives on the heap, so
// the pointer stays good while its entry remains in the cache.
bool OverlayGraph::CacheReadVertex(OverlayVertex** vertex, uint32_t mapId, uint32_t vertexId) {
  const VertexKey key{mapId, vertexId};
  const auto found = cache_.find(key);
  if (found != cache_.end()) {
    *vertex = found->second.get();
    return true;
  }
  auto buffer = std::make_unique<OverlayVertex>();
  if (!ReadVertex(*buffer, mapId, vertexId)) {
    return false;
  }
  *vertex = buffer.get();
  cache_.emplace(key, std::move(buffer));
  return true;
}

// Collects the edges that lead into the vertex by reading their source vertices: the middle
// vertices of its single-via edges and its stored incoming ids. One source that cannot be read or
// has no matching edge fails the whole step.
bool OverlayGraph::_BuildBackEdges(OverlayVertex& vertex, const VertexKey& key) {
  if (!vertex.backEdges.empty()) {
    return true;
  }
  std::unordered_set<uint32_t> middles;
  for (size_t i = 0; i < vertex.edges.size(); ++i) {
    const OverlayEdge& edge = vertex.edges[i];
    // Several edges may share a middle vertex; the set lets it through once, so its edges are not
    // added twice.
    if (edge.viaCount != OverlayEdge::kSingleVia || !middles.insert(edge.MiddleVertex()).second) {
      continue;
    }
    if (!_FindBackEdge(vertex, key, edge.MiddleVertex())) {
      return false;
    }
  }
  for (size_t i = 0; i < vertex.incomingIds.size(); ++i) {
    if (!_FindBackEdge(vertex, key, vertex.incomingIds[i])) {
      return false;
    }
  }
  for (OverlayEdge& edge : vertex.backEdges) {
    // The copies carry the map tag of their source record. EdgeCost looks up turn tables by target
    // map and vertex, so they get the map id of the key instead.
    edge.targetMap = key.mapId;
  }
  return true;
}

bool OverlayGraph::_FindBackEdge(OverlayVertex& vertex, const VertexKey& key, uint32_t sourceId) {
  const uint32_t mapId = key.mapId;
  OverlayVertex temporary;
  OverlayVertex* source = &temporary;
  // With the cache on, source is pointed at the cached vertex; otherwise the local one is filled
  // and used.
  if (cacheFlag != 0 ? !CacheReadVertex(&source, mapId, sourceId) : !ReadVertex(temporary, mapId, sourceId)) {
    return false;
  }
  return AppendBackEdges(vertex, key, sourceId, *source);
}

// Does the same work as _FindBackEdge, but takes the source from the store of decoded vertices.
bool OverlayGraph::StoredBackEdge(OverlayVertex& vertex, const VertexKey& key, uint32_t sourceId) {
  const OverlayVertex* source = StoredVertex(VertexKey{key.mapId, sourceId});
  return source != nullptr && AppendBackEdges(vertex, key, sourceId, *source);
}

// Appends a reversed copy of every edge of the source that ends at this vertex, so parallel edges
// give several copies. No match at all counts as an error.
bool OverlayGraph::AppendBackEdges(OverlayVertex& vertex, const VertexKey& key, uint32_t sourceId,
                                   const OverlayVertex& source) {
  bool matched = false;
  for (size_t i = 0; i < source.edges.size(); ++i) {
    const OverlayEdge& edge = source.edges[i];
    // Edges name their targets by record offset, the key's vertex id (the
    // vertex's stored id is its segment's).
    if (edge.target != key.vertexId) {
      continue;
    }
    OverlayEdge copy = edge;
    // Swaps the two direction bits, as the edge is now seen from its other end: 1 becomes 2, 2
    // becomes 1 and 3 stays 3.
    copy.directions = static_cast<uint16_t>(((edge.directions & 1) << 1) | ((edge.directions >> 1) & 1));
    copy.target = sourceId;
    // Remembers the edge's position in its source for the turn penalties, with the source's level
    // above it: position 7 at level 2 gives 131079.
    copy.turnIndex = static_cast<uint32_t>(i) + 65536u * source.level;
    vertex.backEdges.push_back(std::move(copy));
    matched = true;
  }
  if (!matched) {
    LMV_LOG(g_logRouteGraph, kError, "Cannot find backedge from vertex %u to vertex %u", sourceId, key.vertexId);
    return false;
  }
  return true;
}

} // namespace ostrellib::routing
