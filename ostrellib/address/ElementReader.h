// Reads a map's element records ("GRAF"): walks the records of one node's
// range and decodes the current record on demand into the reader's
// RawElement. FindElement positions the reader on one element through the
// segment index ("GIDX").
//
// Records are decoded where they lie in the archive buffer's current piece;
// a record that crosses the end of a decoded chunk is copied first (records
// are at most 64 KiB). An invalid record (a length below 4, fields or bits
// past its end, widths above 30 bits, more than 2,048 references, more than
// 512 attribute bytes, a shape without its end code) is marked malformed.
//
// Threads: a reader serves one thread; several readers may read one map.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ostrellib/address/Node.h"
#include "ostrellib/address/RawElement.h"
#include "ostrellib/address/SectionBuffer.h"

class MapArchive;

class ElementReader {
public:
  ElementReader();
  ~ElementReader();
  ElementReader(const ElementReader&) = delete;
  ElementReader& operator=(const ElementReader&) = delete;

  // Takes the node's range and map; a node without a map leaves the reader
  // on an empty node without map.
  void SelectMap(const ostrellib::address::Node& node);
  bool HasMore() const { return map_ != nullptr && node_.first < node_.end; }
  // Moves to the next record. A record length below 4 or an unreadable
  // record ends the range.
  void Advance();
  // The record at the current offset, decoded on first access.
  RawElement& GetElement();
  // Positions the reader on the element of the segment id through the map's
  // segment index. False (reader on an empty node) when the id is 0 or has
  // bit 31 set, lies past the index, or names an unreadable or malformed record.
  bool FindElement(uint32_t segmentId, MapArchive* map);

  const ostrellib::address::Node& CurrentNode() const { return node_; }
  uint32_t CurrentOffset() const { return node_.first; }
  MapArchive* Map() const { return map_; }

  // Decode the shape and the references (both on after construction).
  uint8_t shapeOption = 1;
  uint8_t referenceOption = 1;

private:
  // The current record's bytes and length; false when it cannot be read.
  bool LoadRecord(const uint8_t** record, uint32_t* length);
  void Decode();

  ostrellib::address::Node node_;
  MapArchive* map_ = nullptr;
  std::unique_ptr<RawElement> element_;
  uint8_t decoded_ = 0;
  SectionBuffer buffer_;
  std::vector<uint8_t> copy_;  // a record that crosses the end of a chunk
};

// FindElement with the map at the map id in the process-wide map set (none
// beyond its end).
bool FindElementInMapSet(uint32_t mapId, uint32_t segmentId, ElementReader& reader);
