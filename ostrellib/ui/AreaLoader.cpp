/*
 * Works through one query at a time, turning map elements in a rectangle and level into display
 * entries in small timed steps. SetQuery only records the request; the next Step copies it into
 * the search fields, builds fresh iterations and drains the display sources before the map nodes.
 * MapIteration runs a TreeQuery over one map after another, and each node found goes through the
 * reader to LoadNode, which skips records already in the display list and hands the rest to
 * CreateEntry. The iterations keep their place between steps, so calling Step repeatedly finishes
 * the search.
 */
#include "ostrellib/ui/AreaLoader.h"

#include <algorithm>
#include <utility>

#include "ostrellib/address/MapArchive.h"
#include "ostrellib/address/MapSet.h"
#include "ostrellib/ui/DisplayList.h"
#include "ostrellib/ui/DisplaySource.h"
#include "platform/system/Tick.h"

namespace ostrellib::ui {
namespace {

using ostrellib::address::Node;

constexpr uint32_t kRoadClass = 10;
constexpr uint8_t kRoadFlag = 0x04;  // a road with its attribute bytes

// Whether a road is drawn as open for the road profile's mode; `keep` when
// the mode says nothing.
uint8_t RoadDisplayBit(int32_t mode, uint32_t firstWord, uint8_t keep) {
  // The modes test different bits of the same word: 0x04000000 gives 1 in mode 1 but 0 in mode 0,
  // while 0x2000 gives the reverse.
  switch (mode) {
    case 0:
    case 2:
    case 3:
      return (firstWord & 0x6000) != 0 ? 1 : 0;
    case 1:
      return (firstWord >> 26) & 1;
    default:
      return keep;
  }
}

}  // namespace

// One list shared by all callers, built on first use. Step copies it into the iteration, so a
// source added during a search is first asked in the next one.
std::vector<DisplaySource*>& DisplaySources() {
  static std::vector<DisplaySource*> sources;
  return sources;
}

// ---- TreeQuery ----------------------------------------------------------------------

TreeQuery::TreeQuery(const GeoRect& rect, uint32_t level, MapArchive* map)
    : rect_(rect), level_(level), cursor_(nullptr) {
  Restart(map);
}

bool TreeQuery::Matches(const Node& node) const { return node.fieldB <= level_ && level_ <= node.fieldA; }

// A node that does not match may still lead to matches below it, so this test is wider than
// Matches: fieldC can keep a branch open when fieldA is below the level.
bool TreeQuery::WorthVisiting(const Node& node) const {
  return node.rect.OverlapsStrict(rect_) && std::max(node.fieldA, node.fieldC) >= level_;
}

void TreeQuery::Restart(MapArchive* map) {
  const bool searchable =
      map != nullptr && map->Parameters().treeFlag == 1 && map->Parameters().bounds.OverlapsStrict(rect_);
  cursor_.SetMap(searchable ? map : nullptr);
  FindFirst();
}

void TreeQuery::EnqueueChildren() {
  for (const Node* child = cursor_.ChildrenBegin(); child != cursor_.ChildrenEnd(); ++child) {
    if (WorthVisiting(*child)) cursor_.Pending().push_back(*child);
  }
}

// The first node needs its own overlap test here; later ones passed WorthVisiting before they were
// queued.
void TreeQuery::FindFirst() {
  if (!HasNode()) return;
  if (WorthVisiting(cursor_.Current())) {
    EnqueueChildren();
    if (!Matches(cursor_.Current())) Continue();
  } else {
    cursor_.Back();
  }
}

// Children are queued before the node is tested, so stopping at a match loses nothing beneath it.
void TreeQuery::Continue() {
  while (cursor_.Back()) {
    EnqueueChildren();
    if (Matches(cursor_.Current())) return;
  }
}

// ---- MapIteration -------------------------------------------------------------------

MapIteration::MapIteration() : query_(GeoRect{}, 0, nullptr) {}

MapIteration::MapIteration(const GeoRect& rect, uint32_t level, MapSet* maps)
    : maps_(maps), query_(rect, level, nullptr) {
  NextMap();
}

void MapIteration::NextNode() {
  if (query_.HasNode()) query_.Continue();
  if (!query_.HasNode()) NextMap();
}

void MapIteration::NextMap() {
  // Restart may leave the query without a node, for instance when the map's bounds miss the
  // rectangle, so the loop goes on to the next map.
  while (!query_.HasNode() && maps_ != nullptr && next_ < maps_->Size()) {
    MapArchive* map = maps_->Get(next_++);
    if (map == nullptr || map->Parameters().treeFlag != 1) continue;
    query_.Restart(map);
  }
}

// ---- SourceIteration ----------------------------------------------------------------

SourceIteration::SourceIteration(const GeoRect& rect, uint32_t level, std::vector<DisplaySource*> sources)
    : rect_(rect), level_(level), sources_(std::move(sources)) {
  BeginNext();
}

void SourceIteration::BeginNext() {
  current_ = nullptr;
  while (next_ < sources_.size()) {
    DisplaySource* source = sources_[next_++];
    if (source != nullptr && source->Begin(rect_, level_)) {
      current_ = source;
      return;
    }
  }
}

void SourceIteration::Next() {
  // A source stays current while its own Next returns true; only then exhausted does the walk
  // begin another.
  if (current_ == nullptr || current_->Next()) return;
  BeginNext();
}

// ---- AreaLoader -----------------------------------------------------------------------

AreaLoader::AreaLoader() = default;
AreaLoader::~AreaLoader() = default;

void AreaLoader::SetQuery(const GeoRect& rect, uint32_t level) {
  // Moving inside the stored rectangle at the same level costs nothing, and the larger rectangle
  // stays stored. A new level always starts a new search.
  if (level == level_ && rect_.ContainsRect(rect)) return;
  rect_ = rect;
  level_ = level;
  pending_ = 1;
}

void AreaLoader::Reset() {
  if (maps_.HasNode()) {
    maps_ = MapIteration();
    sources_ = SourceIteration();
  }
  rect_ = GeoRect{};
  // With kNoLevel stored, the next query at an ordinary level cannot be dropped as already
  // covered.
  level_ = kNoLevel;
}

bool AreaLoader::Step(DisplayList& list, ElementMap& elements, LoaderEngine* engine, uint32_t budgetMs) {
  if (!Active() && pending_ == 0) return false;
  if (pending_ != 0) {
    pending_ = 0;
    searchRect_ = rect_;
    // An element's level has four bits, so a query level of 20 is held at 15; unclamped, no
    // element could pass the level test in LoadNode.
    searchLevel_ = std::min(level_, kMaxLevel);
    maps_ = MapIteration(searchRect_, searchLevel_, GetMapSet());
    sources_ = SourceIteration(searchRect_, searchLevel_, DisplaySources());
  }
  // Elapsed ticks, not an end tick: start + budget may wrap past zero.
  const uint32_t start = platform::GetTickCount();
  auto withinBudget = [&] { return platform::GetTickCount() - start <= budgetMs; };

  bool created = false;
  while (sources_.Current() != nullptr && withinBudget()) {
    DisplaySource* source = sources_.Current();
    const uint64_t key = source->GetKey();
    if (elements.find(key) == elements.end()) {
      std::unique_ptr<AesBlok> entry(source->CreateEntry());
      if (entry) {
        elements[key] = std::move(entry);
        created = true;
      }
    }
    sources_.Next();
  }
  while (maps_.HasNode() && withinBudget()) {
    reader_.SelectMap(maps_.Current());
    // LoadNode works from the reader alone, so the iteration can move on before the records are
    // read.
    maps_.NextNode();
    created |= LoadNode(list, engine);
  }
  return created;
}

bool AreaLoader::LoadNode(DisplayList& list, LoaderEngine* engine) {
  MapArchive* map = reader_.Map();
  if (map == nullptr) return false;
  const uint64_t tag = uint64_t{map->Parameters().mapTag} << 32;
  const DisplayList::KeyIndex& index = list.Index();
  // One search finds the starting place, then `present` moves forward alongside the reader. This
  // needs record offsets that ascend within a node, and an iterator that stays valid when
  // CreateEntry inserts into the list.
  auto present = index.lower_bound(tag | reader_.CurrentOffset());
  bool created = false;
  for (; reader_.HasMore(); reader_.Advance()) {
    const uint64_t key = tag | reader_.CurrentOffset();
    while (present != index.end() && present->first < key) ++present;
    if (present != index.end() && present->first == key) {
      ++present;
      continue;
    }
    const RawElement& raw = reader_.GetElement();
    // The element's level sits in bits 12 to 15 of kind: 0x5000 means 5, which loads at search
    // level 5 but not at 6.
    if (raw.malformed || ((raw.kind >> 12) & 0x0F) < searchLevel_) continue;
    created |= CreateEntry(raw, list, engine, key);
  }
  return created;
}

bool AreaLoader::CreateEntry(const RawElement& raw, DisplayList& list, LoaderEngine* engine, uint64_t key) {
  if (!raw.bounds.OverlapsStrict(searchRect_)) return false;
  auto entry = std::make_unique<AesBlok>();
  const bool road = raw.Class() == kRoadClass;
  entry->element.AssignFromRaw(raw, !road);
  if (road && engine != nullptr && (raw.flags & kRoadFlag) != 0 && raw.attributeLength >= 4 &&
      ((raw.kind >> 8) & 0x0F) == 0) {
    // Four bytes are read, hence the length test above. They are joined lowest first: 00 60 00 00
    // becomes 0x6000.
    const uint32_t firstWord = uint32_t(raw.attributes[0]) | (uint32_t(raw.attributes[1]) << 8) |
                               (uint32_t(raw.attributes[2]) << 16) | (uint32_t(raw.attributes[3]) << 24);
    const uint8_t bit = RoadDisplayBit(engine->RoadProfileMode(), firstWord, entry->displayFlags & 1);
    entry->displayFlags = uint8_t((entry->displayFlags & ~1u) | bit);
  }
  // The key must be in place before Insert, and release gives up ownership so that the entry is
  // not deleted here.
  entry->SetKey(key);
  AesBlok* added = entry.release();
  list.Insert(added);
  if (engine != nullptr) engine->CreateElementMarks(*added);
  return true;
}

}  // namespace ostrellib::ui
