// Walks a map's area tree ("TREE") node by node: the current node, its
// children (at most four), and the pending list to which callers append the
// children they want to visit, so that nodes are visited breadth-first.
//
// A damaged tree cannot make a walk loop or overflow: a node naming more
// than four children gets none (logged); a child table that does not lie
// after the record naming it, or more records read in one walk than the
// section can hold, ends the walk (logged).
#pragma once

#include <cstdint>
#include <list>
#include <memory>

#include "ostrellib/address/Node.h"
#include "ostrellib/address/SectionBuffer.h"

class MapArchive;

class TreeCursor {
public:
  using Node = ostrellib::address::Node;
  using NodeHistory = std::list<Node>;
  static constexpr uint32_t kMaxChildren = 4;
  // The size of a node record without its category sets.
  static constexpr uint32_t kRecordBytes = 31;

  // On the map's root (a default node with that map when it has no tree, a
  // default node without map for null), its children read.
  explicit TreeCursor(MapArchive* map);
  ~TreeCursor();
  TreeCursor(const TreeCursor&) = delete;
  TreeCursor& operator=(const TreeCursor&) = delete;
  TreeCursor& operator=(TreeCursor&& other) noexcept;

  // Another map: a new stream and its root. In every case the children are
  // read again and a new walk begins.
  void SetMap(MapArchive* map);
  // The front of the pending list becomes the current node (its children
  // read); false, on a default node without map, when the list is empty or
  // the walk has ended.
  bool Back();
  // Reads the node's children into the slots; the end of the filled slots.
  Node* ReadChildren(const Node& node, Node* slots, SectionBuffer* stream);

  const Node& Current() const { return current_; }
  const Node* ChildrenBegin() const { return childrenBegin_; }
  const Node* ChildrenEnd() const { return childrenEnd_; }
  NodeHistory& Pending() { return pending_; }
  // True once a damaged tree ended the walk.
  bool WalkEnded() const { return walkEnded_; }

private:
  void OpenStream(MapArchive* map);
  // Reads one record at the stream's position; false when it cannot be read
  // or the walk has read all the records the section can hold.
  bool ReadNode(SectionBuffer* stream, uint32_t offset, MapArchive* map, Node* node);
  void ReadCurrentChildren();

  std::unique_ptr<SectionBuffer> stream_;
  Node current_;
  Node children_[kMaxChildren];
  Node* childrenBegin_ = children_;
  Node* childrenEnd_ = children_;
  NodeHistory pending_;
  uint32_t recordsRead_ = 0;
  uint32_t recordLimit_ = 0;
  bool walkEnded_ = false;
};
