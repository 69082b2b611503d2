// The map area loader: fills the display list with the map elements of the
// visible area at the current zoom layer, a little at a time. Each Step gets
// a budget in milliseconds and walks the maps' area trees ("TREE") node by
// node and their element records ("GRAF") until the budget is used; entries
// already in the display list (same map tag and record offset) are not made
// again. Display sources are walked the same way into the element map.
//
// The budget is measured as the ticks elapsed since the step began, so a
// step across the tick's wrap-around keeps its budget. A node whose
// elements are being loaded is finished even when the budget runs out.
//
// Threads: the engine's thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "ostrellib/address/ElementReader.h"
#include "ostrellib/address/TreeCursor.h"
#include "ostrellib/geomath/GeoRect.h"
#include "ostrellib/ui/AesBlok.h"

class MapArchive;
class MapSet;

namespace ostrellib::ui {

class DisplayList;
class DisplaySource;

// Display entries of display sources, by the source's key.
using ElementMap = std::map<uint64_t, std::unique_ptr<AesBlok>>;

// What the loader asks of the engine.
class LoaderEngine {
public:
  virtual ~LoaderEngine() = default;
  // The road profile's mode (0..3), or -1 without a road profile.
  virtual int32_t RoadProfileMode() const = 0;
  // Creates the map marks of a new entry.
  virtual void CreateElementMarks(AesBlok& entry) = 0;
};

// A search of one map's area tree: nodes whose level range holds the query
// level, under nodes that overlap the query rectangle.
class TreeQuery {
public:
  TreeQuery(const GeoRect& rect, uint32_t level, MapArchive* map);
  // Starts over on another map (none when its tree flag is not 1 or its
  // bounds miss the query).
  void Restart(MapArchive* map);
  // To the next matching node; none when the walk is done.
  void Continue();
  bool HasNode() const { return cursor_.Current().map != nullptr; }
  const ostrellib::address::Node& Current() const { return cursor_.Current(); }
  bool Matches(const ostrellib::address::Node& node) const;

private:
  void FindFirst();
  bool WorthVisiting(const ostrellib::address::Node& node) const;
  void EnqueueChildren();

  GeoRect rect_;
  uint32_t level_;
  TreeCursor cursor_;
};

// The matching nodes of every map of a map set, map after map.
class MapIteration {
public:
  // An iteration that has no node.
  MapIteration();
  MapIteration(const GeoRect& rect, uint32_t level, MapSet* maps);
  void NextNode();
  bool HasNode() const { return query_.HasNode(); }
  const ostrellib::address::Node& Current() const { return query_.Current(); }

private:
  // Moves on to the next map with a tree until one gives a node.
  void NextMap();

  MapSet* maps_ = nullptr;
  uint32_t next_ = 0;
  TreeQuery query_;
};

// The display sources that have items for a query, one after the other.
class SourceIteration {
public:
  SourceIteration() = default;
  SourceIteration(const GeoRect& rect, uint32_t level, std::vector<DisplaySource*> sources);
  void Next();
  DisplaySource* Current() const { return current_; }

private:
  void BeginNext();

  GeoRect rect_;
  uint32_t level_ = 0;
  std::vector<DisplaySource*> sources_;
  size_t next_ = 0;
  DisplaySource* current_ = nullptr;
};

class AreaLoader {
public:
  static constexpr uint32_t kNoLevel = 0xFFFFFFFF;
  static constexpr uint32_t kMaxLevel = 15;

  AreaLoader();
  ~AreaLoader();

  // A new query, unless it is the current level and lies inside the current
  // rectangle; it starts at the next step.
  void SetQuery(const GeoRect& rect, uint32_t level);
  void Reset();
  // Loads within the budget; true when at least one display entry was made.
  bool Step(DisplayList& list, ElementMap& elements, LoaderEngine* engine, uint32_t budgetMs);

  bool Pending() const { return pending_ != 0; }
  bool Active() const { return maps_.HasNode() || sources_.Current() != nullptr; }

private:
  bool LoadNode(DisplayList& list, LoaderEngine* engine);
  bool CreateEntry(const RawElement& raw, DisplayList& list, LoaderEngine* engine, uint64_t key);

  MapIteration maps_;
  SourceIteration sources_;
  ElementReader reader_;
  GeoRect rect_;
  uint32_t level_ = kNoLevel;
  uint8_t pending_ = 0;
  GeoRect searchRect_;
  uint32_t searchLevel_ = 0;
};

}  // namespace ostrellib::ui
