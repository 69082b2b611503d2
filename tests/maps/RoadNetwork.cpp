#include "tests/maps/RoadNetwork.h"

#include "tests/maps/WorkerPool.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <queue>
#include <random>
#include <stdexcept>
#include <thread>

namespace road_network {

namespace {

constexpr uint32_t kClassFactor[10] = {217, 217, 230, 243, 256, 256, 384, 512, 768, 1024};
constexpr uint32_t kKindFactor[8] = {0, 0, 0, 26, 13, 13, 26, 256};
constexpr uint32_t kStoredCostLimit = 0x1000000u;  // costs are stored in 24 bits
// A penalised move (0x1000000 and more) is stored as the largest cost the
// format holds: the search still finds the only way through it.
static_assert(kLargestStoredCost == kStoredCostLimit - 1);
constexpr uint32_t kNone = 0xFFFFFFFFu;
// A priority at which contraction stops: the rest becomes the core.
constexpr int64_t kDenseCore = int64_t{1} << 40;
// Overlays of this many directed segments and more run their estimates on
// the machine's threads (at most kMostThreads) unless told otherwise.
constexpr uint32_t kParallelVertices = 1u << 17;
constexpr unsigned kMostThreads = 8;
// The neighbours' estimates after a contraction go to the pool when their
// in × out arcs add up to this: below it the hand-off costs more than the
// searches.
constexpr uint64_t kParallelEstimateWork = 32;
// A contraction's own witness searches go to the pool from this many
// in × out pairs.
constexpr uint64_t kParallelContractPairs = 256;
// The weight of a vertex's level in its priority, against 1,000 for each of
// the two shortcut ratios, in networks of up to kLevelWeightVertices
// directed segments. Heavier, the contraction keeps every region at one
// pace, and on large grids the last vertices left lie scattered over the
// whole map, nearly all joined to each other, and a query scans that many
// arcs per vertex it settles. Lighter (500 and below), the searches of the
// 2^16 network settle a third more.
constexpr int64_t kLevelWeight = 750;
constexpr uint32_t kLevelWeightVertices = 1u << 16;

// In larger networks the weight shrinks with the network's side (the square
// root of its size): levels grow with the side, the two ratios do not, and
// a weight that stays the same lets the level outweigh them near the top.
// At 2^20 directed segments, 750 left the top vertices with 115-145 upward
// arcs each where the shrunk weight (187) halves the arcs a query scans;
// 2^18 (375) settles fewer vertices too.
int64_t LevelWeight(uint32_t vertices) {
  if (vertices <= kLevelWeightVertices) {
    return kLevelWeight;
  }
  return static_cast<int64_t>(static_cast<double>(kLevelWeight) *
                              std::sqrt(static_cast<double>(kLevelWeightVertices) / vertices));
}

uint32_t Saturate(uint64_t value) {
  return value >= kInfinity ? kInfinity - 1 : static_cast<uint32_t>(value);
}

} // namespace

uint32_t Network::StartJunction(uint32_t directed) const {
  const Segment& s = segments[directed / 2];
  return (directed & 1) == 0 ? s.from : s.to;
}

uint32_t Network::EndJunction(uint32_t directed) const {
  const Segment& s = segments[directed / 2];
  return (directed & 1) == 0 ? s.to : s.from;
}

bool Network::IsOpen(uint32_t directed) const {
  return ((segments[directed / 2].word0 >> ((directed & 1) == 0 ? 14 : 13)) & 1) != 0;
}

bool Network::IsProhibited(uint32_t from, uint32_t to) const {
  return std::binary_search(prohibited.begin(), prohibited.end(), (uint64_t{from} << 32) | to);
}

std::pair<int32_t, int32_t> Network::Place(uint32_t junction, uint32_t map) const {
  const Junction& j = junctions[junction];
  if (map == 1 && j.border) {
    return {j.x + borderOffsetX, j.y + borderOffsetY};
  }
  return {j.x, j.y};
}

uint32_t Network::SegmentCost(uint32_t directed, uint32_t profile) const {
  const Segment& s = segments[directed / 2];
  const uint32_t direction = directed & 1;
  const uint32_t w = s.word0;
  const uint32_t kind = (w >> 2) & 7;
  const uint32_t cls = (w >> 5) & 15;
  const uint32_t fixed = s.length * 36 / 450;
  if (profile >= 12) {
    return kInfinity;
  }
  if (profile >= 8) {
    return fixed * (kind == 7 ? 5 : 6) / 6 + (((w >> 26) & 1) == 0 ? kPenalty : 0);
  }
  uint32_t speed = (w >> 15) & 0xFF;
  if (speed == 0) {
    speed = ((w >> 25) & 1) != 0 ? 115 : 30;
  }
  const uint32_t timed = s.length * 36 / (speed * 10);
  const uint32_t factor = (cls < 10 ? kClassFactor[cls] : 256) + kKindFactor[kind];
  uint32_t cost = ((profile < 4 ? timed : fixed) * factor) >> 8;
  if (!IsOpen(directed)) {
    cost += kPenalty;
  }
  const bool flagT = s.flagT[direction];
  const uint32_t condition = profile % 4;
  if ((condition == 1 && kind != 0) || (condition == 2 && !flagT) || (condition == 3 && kind != 0 && !flagT)) {
    cost += 0x40000u;
  }
  return cost;
}

uint32_t Network::MoveCost(uint32_t from, uint32_t to, uint32_t profile) const {
  const uint32_t junction = EndJunction(from);
  if (StartJunction(to) != junction) {
    return kInfinity;
  }
  const Segment& a = segments[from / 2];
  const Segment& b = segments[to / 2];
  if (a.map != b.map) {
    return junctions[junction].border ? 30 : kInfinity;
  }
  const uint64_t cost = SegmentCost(from, profile);
  if (profile >= 8) {
    return Saturate(cost);
  }
  if (from / 2 == to / 2) {
    // A turn-around: the forward search charges a closed target direction,
    // the backward search a closed source direction; the cheaper of the two.
    return Saturate(cost + 36000 + (!IsOpen(from) && !IsOpen(to) ? kPenalty : 0));
  }
  uint64_t extra = 0;
  if (IsProhibited(from, to)) {
    extra += kPenalty;
  }
  const bool zFrom = ((a.word0 >> 23) & 1) != 0;
  const bool zTo = ((b.word0 >> 23) & 1) != 0;
  if (!zFrom && zTo) {
    extra += kPenalty;
  }
  return Saturate(cost + extra);
}

std::vector<uint32_t> Network::Successors(uint32_t directed) const {
  std::vector<uint32_t> next;
  const uint32_t junction = EndJunction(directed);
  const Segment& own = segments[directed / 2];
  for (uint32_t t : junctions[junction].segments) {
    if (t == directed / 2) {
      next.push_back(directed ^ 1);
      continue;
    }
    if (segments[t].map != own.map && !junctions[junction].border) {
      continue;
    }
    next.push_back(2 * t + (segments[t].from == junction ? 0 : 1));
  }
  return next;
}

Network Network::Generate(const NetworkOptions& options) {
  Network network;
  std::mt19937 random(options.seed);
  auto percent = [&](uint32_t p) { return random() % 100 < p; };
  auto pick = [&](uint32_t low, uint32_t high) { return low + random() % (high - low + 1); };
  const uint32_t side =
      std::max<uint32_t>(3, static_cast<uint32_t>(std::lround(std::sqrt(options.directedSegments / 4.0))));
  const uint32_t width = side;
  const uint32_t height = side;
  const uint32_t borderColumn = width / 2;
  network.maps.resize(options.twoMaps ? 2 : 1);
  network.maps[0].tag = 1;
  network.maps[0].code = std::string("AAA\0", 4);
  if (options.twoMaps) {
    network.maps[1].tag = 2;
    network.maps[1].code = std::string("BBB\0", 4);
  }
  for (uint32_t j = 0; j < height; ++j) {
    for (uint32_t i = 0; i < width; ++i) {
      Junction junction;
      junction.x = 100000 + 1000 * static_cast<int32_t>(i);
      junction.y = 100000 + 1000 * static_cast<int32_t>(j);
      junction.border = options.twoMaps && i == borderColumn;
      network.junctions.push_back(junction);
    }
  }
  auto addSegment = [&](uint32_t a, uint32_t b, uint32_t map, bool arterial) {
    Segment s;
    s.map = map;
    if (random() % 2 == 0) {
      std::swap(a, b);
    }
    s.from = a;
    s.to = b;
    uint32_t kind = 0;
    uint32_t cls = 0;
    uint32_t speed = 0;
    bool fast = false;
    if (arterial) {
      cls = pick(1, 2);
      speed = pick(70, 110);
    } else {
      kind = percent(70) ? 0 : std::array<uint32_t, 4>{3, 4, 5, 7}[random() % 4];
      cls = pick(4, 8);
      if (percent(50)) {
        fast = percent(50);
      } else {
        speed = pick(25, 50);
      }
    }
    bool open0 = true;
    bool open1 = true;
    if (percent(options.closedPercent)) {
      open0 = open1 = false;
    } else if (percent(options.oneWayPercent)) {
      (random() % 2 == 0 ? open0 : open1) = false;
    }
    const bool z = percent(options.zPercent);
    const bool w = percent(97);
    s.word0 = (kind << 2) | (cls << 5) | (open1 ? 1u << 13 : 0) | (open0 ? 1u << 14 : 0) | (speed << 15) |
              (z ? 1u << 23 : 0) | (fast ? 1u << 25 : 0) | (w ? 1u << 26 : 0);
    s.length = pick(1800, 3200);
    s.flagT = {percent(70), percent(70)};
    const uint32_t index = static_cast<uint32_t>(network.segments.size());
    s.localId = static_cast<uint32_t>(network.maps[map].segments.size()) + 1;
    network.maps[map].segments.push_back(index);
    network.junctions[s.from].segments.push_back(index);
    network.junctions[s.to].segments.push_back(index);
    network.segments.push_back(s);
  };
  for (uint32_t j = 0; j < height; ++j) {
    for (uint32_t i = 0; i < width; ++i) {
      const uint32_t here = j * width + i;
      if (i + 1 < width) {
        const uint32_t map = options.twoMaps && i + 1 > borderColumn ? 1 : 0;
        addSegment(here, here + 1, map, j % 8 == 3);
      }
      if (j + 1 < height) {
        const uint32_t map = options.twoMaps && i > borderColumn ? 1 : 0;
        addSegment(here, here + width, map, i % 8 == 5);
      }
    }
  }
  // Prohibited turns between segments of one map.
  for (uint32_t junction = 0; junction < network.junctions.size(); ++junction) {
    for (uint32_t a : network.junctions[junction].segments) {
      const uint32_t arriving = 2 * a + (network.segments[a].to == junction ? 0 : 1);
      for (uint32_t b : network.junctions[junction].segments) {
        if (a == b || network.segments[a].map != network.segments[b].map) {
          continue;
        }
        const uint32_t leaving = 2 * b + (network.segments[b].from == junction ? 0 : 1);
        if (percent(options.prohibitedPercent)) {
          network.prohibited.push_back((uint64_t{arriving} << 32) | leaving);
        }
      }
    }
  }
  std::sort(network.prohibited.begin(), network.prohibited.end());
  network.borderOffsetX = options.borderOffsetX;
  network.borderOffsetY = options.borderOffsetY;
  return network;
}

// ---------------------------------------------------------------------------
// Overlay writer.

namespace {

// An arc's costs by profile slot: one slot when the overlay is built for one
// profile (an arc then takes 16 bytes, which keeps the witness searches'
// scans short), else a slot per profile.
template <int P>
struct ArcOf {
  uint32_t other;
  uint32_t middle;  // kNone: an edge of the road network
  std::array<uint32_t, P> cost;
  uint32_t hops = 1;  // road network edges the arc stands for
};

// Least significant bit first, into little-endian 32-bit words.
class LsbBitWriter {
public:
  void Put(uint32_t value, unsigned bits) {
    for (unsigned i = 0; i < bits; ++i) {
      if (used_ % 32 == 0) {
        words_.push_back(0);
      }
      if ((value >> i) & 1) {
        words_.back() |= 1u << (used_ % 32);
      }
      ++used_;
    }
  }
  void AppendTo(map_writer::Bytes& out) const {
    for (uint32_t word : words_) {
      archive_fixtures::PutLe32(out, word);
    }
  }
  size_t WordCount() const { return words_.size(); }

private:
  std::vector<uint32_t> words_;
  size_t used_ = 0;
};

// Groups of profiles with one cost: {mask, cost}.
std::vector<std::pair<uint32_t, uint32_t>> CostGroups(const Costs& cost) {
  std::vector<std::pair<uint32_t, uint32_t>> groups;
  for (int p = 0; p < kProfiles; ++p) {
    if (cost[p] == kInfinity) {
      continue;
    }
    bool merged = false;
    for (auto& group : groups) {
      if (group.second == cost[p]) {
        group.first |= 1u << p;
        merged = true;
      }
    }
    if (!merged) {
      groups.emplace_back(1u << p, cost[p]);
    }
  }
  return groups;
}

// A 4-ary min-heap of vertices by key with decrease-key: a vertex is in it
// at most once, its place kept by vertex, so a search pushes no stale items.
class VertexHeap {
public:
  explicit VertexHeap(uint32_t vertices) : place_(vertices, kNone) {}

  bool Empty() const { return items_.empty(); }

  void Clear() {
    for (const Item& item : items_) {
      place_[item.vertex] = kNone;
    }
    items_.clear();
  }

  // Inserts v, or lowers its key when it is in the heap already.
  void Push(uint32_t v, uint32_t key) {
    uint32_t at = place_[v];
    if (at == kNone) {
      at = static_cast<uint32_t>(items_.size());
      items_.push_back(Item{key, v});
    }
    SiftUp(at, Item{key, v});
  }

  // Removes and returns the item with the least key.
  std::pair<uint32_t, uint32_t> Pop() {
    const Item top = items_[0];
    place_[top.vertex] = kNone;
    const Item last = items_.back();
    items_.pop_back();
    if (!items_.empty()) {
      SiftDown(last);
    }
    return {top.key, top.vertex};
  }

private:
  struct Item {
    uint32_t key;
    uint32_t vertex;
  };

  void SiftUp(uint32_t at, Item item) {
    while (at > 0) {
      const uint32_t parent = (at - 1) / 4;
      if (items_[parent].key <= item.key) {
        break;
      }
      Put(at, items_[parent]);
      at = parent;
    }
    Put(at, item);
  }

  void SiftDown(Item item) {
    const uint32_t size = static_cast<uint32_t>(items_.size());
    uint32_t at = 0;
    for (;;) {
      const uint32_t first = 4 * at + 1;
      if (first >= size) {
        break;
      }
      uint32_t best = first;
      const uint32_t end = std::min(first + 4, size);
      for (uint32_t c = first + 1; c < end; ++c) {
        if (items_[c].key < items_[best].key) {
          best = c;
        }
      }
      if (items_[best].key >= item.key) {
        break;
      }
      Put(at, items_[best]);
      at = best;
    }
    Put(at, item);
  }

  void Put(uint32_t at, Item item) {
    items_[at] = item;
    place_[item.vertex] = at;
  }

  std::vector<Item> items_;
  std::vector<uint32_t> place_;
};

template <int P>
class Contraction {
public:
  using SlotCosts = std::array<uint32_t, P>;
  using Arc = ArcOf<P>;

  // A live arc of a vertex: the cheapest to its neighbour, per profile.
  struct Live {
    uint32_t other;
    SlotCosts cost;
    uint32_t hops;
  };
  // A witness search's target: a vertex with the cost of its path through
  // the vertex being contracted.
  struct Target {
    uint32_t vertex;
    uint32_t via;
  };

  // An in-neighbour (by position) whose arcs a witness search scanned, at
  // which distance, for which profile slot.
  struct ScannedIn {
    uint32_t position;
    uint32_t distance;
    int profile;
  };

  // One worker's witness search and scratch lists: its distances, heap and
  // open targets (marked in `target` with `targetMark`).
  struct Searcher {
    explicit Searcher(uint32_t vertices) : distance(vertices, kInfinity), target(vertices, 0), heap(vertices) {}
    std::vector<uint32_t> distance;
    std::vector<uint32_t> touched;
    std::vector<uint32_t> target;
    uint32_t targetMark = 0;
    std::vector<Target> targets;
    VertexHeap heap;
    std::vector<Live> ins;
    std::vector<Live> outs;
    std::vector<SlotCosts> via;
    std::vector<uint8_t> needed;  // by in × out pair
    // While `recordIns`: the in-neighbours whose arcs the witness searches
    // scanned.
    bool recordIns = false;
    std::vector<ScannedIn> scannedIns;
    // Kept by the caller's searcher, by in-neighbour: those of its searches,
    // and the dearest target of each profile's search.
    std::vector<std::vector<ScannedIn>> scannedByIn;
    std::vector<SlotCosts> boundByIn;
    std::vector<SlotCosts> gainedLeast;
  };

  Contraction(const Network& network, uint32_t map, const OverlayOptions& options)
      : network_(network), map_(map), options_(options) {
    const auto& list = network.maps[map].segments;
    n_ = static_cast<uint32_t>(list.size() * 2);
    out_.resize(n_);
    in_.resize(n_);
    core_.assign(n_, false);
    contracted_.assign(n_, false);
    rank_.assign(n_, kNone);
    searchers_.push_back(std::make_unique<Searcher>(n_));
    for (int p = 0; p < kProfiles; ++p) {
      if ((options.profileMask >> p) & 1) {
        profiles_.push_back(p);
        slots_.push_back(P == 1 ? 0 : p);
      }
    }
    if (P == 1 && profiles_.size() > 1) {
      throw std::logic_error("one cost slot for several profiles");
    }
    for (uint32_t v = 0; v < n_; ++v) {
      const uint32_t directed = Global(v);
      const Segment& s = network.segments[directed / 2];
      core_[v] = network.junctions[s.from].border || network.junctions[s.to].border;
      for (uint32_t next : network.Successors(directed)) {
        if (network.segments[next / 2].map != map) {
          continue;
        }
        Arc arc{Local(next), kNone, {}, 1};
        arc.cost.fill(kInfinity);
        bool any = false;
        for (size_t i = 0; i < profiles_.size(); ++i) {
          const uint32_t c = network.MoveCost(directed, next, static_cast<uint32_t>(profiles_[i]));
          if (c != kInfinity) {
            arc.cost[slots_[i]] = std::min(c, kLargestStoredCost);
            any = true;
          }
        }
        if (any) {
          out_[v].push_back(arc);
          in_[arc.other].push_back(Arc{v, kNone, arc.cost, 1});
        }
      }
    }
  }

  uint32_t Global(uint32_t local) const { return 2 * network_.maps[map_].segments[local / 2] + (local & 1); }
  uint32_t Local(uint32_t directed) const { return 2 * (network_.segments[directed / 2].localId - 1) + (directed & 1); }

  // Contracts every vertex but the border ones, cheapest first by the
  // shortcuts it adds against the arcs it removes (in number and in road
  // edges they stand for) and by its level, one above its highest contracted
  // neighbour's. The neighbours of a contracted vertex are evaluated again;
  // every other priority is checked again when it comes up (lazy updates).
  void Run(Overlay& overlay) {
    unsigned threads = options_.threads;
    if (threads == 0) {
      threads = n_ >= kParallelVertices ? std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads) : 1;
    }
    if (threads > 1) {
      inMark_.assign(n_, 0);
      inPosition_.assign(n_, 0);
      pool_ = std::make_unique<WorkerPool>(threads - 1);
      while (searchers_.size() < threads) {
        searchers_.push_back(std::make_unique<Searcher>(n_));
      }
    }
    std::vector<int64_t> priority(n_, 0);
    std::vector<uint32_t> level(n_, 0);
    using Item = std::pair<int64_t, uint32_t>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> queue;
    std::vector<Estimate> last(n_);
    const int64_t levelWeight = LevelWeight(n_);
    auto score = [&](uint32_t v, const Estimate& e) {
      if (e.dense) {
        return kDenseCore;
      }
      return levelWeight * level[v] + int64_t{1000} * e.added / std::max<uint32_t>(1, e.removed) +
             int64_t{1000} * e.addedHops / std::max<uint32_t>(1, e.removedHops);
    };
    auto evaluate = [&](uint32_t v) {
      last[v] = Contract(*searchers_[0], v, overlay, false, true);
      return score(v, last[v]);
    };
    // Estimates only read the graph: a batch of them runs on the pool, and
    // their results are taken in the batch's order, so the order and the
    // overlay are the same whatever the number of threads.
    std::vector<uint32_t> batch;
    auto estimateBatch = [&](bool parallel) {
      if (!parallel || pool_ == nullptr) {
        for (uint32_t w : batch) {
          last[w] = Contract(*searchers_[0], w, overlay, false, true);
        }
        return;
      }
      pool_->For(static_cast<uint32_t>(batch.size()), [&](unsigned worker, uint32_t i) {
        last[batch[i]] = Contract(*searchers_[worker], batch[i], overlay, false, false);
      });
    };
    for (uint32_t v = 0; v < n_; ++v) {
      if (!core_[v]) {
        batch.push_back(v);
      }
    }
    estimateBatch(true);
    for (uint32_t v : batch) {
      priority[v] = score(v, last[v]);
      queue.emplace(priority[v], v);
    }
    uint32_t next = 0;
    std::vector<uint32_t> neighbours;
    while (!queue.empty()) {
      const auto [p, v] = queue.top();
      queue.pop();
      if (contracted_[v] || p != priority[v]) {
        continue;
      }
      const int64_t fresh = evaluate(v);
      if (!queue.empty() && fresh > queue.top().first) {
        priority[v] = fresh;
        queue.emplace(fresh, v);
        continue;
      }
      if (fresh >= kDenseCore) {
        // What is left is dense: it stays uncontracted on top, as a core
        // whose vertices keep their edges among each other.
        for (uint32_t w = 0; w < n_; ++w) {
          if (!contracted_[w]) {
            core_[w] = true;
          }
        }
        break;
      }
      neighbours.clear();
      for (const Arc& arc : in_[v]) {
        neighbours.push_back(arc.other);
      }
      for (const Arc& arc : out_[v]) {
        neighbours.push_back(arc.other);
      }
      Contract(*searchers_[0], v, overlay, true, true);
      rank_[v] = next++;
      std::sort(neighbours.begin(), neighbours.end());
      neighbours.erase(std::unique(neighbours.begin(), neighbours.end()), neighbours.end());
      batch.clear();
      uint64_t work = 0;
      for (uint32_t w : neighbours) {
        if (w == v || contracted_[w] || core_[w]) {
          continue;
        }
        level[w] = std::max(level[w], level[v] + 1);
        batch.push_back(w);
        work += uint64_t{in_[w].size()} * out_[w].size();
      }
      estimateBatch(work >= kParallelEstimateWork);
      for (uint32_t w : batch) {
        priority[w] = score(w, last[w]);
        queue.emplace(priority[w], w);
      }
    }
    contractedCount_ = next;
  }

  void Write(Overlay& overlay) {
    struct Edge {
      uint32_t target;
      uint32_t directions;
      uint32_t middle;
      Costs cost;
    };
    std::vector<std::vector<Edge>> edges(n_);
    std::vector<std::vector<uint32_t>> incoming(n_);
    auto higher = [&](uint32_t v, uint32_t w) -> bool {
      if (core_[v]) {
        return core_[w];
      }
      return core_[w] || rank_[w] > rank_[v];
    };
    for (uint32_t v = 0; v < n_; ++v) {
      for (const Arc& arc : out_[v]) {
        if (arc.other != v && higher(v, arc.other)) {
          edges[v].push_back(Edge{arc.other, 1, arc.middle, ByProfile(arc.cost)});
        }
      }
      for (const Arc& arc : in_[v]) {
        if (arc.other != v && higher(v, arc.other)) {
          edges[v].push_back(Edge{arc.other, 2, arc.middle, ByProfile(arc.cost)});
        }
      }
      if (edges[v].size() > 4095) {
        throw std::runtime_error("a vertex with more than 4095 edges");
      }
      for (const Edge& edge : edges[v]) {
        if (incoming[edge.target].empty() || incoming[edge.target].back() != v) {
          incoming[edge.target].push_back(v);
        }
      }
    }
    // Record sizes first: edges name their targets by record offset.
    overlay.vertexOffset.assign(n_, 0);
    uint64_t offset = 4;
    for (uint32_t v = 0; v < n_; ++v) {
      overlay.vertexOffset[v] = static_cast<uint32_t>(offset);
      if (incoming[v].size() > 0xFFFF) {
        incoming[v].resize(0xFFFF);  // only back edges read them
      }
      uint64_t bits = 64 + 32 * incoming[v].size();
      for (const Edge& edge : edges[v]) {
        bits += 30 + 2 + 4 + 32 * CostGroups(edge.cost).size() + 1 + (edge.middle != kNone ? 32 : 7);
      }
      offset += 4 * ((bits + 31) / 32);
    }
    if (offset >= (1u << 30)) {
      throw std::runtime_error("routing data above 2^30 bytes");
    }
    overlay.data.clear();
    archive_fixtures::PutLe32(overlay.data, 0);
    for (uint32_t v = 0; v < n_; ++v) {
      LsbBitWriter bits;
      const uint32_t directed = Global(v);
      const Segment& s = network_.segments[directed / 2];
      bits.Put(s.localId | ((directed & 1) << 31), 32);
      bits.Put(static_cast<uint32_t>(edges[v].size()), 12);
      const bool upper = core_[v] || rank_[v] >= contractedCount_ / 2;
      bits.Put(upper ? 1 : 0, 2);
      bits.Put((network_.junctions[s.to].border ? 2 : 0) | (network_.junctions[s.from].border ? 1 : 0), 2);
      bits.Put(static_cast<uint32_t>(incoming[v].size()), 16);
      for (uint32_t u : incoming[v]) {
        bits.Put(overlay.vertexOffset[u], 32);
      }
      for (const Edge& edge : edges[v]) {
        bits.Put(overlay.vertexOffset[edge.target], 30);
        bits.Put(edge.directions, 2);
        const auto groups = CostGroups(edge.cost);
        bits.Put(static_cast<uint32_t>(groups.size()), 4);
        for (const auto& [mask, cost] : groups) {
          bits.Put(mask, 8);
          bits.Put(cost, 24);
        }
        if (edge.middle != kNone) {
          bits.Put(1, 1);
          bits.Put(overlay.vertexOffset[edge.middle], 32);
        } else {
          bits.Put(0, 1);
          bits.Put(0, 7);
        }
        ++overlay.edges;
      }
      if (overlay.data.size() != overlay.vertexOffset[v]) {
        throw std::runtime_error("vertex record size mismatch");
      }
      bits.AppendTo(overlay.data);
    }
  }

private:
  Costs ByProfile(const SlotCosts& cost) const {
    Costs full;
    full.fill(kInfinity);
    for (size_t i = 0; i < profiles_.size(); ++i) {
      full[profiles_[i]] = cost[slots_[i]];
    }
    return full;
  }

  // Distances from `source` in the remaining graph without `skip`, for one
  // profile, until every target (`search.targets`, each with the cost of its
  // path through `skip`) is settled, the next vertex lies beyond the dearest
  // target still open, or the settle limit is reached. A vertex still to
  // contract has arcs only to others still to contract (contracting one
  // removes it from its neighbours' lists), so the search never meets a
  // contracted vertex. Returns the bound it starts with: the dearest target.
  uint32_t Witness(Searcher& search, uint32_t source, uint32_t skip, int profile, uint32_t limit) {
    for (uint32_t t : search.touched) {
      search.distance[t] = kInfinity;
    }
    search.touched.clear();
    search.heap.Clear();
    uint32_t open = static_cast<uint32_t>(search.targets.size());
    uint32_t bound = 0;
    for (const auto& target : search.targets) {
      bound = std::max(bound, target.via);
    }
    const uint32_t start = bound;
    search.distance[source] = 0;
    search.touched.push_back(source);
    search.heap.Push(source, 0);
    uint32_t settled = 0;
    while (!search.heap.Empty()) {
      const auto [d, v] = search.heap.Pop();
      if (d > bound || ++settled > limit) {
        break;
      }
      if (search.target[v] == search.targetMark) {
        if (--open == 0) {
          break;
        }
        // The bound shrinks to the dearest target still open.
        search.target[v] = 0;
        bound = 0;
        for (const auto& target : search.targets) {
          if (search.target[target.vertex] == search.targetMark) {
            bound = std::max(bound, target.via);
          }
        }
        if (d > bound) {
          break;
        }
      }
      if (search.recordIns && inMark_[v] == inSerial_) {
        search.scannedIns.push_back(ScannedIn{inPosition_[v], d, profile});
      }
      for (const Arc& arc : out_[v]) {
        if (arc.other == skip || arc.cost[profile] == kInfinity) {
          continue;
        }
        const uint64_t next = uint64_t{d} + arc.cost[profile];
        if (next < search.distance[arc.other] && next <= bound) {
          if (search.distance[arc.other] == kInfinity) {
            search.touched.push_back(arc.other);
          }
          search.distance[arc.other] = static_cast<uint32_t>(next);
          search.heap.Push(arc.other, static_cast<uint32_t>(next));
        }
      }
    }
    return start;
  }

  // Adds the shortcut u → w, in place of an arc u → w it is no dearer than
  // for any profile (so that a pair of vertices keeps one arc where it can).
  void AddShortcut(uint32_t u, uint32_t w, const Arc& shortcut, Overlay& overlay) {
    auto dominates = [&](const SlotCosts& a, const SlotCosts& b) {
      for (int p : slots_) {
        if (a[p] > b[p]) {
          return false;
        }
      }
      return true;
    };
    for (Arc& arc : out_[u]) {
      if (arc.other == w && dominates(shortcut.cost, arc.cost)) {
        const Arc old = arc;
        arc = shortcut;
        for (Arc& back : in_[w]) {
          if (back.other == u && back.middle == old.middle && back.cost == old.cost) {
            back = Arc{u, shortcut.middle, shortcut.cost, shortcut.hops};
            break;
          }
        }
        if (old.middle == kNone) {
          ++overlay.shortcuts;
        }
        return;
      }
    }
    out_[u].push_back(shortcut);
    in_[w].push_back(Arc{u, shortcut.middle, shortcut.cost, shortcut.hops});
    ++overlay.shortcuts;
  }

  // The cheapest live arcs from v by neighbour, per profile.
  static void Cheapest(const std::vector<Arc>& arcs, uint32_t self, const std::vector<bool>& contracted,
                       std::vector<Live>& result) {
    result.clear();
    for (const Arc& arc : arcs) {
      if (arc.other != self && !contracted[arc.other]) {
        result.push_back(Live{arc.other, arc.cost, arc.hops});
      }
    }
    std::sort(result.begin(), result.end(), [](const Live& a, const Live& b) { return a.other < b.other; });
    size_t kept = 0;
    for (size_t i = 0; i < result.size(); ++i) {
      if (kept > 0 && result[kept - 1].other == result[i].other) {
        for (int p = 0; p < P; ++p) {
          result[kept - 1].cost[p] = std::min(result[kept - 1].cost[p], result[i].cost[p]);
        }
        result[kept - 1].hops = std::max(result[kept - 1].hops, result[i].hops);
      } else {
        result[kept++] = result[i];
      }
    }
    result.resize(kept);
  }

  struct Estimate {
    uint32_t added = 0;        // shortcuts
    uint32_t addedHops = 0;    // road edges they stand for
    uint32_t removed = 0;      // live arcs of v
    uint32_t removedHops = 0;  // road edges those stand for
    bool dense = false;        // more than `denseProduct` in × out neighbours
  };

  // The cost through v per profile, saturated as a stored cost is: a path
  // with a penalised move costs the largest stored cost at least.
  SlotCosts Via(const Live& in, const Live& out) const {
    SlotCosts via;
    via.fill(kInfinity);
    for (int p : slots_) {
      if (in.cost[p] != kInfinity && out.cost[p] != kInfinity) {
        via[p] = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{in.cost[p]} + out.cost[p], kLargestStoredCost));
      }
    }
    return via;
  }

  // The shortcuts that contracting v needs, added when `apply`. A vertex with
  // more than `denseProduct` in × out neighbours is only marked dense.
  // `parallel`: called on the caller's thread, whose witness searches may use
  // the pool (the shortcuts are the same either way).
  Estimate Contract(Searcher& search, uint32_t v, Overlay& overlay, bool apply, bool parallel) {
    Estimate estimate;
    Cheapest(in_[v], v, contracted_, search.ins);
    Cheapest(out_[v], v, contracted_, search.outs);
    const std::vector<Live>& ins = search.ins;
    const std::vector<Live>& outs = search.outs;
    estimate.removed = static_cast<uint32_t>(ins.size() + outs.size());
    for (const Live& in : ins) {
      estimate.removedHops += in.hops;
    }
    for (const Live& out : outs) {
      estimate.removedHops += out.hops;
    }
    if (!apply && ins.size() * outs.size() > options_.denseProduct) {
      estimate.dense = true;
      return estimate;
    }
    // Which pairs (in-neighbour i, out-neighbour k) need a shortcut, by a
    // witness search from each in-neighbour.
    std::vector<uint8_t>& needed = search.needed;
    needed.assign(ins.size() * outs.size(), 0);
    // An estimate searches for the first profile only: the priority needs
    // no more, and it is computed again for every neighbour of every
    // contracted vertex.
    const size_t searched = apply ? profiles_.size() : std::min<size_t>(1, profiles_.size());
    const uint32_t limit =
        apply ? options_.witnessSettleLimit : std::min(options_.witnessSettleLimit / 2, options_.estimateSettleLimit);
    auto witnesses = [&](Searcher& own, size_t i) {
      const uint32_t u = ins[i].other;
      uint8_t* row = needed.data() + i * outs.size();
      own.via.resize(outs.size());
      for (size_t k = 0; k < outs.size(); ++k) {
        own.via[k] = Via(ins[i], outs[k]);
      }
      for (size_t j = 0; j < searched; ++j) {
        const int p = slots_[j];
        own.targets.clear();
        ++own.targetMark;
        for (size_t k = 0; k < outs.size(); ++k) {
          if (outs[k].other != u && own.via[k][p] != kInfinity) {
            own.target[outs[k].other] = own.targetMark;
            own.targets.push_back(Target{outs[k].other, own.via[k][p]});
          }
        }
        if (own.targets.empty()) {
          continue;
        }
        const uint32_t bound = Witness(own, u, v, p, limit);
        if (own.recordIns) {
          search.boundByIn[i][p] = bound;
        }
        for (size_t k = 0; k < outs.size(); ++k) {
          if (outs[k].other != u && own.via[k][p] != kInfinity && own.distance[outs[k].other] > own.via[k][p]) {
            row[k] = 1;
          }
        }
      }
    };
    // On the pool: the cheapest shortcut each in-neighbour has gained.
    std::vector<SlotCosts>& gainedLeast = search.gainedLeast;
    gainedLeast.clear();
    // The shortcuts of in-neighbour i, counted and, when `apply`, added.
    auto take = [&](size_t i) {
      for (size_t k = 0; k < outs.size(); ++k) {
        if (needed[i * outs.size() + k] == 0) {
          continue;
        }
        ++estimate.added;
        estimate.addedHops += ins[i].hops + outs[k].hops;
        if (apply) {
          const SlotCosts via = Via(ins[i], outs[k]);
          AddShortcut(ins[i].other, outs[k].other, Arc{outs[k].other, v, via, ins[i].hops + outs[k].hops}, overlay);
          if (gainedLeast.size() > i) {
            for (int p : slots_) {
              gainedLeast[i][p] = std::min(gainedLeast[i][p], via[p]);
            }
          }
        }
      }
    };
    const bool onPool =
        parallel && pool_ != nullptr && ins.size() > 1 && ins.size() * outs.size() >= kParallelContractPairs;
    if (!onPool) {
      // One in-neighbour after the other: the shortcuts of the earlier ones
      // are in the graph when the later ones search.
      for (size_t i = 0; i < ins.size(); ++i) {
        witnesses(search, i);
        take(i);
      }
    } else if (!apply) {
      pool_->For(static_cast<uint32_t>(ins.size()),
                 [&](unsigned worker, uint32_t i) { witnesses(*searchers_[worker], i); });
      for (size_t i = 0; i < ins.size(); ++i) {
        take(i);
      }
    } else {
      // The searches run together on the graph without this contraction's
      // shortcuts; then, in order, a search that could have relaxed a
      // shortcut an earlier in-neighbour has since gained runs again, so
      // that the shortcuts are those of the searches one after another.
      ++inSerial_;
      for (size_t j = 0; j < ins.size(); ++j) {
        inMark_[ins[j].other] = inSerial_;
        inPosition_[ins[j].other] = static_cast<uint32_t>(j);
      }
      search.scannedByIn.resize(std::max(search.scannedByIn.size(), ins.size()));
      search.boundByIn.resize(ins.size());
      std::vector<std::vector<ScannedIn>>& scanned = search.scannedByIn;
      pool_->For(static_cast<uint32_t>(ins.size()), [&](unsigned worker, uint32_t i) {
        Searcher& own = *searchers_[worker];
        search.boundByIn[i].fill(0);
        own.recordIns = true;
        own.scannedIns.clear();
        witnesses(own, i);
        own.recordIns = false;
        scanned[i].swap(own.scannedIns);
      });
      // A later search would have relaxed an arc of an earlier
      // in-neighbour's shortcuts only when it scanned that in-neighbour
      // close enough for the cheapest of them to stay within its bound.
      gainedLeast.resize(ins.size());
      for (SlotCosts& least : gainedLeast) {
        least.fill(kInfinity);
      }
      auto changed = [&](size_t i) {
        for (const ScannedIn& at : scanned[i]) {
          if (at.position < i && gainedLeast[at.position][at.profile] != kInfinity &&
              uint64_t{at.distance} + gainedLeast[at.position][at.profile] <= search.boundByIn[i][at.profile]) {
            return true;
          }
        }
        return false;
      };
      for (size_t i = 0; i < ins.size(); ++i) {
        if (changed(i)) {
          std::fill_n(needed.begin() + static_cast<std::ptrdiff_t>(i * outs.size()), outs.size(), 0);
          witnesses(search, i);
        }
        take(i);
      }
    }
    if (!apply) {
      return estimate;
    }
    contracted_[v] = true;
    // The live neighbours forget v: their lists keep only arcs among the
    // vertices still to contract, which are the ones their records need.
    auto forget = [&](std::vector<Arc>& arcs) {
      arcs.erase(std::remove_if(arcs.begin(), arcs.end(), [&](const Arc& arc) { return arc.other == v; }), arcs.end());
    };
    for (const Live& in : ins) {
      forget(out_[in.other]);
    }
    for (const Live& out : outs) {
      forget(in_[out.other]);
    }
    return estimate;
  }

  const Network& network_;
  uint32_t map_;
  OverlayOptions options_;
  uint32_t n_ = 0;
  uint32_t contractedCount_ = 0;
  std::vector<int> profiles_;
  std::vector<int> slots_;  // each profile's cost slot
  std::vector<std::vector<Arc>> out_;
  std::vector<std::vector<Arc>> in_;
  std::vector<bool> core_;
  std::vector<bool> contracted_;
  std::vector<uint32_t> rank_;
  // The in-neighbours of the vertex being contracted on the pool: marked
  // with `inSerial_`, by their position.
  std::vector<uint32_t> inMark_;
  std::vector<uint32_t> inPosition_;
  uint32_t inSerial_ = 0;
  // By worker: the caller's first, then one per pool thread.
  std::vector<std::unique_ptr<Searcher>> searchers_;
  std::unique_ptr<WorkerPool> pool_;
};

} // namespace

Overlay BuildOverlay(const Network& network, uint32_t map, const OverlayOptions& options) {
  Overlay overlay;
  auto build = [&](auto&& contraction) {
    contraction.Run(overlay);
    contraction.Write(overlay);
  };
  if ((options.profileMask & (options.profileMask - 1)) == 0) {
    build(Contraction<1>(network, map, options));
  } else {
    build(Contraction<kProfiles>(network, map, options));
  }
  return overlay;
}

// ---------------------------------------------------------------------------
// Map files.

namespace {

map_writer::Bytes RoadAttributeBytes(const Network& network, uint32_t index, const Overlay* overlay) {
  const Segment& s = network.segments[index];
  std::vector<uint32_t> words(6, 0);
  words[0] = s.word0;
  const uint32_t local = 2 * (s.localId - 1);
  words[2] = overlay != nullptr ? overlay->vertexOffset[local] : 0xFFFFFFFFu;
  words[3] = overlay != nullptr ? overlay->vertexOffset[local + 1] : 0xFFFFFFFFu;
  words[5] = s.length;
  // List A at the digitised end, list B at the digitised start.
  for (int list = 0; list < 2; ++list) {
    const uint32_t junction = list == 0 ? s.to : s.from;
    const uint32_t arriving = 2 * index + (list == 0 ? 0 : 1);
    const uint32_t leaving = arriving ^ 1;
    std::vector<uint32_t> connections;
    for (uint32_t t : network.junctions[junction].segments) {
      if (t == index || network.segments[t].map != s.map) {
        continue;
      }
      const uint32_t out = 2 * t + (network.segments[t].from == junction ? 0 : 1);
      const uint32_t in = out ^ 1;
      uint32_t word = network.segments[t].localId | ((out & 1) << 31);
      if (network.IsProhibited(arriving, out)) {
        word |= 1u << 30;
      }
      if (network.IsProhibited(in, leaving)) {
        word |= 1u << 29;
      }
      connections.push_back(word);
    }
    words.push_back((static_cast<uint32_t>(connections.size()) << 4) | (s.flagT[list] ? 1u << 17 : 0) |
                    (network.junctions[junction].border ? 1u << 18 : 0));
    words.insert(words.end(), connections.begin(), connections.end());
  }
  map_writer::Bytes bytes;
  for (uint32_t word : words) {
    archive_fixtures::PutLe32(bytes, word);
  }
  return bytes;
}


// An area tree over one map's elements, which are written row by row of the
// grid: a leaf per row (its roads and the roads leaving it northwards),
// grouped four to a node up to the root, so that snapping a point reads
// only the rows near it.
map_writer::TreeNodeSpec RowTree(const Network& network, uint32_t map, const std::vector<uint32_t>& offsets,
                                 uint32_t grafSize) {
  const std::vector<uint32_t>& list = network.maps[map].segments;
  auto rowOf = [&](uint32_t index) {
    const Segment& s = network.segments[index];
    return std::min(network.junctions[s.from].y, network.junctions[s.to].y);
  };
  auto down4 = [](int64_t v) { return static_cast<int32_t>(v - (((v % 4) + 4) % 4)); };
  auto join = [](map_writer::MapBounds& into, const map_writer::MapBounds& other) {
    into.lon0 = std::min(into.lon0, other.lon0);
    into.lat0 = std::min(into.lat0, other.lat0);
    into.lon1 = std::max(into.lon1, other.lon1);
    into.lat1 = std::max(into.lat1, other.lat1);
  };
  std::vector<map_writer::TreeNodeSpec> level;
  for (size_t i = 0; i < list.size();) {
    const int32_t row = rowOf(list[i]);
    map_writer::TreeNodeSpec leaf;
    leaf.first = offsets[i];
    leaf.nodeFlags = 1;
    int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
    size_t j = i;
    for (; j < list.size() && rowOf(list[j]) == row; ++j) {
      const Segment& s = network.segments[list[j]];
      for (uint32_t junction : {s.from, s.to}) {
        const auto place = network.Place(junction, map);
        x0 = std::min<int64_t>(x0, place.first);
        x1 = std::max<int64_t>(x1, place.first);
        y0 = std::min<int64_t>(y0, place.second);
        y1 = std::max<int64_t>(y1, place.second);
      }
    }
    leaf.end = j < list.size() ? offsets[j] : grafSize;
    leaf.rect = map_writer::MapBounds{down4(x0 - 4), static_cast<uint32_t>(down4(y0 - 4)), down4(x1 + 8),
                                      static_cast<uint32_t>(down4(y1 + 8))};
    level.push_back(std::move(leaf));
    i = j;
  }
  while (level.size() > 1) {
    std::vector<map_writer::TreeNodeSpec> up;
    for (size_t i = 0; i < level.size(); i += 4) {
      map_writer::TreeNodeSpec node;
      node.nodeFlags = 1;
      node.rect = level[i].rect;
      for (size_t k = i; k < std::min(level.size(), i + 4); ++k) {
        join(node.rect, level[k].rect);
        node.children.push_back(std::move(level[k]));
      }
      up.push_back(std::move(node));
    }
    level = std::move(up);
  }
  return level.empty() ? map_writer::TreeNodeSpec{} : std::move(level[0]);
}

} // namespace

WrittenMaps WriteMaps(const Network& network, const std::string& name, bool withOverlay,
                      const OverlayOptions& options) {
  WrittenMaps written;
  int32_t minX = INT32_MAX, maxX = INT32_MIN, minY = INT32_MAX, maxY = INT32_MIN;
  for (const Junction& j : network.junctions) {
    minX = std::min(minX, j.x);
    maxX = std::max(maxX, j.x);
    minY = std::min(minY, j.y);
    maxY = std::max(maxY, j.y);
  }
  for (uint32_t m = 0; m < network.maps.size(); ++m) {
    const MapInfo& info = network.maps[m];
    Overlay overlay;
    if (withOverlay) {
      overlay = BuildOverlay(network, m, options);
    }
    map_writer::MapParams params;
    params.idWidth = 24;
    params.mapTag = info.tag;
    params.code = info.code;
    params.treeFlag = 1;
    params.bounds = map_writer::MapBounds{minX - 1000, static_cast<uint32_t>(minY - 1000), maxX + 1000,
                                          static_cast<uint32_t>(maxY + 1000)};
    map_writer::GrafWriter graf(params);
    std::vector<uint32_t> offsets;
    std::vector<map_writer::BorderRecord> borders;
    for (uint32_t index : info.segments) {
      const Segment& s = network.segments[index];
      map_writer::ElementSpec road;
      road.kind = 0xA0;
      road.flags = 0x04;
      road.id = s.localId;
      road.roadAttributes = RoadAttributeBytes(network, index, withOverlay ? &overlay : nullptr);
      const auto a = network.Place(s.from, m);
      const auto b = network.Place(s.to, m);
      road.shape = map_writer::Shape::Line(
          {map_writer::MapPoint{a.first, static_cast<uint32_t>(a.second)},
           map_writer::MapPoint{b.first, static_cast<uint32_t>(b.second)}});
      offsets.push_back(graf.Add(road));
      // A record per directed segment whose travel end lies on the border.
      for (uint32_t direction = 0; direction < 2; ++direction) {
        const uint32_t end = direction == 0 ? s.to : s.from;
        if (!network.junctions[end].border) {
          continue;
        }
        const auto place = network.Place(end, m);
        borders.push_back(map_writer::BorderRecord{s.localId | (direction << 31), static_cast<uint32_t>(place.first),
                                                   static_cast<uint32_t>(place.second)});
      }
    }
    map_writer::MapArchiveWriter writer(params);
    writer.SetSection(map_writer::Tag("GRAF"), graf.Data());
    writer.SetSection(map_writer::Tag("GIDX"), map_writer::EncodeGidx(offsets));
    writer.SetSection(map_writer::Tag("TREE"),
                      map_writer::EncodeTree(RowTree(network, m, offsets, static_cast<uint32_t>(graf.Data().size())),
                                             params.categoryCount));
    if (!borders.empty()) {
      writer.SetSection(map_writer::Tag("BORD"), map_writer::EncodeBorders(borders));
    }
    if (withOverlay) {
      writer.SetSection(map_writer::Tag("ROUT"), overlay.data);
    }
    const std::string path = archive_fixtures::TempPath(name + "_" + std::to_string(m) + ".ost");
    writer.WriteTo(path);
    written.paths.push_back(path);
    written.overlays.push_back(std::move(overlay));
  }
  return written;
}

// ---------------------------------------------------------------------------
// Reference Dijkstra.

ReferenceDijkstra::ReferenceDijkstra(const Network& network, uint32_t profile) {
  const uint32_t n = network.DirectedCount();
  arcs_.resize(n);
  distance_.assign(n, kInfinity);
  for (uint32_t v = 0; v < n; ++v) {
    for (uint32_t w : network.Successors(v)) {
      const uint32_t cost = network.MoveCost(v, w, profile);
      if (cost != kInfinity) {
        arcs_[v].emplace_back(w, cost);
      }
    }
  }
}

uint32_t ReferenceDijkstra::Distance(uint32_t source, uint32_t target) {
  for (uint32_t t : touched_) {
    distance_[t] = kInfinity;
  }
  touched_.clear();
  using Item = std::pair<uint32_t, uint32_t>;
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> queue;
  distance_[source] = 0;
  touched_.push_back(source);
  queue.emplace(0, source);
  while (!queue.empty()) {
    const auto [d, v] = queue.top();
    queue.pop();
    if (d != distance_[v]) {
      continue;
    }
    ++settled_;
    if (v == target) {
      return d;
    }
    for (const auto& [w, cost] : arcs_[v]) {
      const uint64_t next = std::min<uint64_t>(uint64_t{d} + cost, kInfinity - 1);
      if (next < distance_[w]) {
        if (distance_[w] == kInfinity) {
          touched_.push_back(w);
        }
        distance_[w] = static_cast<uint32_t>(next);
        queue.emplace(static_cast<uint32_t>(next), w);
      }
    }
  }
  return kInfinity;
}

} // namespace road_network
