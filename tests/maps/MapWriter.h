// A writer of map archives for tests and benchmarks: the map parameters, the
// element records ("GRAF") with every class, optional field and shape code,
// the segment index ("GIDX"), the area tree ("TREE"), the address name
// sections ("AIMU", "AIST", "AIHN"), border crossings ("BORD") and any raw
// section, each written stored or LZMA-compressed in chunks of a chosen
// size (so that chunk ends fall inside records).
//
// The writer knows the formats, not the readers: it never calls library
// code, so a reader's fault cannot hide in a shared helper. Everything a
// test may want to damage is reachable: raw bit runs in a shape, a record
// length of its own, child fields of a tree node, raw sections.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/maps/ArchiveFixtures.h"

namespace map_writer {

using archive_fixtures::Bytes;
using archive_fixtures::Tag;

// A map point: longitude, latitude word (its top two bits are point flags).
struct MapPoint {
  int32_t lon = 0;
  uint32_t lat = 0;
};

struct MapBounds {
  int32_t lon0 = 0;
  uint32_t lat0 = 0;
  int32_t lon1 = 0;
  uint32_t lat1 = 0;
};

// The map parameters ("PROP"). Unset optional entries are left out.
struct MapParams {
  uint32_t formatVersion = 8;
  uint32_t idWidth = 20;
  uint32_t valueWidth = 16;
  uint32_t singleValueWidth = 12;
  uint16_t valueCountWidth = 6;
  uint32_t roadFlag = 0;
  uint32_t class7SubKind = 0;
  uint32_t class13SubKind = 0;
  uint8_t mapTag = 0;
  std::optional<std::string> code = std::string("ABC", 4);  // three letters and a zero byte
  MapBounds bounds;
  uint32_t treeFlag = 1;
  uint32_t categoryCount = 4;
  std::optional<std::string> side;
  std::optional<std::string> name;
};

// One raw "PROP" record {u32 key, u32 length, value}.
struct PropRecord {
  uint32_t key;
  Bytes value;
};
// The records of the parameters in their order.
std::vector<PropRecord> PropRecords(const MapParams& params);
Bytes EncodeProps(const std::vector<PropRecord>& records);

// Most significant bit first.
class BitWriter {
public:
  void Put(uint64_t value, unsigned bits);
  void PutBytes(const Bytes& bytes);
  size_t BitCount() const { return bitCount_; }
  // The bytes so far, the last one padded with zero bits.
  Bytes Finish() const;

private:
  Bytes bytes_;
  size_t bitCount_ = 0;
};

// How a point states its flags in the shape stream.
enum class PointCode : uint8_t {
  kFromFlags,  // 000, 001 or 010 by the latitude word's top bits
  kRepeat100,  // the previous point's flags, code 100
  kRepeat101,  // the same, code 101
};

// One step of a shape stream.
struct ShapeOp {
  enum Kind : uint8_t { kPoint, kRect, kNewPart, kEnd, kRawBits };
  Kind kind = kPoint;
  MapPoint a;
  MapPoint b;               // second corner of a rectangle
  PointCode code = PointCode::kFromFlags;
  int forceK1 = -1;         // unary counts to write instead of the smallest fitting ones
  int forceK2 = -1;
  uint64_t rawValue = 0;    // kRawBits
  unsigned rawBits = 0;
};

// A shape: points of the first (implicit) part, further parts, rectangle
// parts, and the end code, in stream order.
class Shape {
public:
  Shape& Point(MapPoint p, PointCode code = PointCode::kFromFlags);
  Shape& PointWithWidths(MapPoint p, int k1, int k2);
  Shape& Rect(MapPoint a, MapPoint b);
  Shape& NewPart();
  Shape& End();
  Shape& RawBits(uint64_t value, unsigned bits);
  // A polyline of points in one part, then the end code.
  static Shape Line(const std::vector<MapPoint>& points);

  const std::vector<ShapeOp>& Ops() const { return ops_; }

private:
  std::vector<ShapeOp> ops_;
};

// One element record. Fields are written when the record's class and flags
// call for them, as the format orders them.
struct ElementSpec {
  uint8_t kind = 0;       // class << 4 | sub-class
  uint8_t kind2 = 0;      // not written for classes 7 and 13
  uint8_t flags = 0;      // not written for class 13
  std::array<uint8_t, 8> extra{};  // flag 0x20
  uint8_t skipByte = 0;            // flag 0x10
  uint8_t sizeByte = 0;            // flag 0x08
  uint8_t sizeByTimes4 = 0;        // flag 0x80: the size value is this × 4
  uint32_t class14Size = 0;        // flag 0x04, class 14
  Bytes attributes;                // flag 0x01: u8 length, then the bytes
  // Flag 0x04, class 10: all the road's attribute bytes. Their counts (an
  // escape 0xFF for 255 more, then a byte) add to the attribute field's
  // length before them.
  Bytes roadAttributes;
  std::vector<uint32_t> references;  // flag 0x40, 24 bits each
  std::optional<uint16_t> referenceCount;  // a count of its own (damaged records)
  uint32_t id = 0;                 // class 10, and class 12 below format version 8
  std::string name;                // flag 0x04, class 12
  std::vector<uint32_t> values;    // flag 0x02
  Shape shape;
  Bytes trailing;                  // raw bytes after the bit stream
  std::optional<uint16_t> lengthOverride;  // a record length of its own

  uint32_t Class() const { return kind >> 4; }
};

// Encodes one record for a map with these parameters.
Bytes EncodeElement(const MapParams& params, const ElementSpec& element);

// Element records back to back, with their offsets.
class GrafWriter {
public:
  explicit GrafWriter(const MapParams& params) : params_(params) {}
  uint32_t Add(const ElementSpec& element);
  void AddRaw(const Bytes& record);
  const Bytes& Data() const { return data_; }
  const std::vector<uint32_t>& Offsets() const { return offsets_; }

private:
  MapParams params_;
  Bytes data_;
  std::vector<uint32_t> offsets_;
};

// "GIDX": entry i is the "GRAF" offset of segment id i + 1.
Bytes EncodeGidx(const std::vector<uint32_t>& offsets);

// One node of the area tree, with its children.
struct TreeNodeSpec {
  uint32_t first = 0;
  uint32_t end = 0;
  MapBounds rect;              // each coordinate a multiple of 4
  uint8_t fieldA = 0;
  uint8_t fieldB = 0;
  uint8_t fieldC = 0;
  uint8_t nodeFlags = 0;       // bits 0 and 1
  std::optional<Bytes> categories1;
  std::optional<Bytes> categories2;
  std::vector<TreeNodeSpec> children;
  // Damaged nodes: a child count and a child table offset of their own.
  std::optional<uint8_t> childCountOverride;
  std::optional<uint32_t> childTableOverride;
};

// The tree breadth-first: the root at 0, each node's children back to back
// after every record written before them.
Bytes EncodeTree(const TreeNodeSpec& root, uint32_t categoryCount);
// One node record with explicit child fields.
Bytes EncodeTreeRecord(const TreeNodeSpec& node, uint32_t categoryCount, uint8_t childCount, uint32_t childTable);

// An address name section: a root node, then fragments hanging from it or
// from each other. Positions are byte offsets in the section.
class NameSectionWriter {
public:
  NameSectionWriter();
  uint32_t Root() const { return 0; }
  // A node with the fragment under the parent; its position.
  uint32_t Add(uint32_t parent, const std::u16string& fragment, uint8_t nodeType = 0);
  // A node with a parent distance of its own.
  uint32_t AddRaw(uint8_t nodeType, const std::u16string& fragment, uint32_t parentDistance);
  const Bytes& Data() const { return data_; }

private:
  Bytes data_;
};

// One "BORD" record.
struct BorderRecord {
  uint32_t key;
  uint32_t coordinate1;
  uint32_t coordinate2;
  uint32_t further1 = 0;
  uint32_t further2 = 0;
};
// Sorted by key.
Bytes EncodeBorders(std::vector<BorderRecord> records);

// How a section is written.
struct SectionLayout {
  bool compressed = false;
  size_t chunkSize = 4096;
};

// A whole map archive.
class MapArchiveWriter {
public:
  explicit MapArchiveWriter(MapParams params) : params_(std::move(params)) {}
  MapParams& Params() { return params_; }
  const MapParams& Params() const { return params_; }

  // Sections; the parameters are written as "PROP" unless a raw "PROP" was set.
  void SetSection(uint32_t tag, Bytes data, SectionLayout layout = {});
  void SetLayout(uint32_t tag, SectionLayout layout);
  // Every section compressed in chunks of this size (0: all stored).
  void CompressAll(size_t chunkSize);
  Bytes Build() const;
  void WriteTo(const std::string& path) const;

private:
  struct Section {
    Bytes data;
    SectionLayout layout;
  };
  MapParams params_;
  std::map<uint32_t, Section> sections_;
  std::optional<size_t> compressAll_;
};

} // namespace map_writer
