/*
 * Turns junctions, segments and vertex specs into the bytes that route tests read, and collects
 * the resulting events. Roads and routing data are linked by byte offsets: a caller encodes the
 * vertex records first, copies the offsets it gets back into the segments' vertex fields, and
 * builds the roads last. The event listener stands apart from this and guards its list with a
 * lock, because a test may read it from a thread other than the one delivering.
 */
#include "ostrellib/routing/tests/RouteFixtures.h"

#include <stdexcept>

using namespace map_writer;

namespace route_fixture {

namespace {

void PutWord(Bytes& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    out.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
}

// Least significant bit first.
class LsbBits {
public:
  // Bits above the given width are dropped, so a count too large for its field is stored modulo
  // the field size. A width may be 64 at most, or the shift of the value is undefined.
  void Put(uint64_t value, unsigned bits) {
    for (unsigned i = 0; i < bits; ++i) {
      if (count_ % 8 == 0) {
        bytes_.push_back(0);
      }
      if ((value >> i) & 1) {
        bytes_.back() |= static_cast<uint8_t>(1u << (count_ % 8));
      }
      ++count_;
    }
  }
  // Padded to whole words.
  Bytes Words() const {
    Bytes out = bytes_;
    while (out.size() % 4 != 0) {
      out.push_back(0);
    }
    return out;
  }

private:
  Bytes bytes_;
  size_t count_ = 0;
};

// The head takes 64 bits and each incoming vertex 32; an edge takes 76 bits plus 32 per via id, or
// 101 bits as a shortcut. Edges follow one another unaligned, and padding comes only at the end.
// The size depends on the specs alone, not on the offset values, which EncodeRouting relies on.
Bytes Record(const VertexSpec& vertex, const std::vector<uint32_t>& offsets) {
  LsbBits bits;
  bits.Put(vertex.storedId, 32);
  bits.Put(vertex.edges.size(), 12);
  bits.Put(vertex.level, 2);
  bits.Put(vertex.foreignMask, 2);
  bits.Put(vertex.incoming.size(), 16);
  for (uint32_t u : vertex.incoming) {
    bits.Put(offsets[u], 32);
  }
  for (const EdgeSpec& edge : vertex.edges) {
    bits.Put(offsets[edge.target], 30);
    bits.Put(edge.directions, 2);
    bits.Put(1, 4);
    bits.Put(0xFF, 8);
    bits.Put(edge.cost, 24);
    // Index 0 is a valid middle, so only a negative one means a plain edge. A shortcut's via list
    // is not written.
    if (edge.middle >= 0) {
      bits.Put(1, 1);
      bits.Put(offsets[static_cast<size_t>(edge.middle)], 32);
    } else {
      bits.Put(0, 1);
      bits.Put(edge.via.size(), 7);
      for (uint32_t id : edge.via) {
        bits.Put(id, 32);
      }
    }
  }
  return bits.Words();
}

} // namespace

uint32_t Word0(const SegmentSpec& segment) {
  return (4u << 5) | (segment.open1 ? 1u << 13 : 0) | (segment.open0 ? 1u << 14 : 0) | ((segment.speed & 0xFF) << 15) |
         (1u << 26);
}

std::vector<road_fixture::Road> BuildRoads(const std::vector<MapPoint>& junctions,
                                           const std::vector<SegmentSpec>& segments) {
  std::vector<road_fixture::Road> roads;
  for (size_t i = 0; i < segments.size(); ++i) {
    const SegmentSpec& s = segments[i];
    // Connections at a junction: every other connected segment there.
    auto list = [&](uint32_t junction) {
      std::vector<uint32_t> words;
      if (!s.connected) {
        return words;
      }
      for (size_t j = 0; j < segments.size(); ++j) {
        const SegmentSpec& n = segments[j];
        if (j == i || !n.connected || (n.from != junction && n.to != junction)) {
          continue;
        }
        // With segments 0 to 1 and 1 to 2, the first lists the second at junction 1 as 2, and the
        // second lists the first there as 0x80000001.
        words.push_back(static_cast<uint32_t>(j + 1) | (n.from == junction ? 0u : 1u << 31));
      }
      return words;
    };
    // The list at the digitised end goes first. Each count is shifted left by four, so two
    // connections are written as 32; an unconnected segment still writes two zero counts.
    const std::vector<uint32_t> listA = list(s.to);
    const std::vector<uint32_t> listB = list(s.from);
    Bytes attributes;
    PutWord(attributes, Word0(s));
    PutWord(attributes, 0);
    PutWord(attributes, s.vertex0);
    PutWord(attributes, s.vertex1);
    PutWord(attributes, 0);
    PutWord(attributes, s.length);
    PutWord(attributes, static_cast<uint32_t>(listA.size()) << 4);
    for (uint32_t w : listA) PutWord(attributes, w);
    PutWord(attributes, static_cast<uint32_t>(listB.size()) << 4);
    for (uint32_t w : listB) PutWord(attributes, w);
    roads.emplace_back(std::vector<MapPoint>{junctions.at(s.from), junctions.at(s.to)}, attributes);
  }
  return roads;
}

Bytes EncodeRouting(const std::vector<VertexSpec>& vertices, std::vector<uint32_t>* offsets) {
  // Sizes first: edges name their targets by offset.
  std::vector<uint32_t> at(vertices.size(), 0);
  uint32_t next = 4;
  for (size_t i = 0; i < vertices.size(); ++i) {
    at[i] = next;
    // A trial encoding with zero offsets already has the final size. Records of 48 bytes would
    // land at 4, 52 and 100.
    next += static_cast<uint32_t>(Record(vertices[i], std::vector<uint32_t>(vertices.size(), 0)).size());
  }
  Bytes data(4, 0);
  for (const VertexSpec& vertex : vertices) {
    const Bytes record = Record(vertex, at);
    data.insert(data.end(), record.begin(), record.end());
  }
  if (offsets != nullptr) {
    *offsets = at;
  }
  return data;
}

RouteEventSink::RouteEventSink(ostrellib::core::Notifier& notifier) {
  notifier.AddListener(this, &RouteEventSink::OnRouteEvent);
}

void RouteEventSink::OnRouteEvent(ostrellib::journey::RouteEvent* event) {
  std::lock_guard<std::mutex> guard(lock_);
  // The sink now owns the route, and a null one is kept as null. The event's pointer is not
  // cleared, so no other listener may delete it.
  events_.push_back(Received{event->kind, std::unique_ptr<ostrellib::journey::Route>(event->route),
                             std::this_thread::get_id()});
}

std::vector<RouteEventSink::Received> RouteEventSink::Events() {
  std::lock_guard<std::mutex> guard(lock_);
  // Moving empties the list: the next call returns only later events, and Count restarts from 0.
  return std::move(events_);
}

size_t RouteEventSink::Count() {
  std::lock_guard<std::mutex> guard(lock_);
  return events_.size();
}

} // namespace route_fixture
