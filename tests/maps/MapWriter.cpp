/*
 * Encodes map sections into the bytes of an archive: properties, elements with bit-packed shapes,
 * their offsets, a search tree, name fragments and borders. Each section has its own encoder and
 * yields plain bytes; MapArchiveWriter collects them by tag and hands them to ArchiveBuilder.
 * Element records start as whole bytes and continue as a bit stream written by BitWriter, in which
 * ShapeEncoder goes on where the other fields stop. Widths and version in MapParams decide the
 * layout, so elements and properties must come from the same parameters. Values a field cannot
 * hold mostly throw, while override fields allow deliberately inconsistent records.
 */
#include "tests/maps/MapWriter.h"

#include <algorithm>
#include <deque>
#include <stdexcept>

namespace map_writer {

namespace {

void PutLe16(Bytes& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void PutLe32(Bytes& out, uint32_t value) {
  archive_fixtures::PutLe32(out, value);
}

Bytes Le32(uint32_t value) {
  Bytes out;
  PutLe32(out, value);
  return out;
}

Bytes TextBytes(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

// The low 30 bits hold the latitude; the top two carry point flags and must be masked off before
// any arithmetic.
constexpr uint32_t kLatitudeMask = 0x3FFFFFFFu;

// The smallest unary count whose width (6 + 2k bits) holds the delta.
int SmallestWidthCount(int64_t delta) {
  // The signed range of each width is tried in turn, up to 30 bits at k = 12. A delta of 31 fits 6
  // bits (-32 to 31) and gives 0, while 32 needs 8 bits and gives 1.
  for (int k = 0; k <= 12; ++k) {
    const unsigned width = 6 + 2 * static_cast<unsigned>(k);
    const int64_t half = int64_t{1} << (width - 1);
    if (delta >= -half && delta < half) {
      return k;
    }
  }
  throw std::runtime_error("shape delta too large");
}

int32_t QuarterDelta(uint32_t to, uint32_t from) {
  // The unsigned subtraction wraps, so two values on either side of the 32-bit wrap still give a
  // small difference: from 0x7FFFFFFC to 0x80000000 is 4, and the result is 1.
  const int32_t diff = static_cast<int32_t>(to - from);
  if (diff % 4 != 0) {
    throw std::runtime_error("shape points must differ by multiples of 4");
  }
  return diff / 4;
}

// Writes shape operations as 3-bit codes, with points as differences from the point before. The
// first point is measured from the origin given to the constructor, and a new part does not reset
// the reference.
class ShapeEncoder {
public:
  ShapeEncoder(BitWriter& bits, MapPoint origin) : bits_(bits), previous_(origin) {}

  void Encode(const Shape& shape) {
    for (const ShapeOp& op : shape.Ops()) {
      switch (op.kind) {
        case ShapeOp::kPoint:
          PutPoint(op.a, op.code, op.forceK1, op.forceK2);
          break;
        case ShapeOp::kRect:
          // The rectangle code is followed by two complete points, each with its own 3-bit code;
          // the second is relative to the first.
          bits_.Put(0b011, 3);
          PutPoint(op.a, PointCode::kFromFlags, -1, -1);
          PutPoint(op.b, PointCode::kFromFlags, -1, -1);
          break;
        case ShapeOp::kNewPart:
          bits_.Put(0b110, 3);
          break;
        case ShapeOp::kEnd:
          bits_.Put(0b111, 3);
          break;
        case ShapeOp::kRawBits:
          bits_.Put(op.rawValue, op.rawBits);
          break;
      }
    }
  }

private:
  // Writes the code, both unary width counts, then both deltas, longitude first. A step of +8 and
  // -4 without flags becomes quarters 2 and -1, so the bits are 000, 0, 0, 000010, 111111. A
  // negative k1 or k2 asks for the smallest width that fits.
  void PutPoint(MapPoint p, PointCode code, int k1, int k2) {
    switch (code) {
      case PointCode::kFromFlags: {
        // The flags choose the code. The combination 0x40000000 has none and throws.
        const uint32_t flags = p.lat & ~kLatitudeMask;
        if (flags == 0) {
          bits_.Put(0b000, 3);
        } else if (flags == 0xC0000000u) {
          bits_.Put(0b001, 3);
        } else if (flags == 0x80000000u) {
          bits_.Put(0b010, 3);
        } else {
          throw std::runtime_error("point flags without a code");
        }
        break;
      }
      // The repeat codes are written as asked, without looking at the point's flag bits.
      case PointCode::kRepeat100:
        bits_.Put(0b100, 3);
        break;
      case PointCode::kRepeat101:
        bits_.Put(0b101, 3);
        break;
    }
    const int32_t dlon = QuarterDelta(static_cast<uint32_t>(p.lon), static_cast<uint32_t>(previous_.lon));
    const int32_t dlat = QuarterDelta(p.lat & kLatitudeMask, previous_.lat & kLatitudeMask);
    if (k1 < 0) {
      k1 = SmallestWidthCount(dlon);
    }
    if (k2 < 0) {
      k2 = SmallestWidthCount(dlat);
    }
    PutUnary(k1);
    PutUnary(k2);
    const unsigned lonBits = 6 + 2 * static_cast<unsigned>(std::min(k1, 29));
    const unsigned latBits = 6 + 2 * static_cast<unsigned>(std::min(k2, 29));
    bits_.Put(static_cast<uint64_t>(static_cast<int64_t>(dlon)) & ((uint64_t{1} << lonBits) - 1), lonBits);
    bits_.Put(static_cast<uint64_t>(static_cast<int64_t>(dlat)) & ((uint64_t{1} << latBits) - 1), latBits);
    // Kept with its flag bits, which are masked when the next latitude difference is taken.
    previous_ = p;
  }

  // Ones followed by a closing zero: 3 is written as 1110.
  void PutUnary(int count) {
    for (int i = 0; i < count; ++i) {
      bits_.Put(1, 1);
    }
    bits_.Put(0, 1);
  }

  BitWriter& bits_;
  MapPoint previous_;
};

} // namespace

// Returns separate records rather than bytes, so single ones can be altered, dropped or repeated
// before EncodeProps. Most numbers take four bytes, but the count width takes two and the map tag
// one. Optional texts that are not set get no record at all.
std::vector<PropRecord> PropRecords(const MapParams& params) {
  std::vector<PropRecord> records;
  records.push_back({Tag("FVER"), Le32(params.formatVersion)});
  records.push_back({Tag("IDBW"), Le32(params.idWidth)});
  records.push_back({Tag("VALW"), Le32(params.valueWidth)});
  records.push_back({Tag("SVLW"), Le32(params.singleValueWidth)});
  Bytes countWidth;
  PutLe16(countWidth, params.valueCountWidth);
  records.push_back({Tag("VCNW"), countWidth});
  records.push_back({Tag("ROAD"), Le32(params.roadFlag)});
  records.push_back({Tag("SK07"), Le32(params.class7SubKind)});
  records.push_back({Tag("SK13"), Le32(params.class13SubKind)});
  records.push_back({Tag("MTAG"), Bytes{params.mapTag}});
  if (params.code) {
    records.push_back({Tag("CODE"), TextBytes(*params.code)});
  }
  Bytes bounds;
  PutLe32(bounds, static_cast<uint32_t>(params.bounds.lon0));
  PutLe32(bounds, params.bounds.lat0);
  PutLe32(bounds, static_cast<uint32_t>(params.bounds.lon1));
  PutLe32(bounds, params.bounds.lat1);
  records.push_back({Tag("BNDS"), bounds});
  records.push_back({Tag("TREF"), Le32(params.treeFlag)});
  records.push_back({Tag("CATN"), Le32(params.categoryCount)});
  if (params.side) {
    records.push_back({Tag("SIDE"), TextBytes(*params.side)});
  }
  if (params.name) {
    records.push_back({Tag("NAME"), TextBytes(*params.name)});
  }
  return records;
}

// Key, length and value follow each other without padding, so the one-byte map tag record takes 9
// bytes.
Bytes EncodeProps(const std::vector<PropRecord>& records) {
  Bytes out;
  for (const PropRecord& record : records) {
    PutLe32(out, record.key);
    PutLe32(out, static_cast<uint32_t>(record.value.size()));
    out.insert(out.end(), record.value.begin(), record.value.end());
  }
  return out;
}

// Writes the lowest `bits` bits of the value, highest first, and opens a new zero byte whenever
// the last one is full. Putting 0b011 in 3 bits into an empty writer gives 0x60. At most 64 bits
// can be put at once.
void BitWriter::Put(uint64_t value, unsigned bits) {
  for (unsigned i = bits; i-- > 0;) {
    const bool bit = ((value >> i) & 1u) != 0;
    if (bitCount_ % 8 == 0) {
      bytes_.push_back(0);
    }
    if (bit) {
      bytes_.back() |= static_cast<uint8_t>(0x80u >> (bitCount_ % 8));
    }
    ++bitCount_;
  }
}

// The bytes are not aligned; they continue at the current bit position and may straddle two output
// bytes.
void BitWriter::PutBytes(const Bytes& bytes) {
  for (uint8_t byte : bytes) {
    Put(byte, 8);
  }
}

// Unused low bits of the last byte are zero, because bytes start as zero.
Bytes BitWriter::Finish() const {
  return bytes_;
}

Shape& Shape::Point(MapPoint p, PointCode code) {
  ShapeOp op;
  op.kind = ShapeOp::kPoint;
  op.a = p;
  op.code = code;
  ops_.push_back(op);
  return *this;
}

// Forced counts replace the computed ones when the shape is encoded. A width too small for the
// delta drops its upper bits, and a negative count keeps the automatic choice.
Shape& Shape::PointWithWidths(MapPoint p, int k1, int k2) {
  Point(p);
  ops_.back().forceK1 = k1;
  ops_.back().forceK2 = k2;
  return *this;
}

Shape& Shape::Rect(MapPoint a, MapPoint b) {
  ShapeOp op;
  op.kind = ShapeOp::kRect;
  op.a = a;
  op.b = b;
  ops_.push_back(op);
  return *this;
}

Shape& Shape::NewPart() {
  ShapeOp op;
  op.kind = ShapeOp::kNewPart;
  ops_.push_back(op);
  return *this;
}

Shape& Shape::End() {
  ShapeOp op;
  op.kind = ShapeOp::kEnd;
  ops_.push_back(op);
  return *this;
}

// Puts arbitrary bits between the other operations; they leave the reference point for later
// deltas unchanged.
Shape& Shape::RawBits(uint64_t value, unsigned bits) {
  ShapeOp op;
  op.kind = ShapeOp::kRawBits;
  op.rawValue = value;
  op.rawBits = bits;
  ops_.push_back(op);
  return *this;
}

Shape Shape::Line(const std::vector<MapPoint>& points) {
  Shape shape;
  for (const MapPoint& p : points) {
    shape.Point(p);
  }
  return shape.End();
}

// The record is a length word, optional byte fields chosen by the flags, a bit stream with id,
// name, values and shape, and finally the trailing bytes. The flag tests stand in the order of the
// fields in the record, not of the bits, so they must not be rearranged.
Bytes EncodeElement(const MapParams& params, const ElementSpec& element) {
  const uint32_t cls = element.Class();
  Bytes body;
  body.push_back(element.kind);
  if (cls != 7 && cls != 13) {
    body.push_back(element.kind2);
  }
  // Class 13 has no flags byte; its record is laid out as if only the value flag were set.
  uint8_t flags = 0x02;
  if (cls != 13) {
    body.push_back(element.flags);
    flags = element.flags;
  }
  if (flags & 0x20) {
    body.insert(body.end(), element.extra.begin(), element.extra.end());
  }
  if (flags & 0x10) {
    body.push_back(element.skipByte);
  }
  if (flags & 0x08) {
    body.push_back(element.sizeByte);
  }
  if (flags & 0x80) {
    body.push_back(element.sizeByTimes4);
  }
  // Bit 0x04 depends on the class: a size word for 14, road attributes for 10 and a name in the
  // bit stream for 12.
  if ((flags & 0x04) && cls == 14) {
    PutLe32(body, element.class14Size);
  }
  if (flags & 0x01) {
    if (element.attributes.size() > 255) {
      throw std::runtime_error("attribute bytes above 255");
    }
    body.push_back(static_cast<uint8_t>(element.attributes.size()));
    body.insert(body.end(), element.attributes.begin(), element.attributes.end());
  }
  if ((flags & 0x04) && cls == 10) {
    // The road's counts add to the length of the attribute field before.
    const size_t before = (flags & 0x01) ? element.attributes.size() : 0;
    // Only the difference of the two lengths is written, so a negative one cannot be expressed.
    if (element.roadAttributes.size() < before) {
      throw std::runtime_error("road attributes shorter than the attribute field");
    }
    const size_t length = element.roadAttributes.size() - before;
    if (length > 510) {
      throw std::runtime_error("road attribute counts above 510");
    }
    // Lengths from 255 on take two bytes that add up. With 3 attribute bytes and 300 road bytes
    // the difference 297 is written as 255 and 42; exactly 255 is written as 255 and 0, and 510 is
    // the most that fits.
    if (length >= 255) {
      body.push_back(0xFF);
      body.push_back(static_cast<uint8_t>(length - 255));
    } else {
      body.push_back(static_cast<uint8_t>(length));
    }
    body.insert(body.end(), element.roadAttributes.begin(), element.roadAttributes.end());
  }
  // A 16-bit count, then the low three bytes of each reference. An overridden count leaves the
  // written references as they are.
  if (flags & 0x40) {
    PutLe16(body, element.referenceCount ? *element.referenceCount
                                         : static_cast<uint16_t>(element.references.size()));
    for (uint32_t reference : element.references) {
      body.push_back(static_cast<uint8_t>(reference));
      body.push_back(static_cast<uint8_t>(reference >> 8));
      body.push_back(static_cast<uint8_t>(reference >> 16));
    }
  }
  // From here on fields are packed bit by bit, without alignment between them.
  BitWriter bits;
  // Class 12 carries an id only in formats before 8, class 10 in all of them.
  if (cls == 10 || (cls == 12 && params.formatVersion < 8)) {
    bits.Put(element.id, params.idWidth);
  }
  if ((flags & 0x04) && cls == 12) {
    const size_t length = element.name.size();
    bits.Put(length & 0xFF, 8);
    bits.Put((length >> 8) & 0xFF, 8);
    bits.PutBytes(TextBytes(element.name));
  }
  if (flags & 0x02) {
    // Three forms of the value: a single one for odd kinds of classes 7 and 13, a counted list
    // from format 7 on, and a single one of another width before that. The single forms write the
    // first value, or 0 when there is none.
    if ((cls == 7 || cls == 13) && (element.kind & 1)) {
      bits.Put(element.values.empty() ? 0 : element.values[0], params.singleValueWidth);
    } else if (params.formatVersion >= 7) {
      bits.Put(element.values.size(), params.valueCountWidth);
      for (uint32_t value : element.values) {
        // Low byte first, although each group goes in highest bit first: 0x12345678 is written as
        // 78 56 34 12.
        for (int group = 0; group < 4; ++group) {
          bits.Put((value >> (8 * group)) & 0xFF, 8);
        }
      }
    } else {
      bits.Put(element.values.empty() ? 0 : element.values[0], params.valueWidth);
    }
  }
  // The first point is relative to the lon0 and lat0 corner of the map's bounds.
  ShapeEncoder(bits, MapPoint{params.bounds.lon0, params.bounds.lat0}).Encode(element.shape);
  const Bytes stream = bits.Finish();
  body.insert(body.end(), stream.begin(), stream.end());
  body.insert(body.end(), element.trailing.begin(), element.trailing.end());
  // The length word counts its own two bytes, so a body may have at most 65,533. The real size is
  // checked even when the length is overridden.
  if (body.size() + 2 > 0xFFFF) {
    throw std::runtime_error("record above 65,535 bytes");
  }
  // The length word goes in front of the body in place (g++ 12 at -O2 takes
  // an append to a two-byte vector for an overflow).
  const uint16_t length = element.lengthOverride ? *element.lengthOverride : static_cast<uint16_t>(body.size() + 2);
  body.insert(body.begin(), {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8)});
  return body;
}

// Returns where the record starts in the data. Encoding comes before anything is stored, so an
// element that throws leaves data and offsets unchanged.
uint32_t GrafWriter::Add(const ElementSpec& element) {
  const uint32_t offset = static_cast<uint32_t>(data_.size());
  const Bytes record = EncodeElement(params_, element);
  data_.insert(data_.end(), record.begin(), record.end());
  offsets_.push_back(offset);
  return offset;
}

// The bytes are taken as they are, without a length word being added, but still get an entry in
// the offsets.
void GrafWriter::AddRaw(const Bytes& record) {
  offsets_.push_back(static_cast<uint32_t>(data_.size()));
  data_.insert(data_.end(), record.begin(), record.end());
}

Bytes EncodeGidx(const std::vector<uint32_t>& offsets) {
  Bytes out;
  for (uint32_t offset : offsets) {
    PutLe32(out, offset);
  }
  return out;
}

namespace {

// Must match what EncodeTreeRecord writes: six words, three single bytes and the child table word
// make 31. With 10 categories and one set present the record has 41 bytes.
uint32_t TreeRecordSize(const TreeNodeSpec& node, uint32_t categoryCount) {
  return 31 + (node.categories1 ? categoryCount : 0) + (node.categories2 ? categoryCount : 0);
}

// Writes exactly categoryCount bytes, cutting a longer set and filling a shorter one with zeros,
// as TreeRecordSize expects.
void PutCategories(Bytes& out, const Bytes& set, uint32_t categoryCount) {
  for (uint32_t i = 0; i < categoryCount; ++i) {
    out.push_back(i < set.size() ? set[i] : 0);
  }
}

} // namespace

// Coordinates are stored in quarters, and the signed longitudes are divided before the cast so
// that negative values stay correct.
Bytes EncodeTreeRecord(const TreeNodeSpec& node, uint32_t categoryCount, uint8_t childCount, uint32_t childTable) {
  Bytes out;
  PutLe32(out, node.first);
  PutLe32(out, node.end);
  PutLe32(out, static_cast<uint32_t>(node.rect.lon0 / 4));
  PutLe32(out, node.rect.lat0 / 4);
  PutLe32(out, static_cast<uint32_t>(node.rect.lon1 / 4));
  PutLe32(out, node.rect.lat1 / 4);
  out.push_back(static_cast<uint8_t>((node.fieldA << 4) | (node.fieldB & 0x0F)));
  out.push_back(node.fieldC);
  // Two flag bits, four bits of child count and a bit for each category set. Flags 1, three
  // children and the first set only give 1 + 12 + 0x40 = 0x4D. More than 15 children do not fit
  // the count.
  out.push_back(static_cast<uint8_t>((node.nodeFlags & 0x03) | ((childCount & 0x0F) << 2) |
                                     (node.categories1 ? 0x40 : 0) | (node.categories2 ? 0x80 : 0)));
  PutLe32(out, childTable);
  if (node.categories1) {
    PutCategories(out, *node.categories1, categoryCount);
  }
  if (node.categories2) {
    PutCategories(out, *node.categories2, categoryCount);
  }
  return out;
}

// The first pass assigns positions, the second writes the records in the same order. For a root
// with two children, the first having one child, and no categories, the root's table is at 31, the
// first child's at 31 + 62 = 93, and the others get 0.
Bytes EncodeTree(const TreeNodeSpec& root, uint32_t categoryCount) {
  // Offsets breadth-first: a node's children follow every record placed before them.
  std::vector<const TreeNodeSpec*> order{&root};
  std::vector<uint32_t> childTables;
  uint32_t cursor = TreeRecordSize(root, categoryCount);
  // The list grows while it is walked, so it is indexed rather than iterated. Siblings are
  // appended together and thus lie next to each other in the output.
  for (size_t i = 0; i < order.size(); ++i) {
    const TreeNodeSpec* node = order[i];
    childTables.push_back(node->children.empty() ? 0 : cursor);
    for (const TreeNodeSpec& child : node->children) {
      cursor += TreeRecordSize(child, categoryCount);
      order.push_back(&child);
    }
  }
  Bytes out;
  for (size_t i = 0; i < order.size(); ++i) {
    const TreeNodeSpec& node = *order[i];
    // Overrides change only the written count or table offset; the placement of the records still
    // follows the real children.
    const uint8_t count = node.childCountOverride ? *node.childCountOverride
                                                  : static_cast<uint8_t>(node.children.size());
    const uint32_t table = node.childTableOverride ? *node.childTableOverride : childTables[i];
    const Bytes record = EncodeTreeRecord(node, categoryCount, count, table);
    out.insert(out.end(), record.begin(), record.end());
  }
  return out;
}

// The root takes 6 bytes at position 0, so the first added fragment is at 6, and a parent of 0
// means the root.
NameSectionWriter::NameSectionWriter() {
  data_.push_back(0x02);  // the root: no text
  data_.push_back(0);
  PutLe32(data_, 0);
}

// Clears the bit that marks the root and stores the distance back to the parent, which must
// already have been added. A two-unit fragment at 6 takes 10 bytes, so a child added next is at 16
// with distance 10.
uint32_t NameSectionWriter::Add(uint32_t parent, const std::u16string& fragment, uint8_t nodeType) {
  const uint32_t position = static_cast<uint32_t>(data_.size());
  return AddRaw(static_cast<uint8_t>(nodeType & ~0x02), fragment, position - parent);
}

// Type and distance are written unchanged, so a test can also build broken links. The length byte
// counts UTF-16 units, not bytes.
uint32_t NameSectionWriter::AddRaw(uint8_t nodeType, const std::u16string& fragment, uint32_t parentDistance) {
  if (fragment.size() > 255) {
    throw std::runtime_error("fragment above 255 units");
  }
  const uint32_t position = static_cast<uint32_t>(data_.size());
  data_.push_back(nodeType);
  data_.push_back(static_cast<uint8_t>(fragment.size()));
  for (char16_t unit : fragment) {
    PutLe16(data_, static_cast<uint16_t>(unit));
  }
  PutLe32(data_, parentDistance);
  return position;
}

// Takes a copy and sorts it by key, so callers may pass any order. Records with equal keys end up
// in no particular order.
Bytes EncodeBorders(std::vector<BorderRecord> records) {
  std::sort(records.begin(), records.end(), [](const BorderRecord& a, const BorderRecord& b) { return a.key < b.key; });
  Bytes out;
  for (const BorderRecord& record : records) {
    PutLe32(out, record.key);
    PutLe32(out, record.coordinate1);
    PutLe32(out, record.coordinate2);
    PutLe32(out, record.further1);
    PutLe32(out, record.further2);
  }
  return out;
}

void MapArchiveWriter::SetSection(uint32_t tag, Bytes data, SectionLayout layout) {
  sections_[tag] = Section{std::move(data), layout};
}

// The section must have been set before, since `at` does not create a missing one.
void MapArchiveWriter::SetLayout(uint32_t tag, SectionLayout layout) {
  sections_.at(tag).layout = layout;
}

// Overrides the layout of every section in Build; a chunk size of 0 stores them all uncompressed.
void MapArchiveWriter::CompressAll(size_t chunkSize) {
  compressAll_ = chunkSize;
}

Bytes MapArchiveWriter::Build() const {
  archive_fixtures::ArchiveBuilder builder;
  auto add = [&](uint32_t tag, const Bytes& data, SectionLayout layout) {
    if (compressAll_) {
      layout.compressed = *compressAll_ != 0;
      layout.chunkSize = *compressAll_;
    }
    // Empty data is stored in any case, as compressing it would give an entry without chunks.
    if (layout.compressed && !data.empty()) {
      builder.AddCompressed(tag, data, layout.chunkSize);
    } else {
      builder.AddStored(tag, data);
    }
  };
  // Properties are generated from the parameters only when the caller has not set that section, so
  // a test can supply its own.
  if (sections_.count(Tag("PROP")) == 0) {
    add(Tag("PROP"), EncodeProps(PropRecords(params_)), SectionLayout{});
  }
  for (const auto& [tag, section] : sections_) {
    add(tag, section.data, section.layout);
  }
  return builder.Build();
}

void MapArchiveWriter::WriteTo(const std::string& path) const {
  archive_fixtures::WriteFile(path, Build());
}

} // namespace map_writer
