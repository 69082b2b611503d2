/*
 * Walks the variable-length element records in one node's byte range and turns the current one
 * into a reusable RawElement. SelectMap sets the range and map, HasMore and Advance step through
 * it by the records' own lengths, and GetElement decodes on the first request and then returns the
 * kept result. Decode gets the raw bytes from LoadRecord, reads the header through RecordBytes and
 * leaves the id, name, values and shape to RecordBits. FindElement builds a one-record range from
 * an index entry and uses the same path.
 */
#include "ostrellib/address/ElementReader.h"

#include <cstring>

#include "ostrellib/address/MapArchive.h"
#include "ostrellib/address/MapSet.h"

namespace {

constexpr uint32_t kGrafTag = SectionTag("GRAF");
constexpr uint32_t kGidxTag = SectionTag("GIDX");
constexpr uint32_t kMinRecordLength = 4;
constexpr uint32_t kMaxRecordLength = 0xFFFF;
// A unary width count above this would make a field wider than 30 bits.
constexpr uint32_t kMaxWidthCount = 12;

uint32_t Le16(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8);
}

uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Reads the bit stream of a record, most significant bit first, through a
// 64-bit window filled a byte at a time, never past the record's end.
class RecordBits {
public:
  RecordBits(const uint8_t* data, uint32_t length) : data_(data), length_(length) {}

  // False when fewer than `count` bits remain (count <= 32).
  bool Read(uint32_t count, uint32_t* value) {
    // Zero-width fields take no bits and read as 0. Leaving here also avoids an undefined shift by
    // 64 when the window is full.
    if (count == 0) {
      *value = 0;
      return true;
    }
    Fill();
    if (bits_ < count) {
      return false;
    }
    bits_ -= count;
    *value = static_cast<uint32_t>((window_ >> bits_) & ((uint64_t{1} << count) - 1));
    return true;
  }

  // Two's complement of `count` bits.
  bool ReadSigned(uint32_t count, int32_t* value) {
    // Needs count >= 1. Flipping the sign bit and subtracting it extends the sign: for 6 bits, raw
    // 63 becomes 31 - 32 = -1 and raw 5 becomes 37 - 32 = 5.
    uint32_t raw = 0;
    if (!Read(count, &raw)) {
      return false;
    }
    const uint32_t sign = uint32_t{1} << (count - 1);
    *value = static_cast<int32_t>((raw ^ sign) - sign);
    return true;
  }

  // One-bits closed by a zero-bit; false past the end or above the limit.
  bool ReadUnary(uint32_t limit, uint32_t* count) {
    uint32_t ones = 0;
    for (;;) {
      uint32_t bit = 0;
      if (!Read(1, &bit)) {
        return false;
      }
      if (bit == 0) {
        *count = ones;
        return true;
      }
      if (++ones > limit) {
        return false;
      }
    }
  }

private:
  void Fill() {
    // A byte is added only while 64 bits can hold it, so the shift pushes out nothing but consumed
    // bits.
    while (bits_ <= 56 && next_ < length_) {
      window_ = (window_ << 8) | data_[next_++];
      bits_ += 8;
    }
  }

  const uint8_t* data_;
  uint32_t length_;
  uint32_t next_ = 0;
  uint64_t window_ = 0;
  uint32_t bits_ = 0;
};

// The record's header and optional fields, byte by byte.
class RecordBytes {
public:
  RecordBytes(const uint8_t* data, uint32_t length, uint32_t at) : data_(data), length_(length), at_(at) {}

  // The next `count` bytes; null when they run past the record.
  const uint8_t* Take(uint32_t count) {
    // The subtraction cannot wrap while at_ stays within length_; Decode ensures this at the start
    // by refusing lengths below 4 before it begins at 2.
    if (count > length_ - at_) {
      return nullptr;
    }
    const uint8_t* bytes = data_ + at_;
    at_ += count;
    return bytes;
  }
  uint32_t Offset() const { return at_; }

private:
  const uint8_t* data_;
  uint32_t length_;
  uint32_t at_;
};

// Bits 0-3 stay low and bits 8-11 become the high nibble: 0x0203 gives 0x23.
uint8_t SubKindByte(uint32_t value) {
  return static_cast<uint8_t>((value & 0x0F) | ((value >> 8) & 0x0F) << 4);
}

} // namespace

ElementReader::ElementReader() : element_(std::make_unique<RawElement>()) {}

ElementReader::~ElementReader() = default;

void ElementReader::SelectMap(const ostrellib::address::Node& node) {
  if (node.map == nullptr) {
    node_ = ostrellib::address::Node{};
    map_ = nullptr;
    decoded_ = 0;
    return;
  }
  // Nodes of the same map share the open buffer; only a change of map opens it again.
  if (node.map != map_) {
    const uint32_t id[2] = {kGrafTag, 0};
    buffer_.Open(&node.map->Archive(), id);
  }
  node_ = node;
  decoded_ = 0;
  map_ = node.map;
}

void ElementReader::Advance() {
  decoded_ = 0;
  if (node_.first >= node_.end) {
    return;
  }
  // The copy is needed only when the current piece holds fewer than four more bytes. Failures set
  // first to end, which makes HasMore false.
  uint8_t head[4];
  const uint8_t* bytes = head;
  if (!buffer_.SeekTo(node_.first)) {
    node_.first = node_.end;
    return;
  }
  if (buffer_.Available() >= 4) {
    bytes = buffer_.Current();
  } else if (buffer_.Read(head, 4) != 4) {
    node_.first = node_.end;
    return;
  }
  // ~first is the distance to 0xFFFFFFFF, so the second test below refuses a step that would wrap:
  // at 0xFFFFFFF0 the longest step is 15.
  const uint32_t length = Le16(bytes);
  // A length below 4 would stay put or land inside the record: the range ends.
  if (length < kMinRecordLength || length > ~node_.first) {
    node_.first = node_.end;
    return;
  }
  node_.first += length;
}

// The same object is returned for each record, so a later decode overwrites what an earlier
// reference shows.
RawElement& ElementReader::GetElement() {
  if (decoded_ == 0) {
    Decode();
  }
  return *element_;
}

bool ElementReader::LoadRecord(const uint8_t** record, uint32_t* length) {
  if (!buffer_.SeekTo(node_.first)) {
    return false;
  }
  const size_t available = buffer_.Available();
  if (available >= 2) {
    const uint32_t declared = Le16(buffer_.Current());
    if (declared <= available) {
      *record = buffer_.Current();
      *length = declared;
      return true;
    }
  }
  // The record crosses the end of the current piece (a decoded chunk): copy it.
  if (copy_.empty()) {
    // Sized once for the largest 16-bit length, so the reads below cannot overrun it.
    copy_.resize(kMaxRecordLength);
  }
  if (buffer_.Read(copy_.data(), 2) != 2) {
    return false;
  }
  const uint32_t declared = Le16(copy_.data());
  // For 0 or 1, declared - 2 would wrap; the short length is handed back and Decode refuses it.
  if (declared < 2) {
    *record = copy_.data();
    *length = declared;
    return true;
  }
  if (buffer_.Read(copy_.data() + 2, declared - 2) != declared - 2) {
    return false;  // the record runs past the section
  }
  *record = copy_.data();
  *length = declared;
  return true;
}

void ElementReader::Decode() {
  RawElement& e = *element_;
  e.shape.Rewind();
  e.values.clear();
  e.name.clear();
  e.bounds = GeoRect{};
  e.kind = 0;
  e.id = RawElement::kNoId;
  std::memset(e.extra, 0, sizeof e.extra);
  e.sizeValue = 0;
  e.flags = 0;
  e.attributeLength = 0;
  e.referenceCount = 0;
  // Both marks are set before reading, so a bad record is not decoded again by the next
  // GetElement.
  e.malformed = true;
  decoded_ = 1;
  if (map_ == nullptr) {
    return;
  }
  const MapParameters& parameters = map_->Parameters();
  const GeoPoint origin{parameters.bounds.lon0, parameters.bounds.lat0};
  e.previous = origin;
  e.current = origin;

  const uint8_t* record = nullptr;
  uint32_t length = 0;
  if (!LoadRecord(&record, &length) || length < kMinRecordLength) {
    return;
  }
  // Whatever ends the decoding early leaves the element malformed; only the
  // shape's end code (or the shape option being off) clears the mark.
  bool valid = false;
  RecordBytes bytes(record, length, 2);
  // The lambda lets a failing field return early while the steps after it still fill in the
  // bounds, map tag and id.
  [&] {
    const uint8_t* kindByte = bytes.Take(1);
    if (kindByte == nullptr) {
      return;
    }
    // The class decides which fields are present. Classes 7 and 13 store no second kind byte, and
    // class 13 no flag byte either: it is read as 0x02, values only.
    const uint32_t cls = *kindByte >> 4;
    uint8_t secondKind = 0;
    if (cls == 7) {
      secondKind = SubKindByte(parameters.class7SubKind);
    } else if (cls == 13) {
      secondKind = SubKindByte(parameters.class13SubKind);
    } else {
      const uint8_t* second = bytes.Take(1);
      if (second == nullptr) {
        return;
      }
      secondKind = *second;
    }
    e.kind = uint32_t(*kindByte) | (uint32_t(secondKind) << 8);
    uint32_t flags = 0x02;
    if (cls != 13) {
      const uint8_t* flagByte = bytes.Take(1);
      if (flagByte == nullptr) {
        return;
      }
      flags = *flagByte;
    }
    e.flags = static_cast<uint16_t>(flags);
    if (flags & 0x20) {
      const uint8_t* extra = bytes.Take(8);
      if (extra == nullptr) {
        return;
      }
      std::memcpy(e.extra, extra, 8);
    }
    // The byte is not used, but must be taken for the later fields to line up.
    if ((flags & 0x10) && bytes.Take(1) == nullptr) {
      return;
    }
    // Several fields write sizeValue and the last one wins: with 0x08 and 0x80 both set, bytes 5
    // and 6 give 24. Class 7 without 0x80 gets 40.
    if (flags & 0x08) {
      const uint8_t* size = bytes.Take(1);
      if (size == nullptr) {
        return;
      }
      e.sizeValue = *size;
    }
    if (flags & 0x80) {
      const uint8_t* size = bytes.Take(1);
      if (size == nullptr) {
        return;
      }
      e.sizeValue = uint32_t(*size) * 4;
    } else if (cls == 7) {
      e.flags |= 0x80;
      e.sizeValue = 40;
    }
    if ((flags & 0x04) && cls == 14) {
      const uint8_t* size = bytes.Take(4);
      if (size == nullptr) {
        return;
      }
      e.sizeValue = Le32(size);
    }
    if (flags & 0x01) {
      const uint8_t* count = bytes.Take(1);
      const uint8_t* attributes = count != nullptr ? bytes.Take(*count) : nullptr;
      if (attributes == nullptr) {
        return;
      }
      std::memcpy(e.attributes, attributes, *count);
      e.attributeLength = *count;
    }
    if ((flags & 0x04) && cls == 10) {
      // The road's counts add to the length of the step before; the bytes
      // then replace the attribute bytes from their start.
      const uint8_t* count = bytes.Take(1);
      if (count == nullptr) {
        return;
      }
      // 255 means that a second byte adds to it: 0xFF 0x0A adds 265, and after 5 attribute bytes
      // from the step before, 270 are taken.
      if (*count == 0xFF) {
        e.attributeLength += 255;
        count = bytes.Take(1);
        if (count == nullptr) {
          return;
        }
      }
      e.attributeLength += *count;
      if (e.attributeLength > RawElement::kMaxAttributes) {
        return;
      }
      const uint8_t* attributes = bytes.Take(e.attributeLength);
      if (attributes == nullptr) {
        return;
      }
      std::memcpy(e.attributes, attributes, e.attributeLength);
      // Bit 3 of byte 6 is bit 19 (16 + 3) of the second little-endian word; the map's parameter
      // overrides what the record holds.
      if (parameters.roadFlag != 0) {
        e.attributes[6] |= 0x08;
      } else {
        e.attributes[6] &= static_cast<uint8_t>(~0x08);
      }
    }
    if (flags & 0x40) {
      const uint8_t* countBytes = bytes.Take(2);
      if (countBytes == nullptr) {
        return;
      }
      const uint32_t count = Le16(countBytes);
      if (count > RawElement::kMaxReferences) {
        return;
      }
      // Taken even when the option is off, because the bit stream starts right after the
      // references.
      const uint8_t* references = bytes.Take(3 * count);
      if (references == nullptr) {
        return;
      }
      if (referenceOption != 0) {
        for (uint32_t i = 0; i < count; ++i) {
          const uint8_t* r = references + 3 * i;
          e.references[i] = uint32_t(r[0]) | (uint32_t(r[1]) << 8) | (uint32_t(r[2]) << 16);
        }
        e.referenceCount = static_cast<uint16_t>(count);
      }
    }

    RecordBits bits(record + bytes.Offset(), length - bytes.Offset());
    // Elements without a stored id get their record's offset as id after the lambda.
    if (cls == 10 || (cls == 12 && parameters.formatVersion < 8)) {
      if (!bits.Read(parameters.idWidth, &e.id)) {
        return;
      }
    }
    // Flag 0x04 means a name here, but a size for class 14 and attribute bytes for class 10. A
    // damaged name length stops at the record's end.
    if ((flags & 0x04) && cls == 12) {
      uint32_t low = 0;
      uint32_t high = 0;
      if (!bits.Read(8, &low) || !bits.Read(8, &high)) {
        return;
      }
      const uint32_t nameLength = low | (high << 8);
      for (uint32_t i = 0; i < nameLength; ++i) {
        uint32_t byte = 0;
        if (!bits.Read(8, &byte)) {
          return;
        }
        e.name.push_back(static_cast<char>(byte));
      }
    }
    if (flags & 0x02) {
      uint32_t value = 0;
      if ((cls == 7 || cls == 13) && (*kindByte & 1)) {
        if (!bits.Read(parameters.singleValueWidth, &value)) {
          return;
        }
        e.values.push_back(value | 0x80000000u);
      } else if (parameters.formatVersion >= 7) {
        uint32_t count = 0;
        if (!bits.Read(parameters.valueCountWidth, &count)) {
          return;
        }
        for (uint32_t i = 0; i < count; ++i) {
          // The low byte comes first, while the stream is most significant bit first, so a single
          // 32-bit read would reverse the bytes.
          uint32_t groups[4];
          for (uint32_t& group : groups) {
            if (!bits.Read(8, &group)) {
              return;
            }
          }
          e.values.push_back(groups[0] | (groups[1] << 8) | (groups[2] << 16) | (groups[3] << 24));
        }
      } else {
        if (!bits.Read(parameters.valueWidth, &value)) {
          return;
        }
        e.values.push_back(value);
      }
    }
    // The shape codes are not looked at here, so a missing end code does not make the element
    // malformed.
    if (shapeOption == 0) {
      valid = true;
      return;
    }

    // The shape.
    ShapeBuilder& shape = e.shape;
    // Once the builder refuses something, room stays false and nothing more is added. The codes
    // are still read to the end, so a valid element can hold a shortened shape.
    bool room = shape.BeginPart();
    uint32_t previousFlags = 0;
    int rectCorners = 0;  // corners still to come after code 011
    GeoPoint firstCorner;
    for (;;) {
      uint32_t code = 0;
      if (!bits.Read(3, &code)) {
        return;  // the record ends before the end code
      }
      if (code == 0b111) {
        valid = true;
        break;
      }
      if (code == 0b110) {
        rectCorners = 0;
        room = room && shape.BeginPart();
        continue;
      }
      if (code == 0b011) {
        rectCorners = 2;
        continue;
      }
      uint32_t k1 = 0;
      uint32_t k2 = 0;
      int32_t dlon = 0;
      int32_t dlat = 0;
      // Both width counts precede both differences. The unary bits 10 mean a count of 1 and thus 8
      // bits, where 0xFF reads as -1 and moves the coordinate by -4.
      if (!bits.ReadUnary(kMaxWidthCount, &k1) || !bits.ReadUnary(kMaxWidthCount, &k2) ||
          !bits.ReadSigned(6 + 2 * k1, &dlon) || !bits.ReadSigned(6 + 2 * k2, &dlat)) {
        return;
      }
      // Codes 100 and 101 keep the flags of the point before, even across parts. The flags share
      // the latitude's word, so the latitude is masked before the next difference is added.
      uint32_t pointFlags = previousFlags;
      if (code == 0b000) {
        pointFlags = 0;
      } else if (code == 0b001) {
        pointFlags = 0xC0000000u;
      } else if (code == 0b010) {
        pointFlags = 0x80000000u;
      }
      // Unsigned: damaged deltas wrap instead of overflowing.
      GeoPoint point;
      point.lon = static_cast<int32_t>(static_cast<uint32_t>(e.previous.lon) + 4u * static_cast<uint32_t>(dlon));
      point.lat = ((e.previous.lat & kGeoLatitudeMask) + 4u * static_cast<uint32_t>(dlat)) | pointFlags;
      e.previous = point;
      e.current = point;
      previousFlags = pointFlags;
      // Only the second corner adds to the shape; a 110 or another 011 in between drops the first.
      if (rectCorners == 2) {
        firstCorner = point;
        rectCorners = 1;
      } else if (rectCorners == 1) {
        rectCorners = 0;
        room = room && shape.AddRectPart(firstCorner, point);
      } else {
        room = room && shape.AddPoint(point);
      }
    }
  }();
  if (e.shape.Used() != 0) {
    e.bounds.ExtendByShape(e.shape.Chain());
  }
  // Done after the lambda, which assigns the whole kind word.
  e.kind = (e.kind & 0xFF00FFFFu) | (uint32_t(parameters.mapTag) << 16);
  if (e.id == RawElement::kNoId) {
    e.id = node_.first;
  }
  e.malformed = !valid;
}

bool ElementReader::FindElement(uint32_t segmentId, MapArchive* map) {
  const ostrellib::address::Node none;
  if (segmentId == 0 || segmentId >= 0x80000000u || map == nullptr) {
    SelectMap(none);
    return false;
  }
  // Ids count from 1 and entries take four bytes, so id 3 is read at 8. The largest accepted id
  // gives 0x1FFFFFFF8, hence 64 bits and a size check before the cast.
  const uint64_t position = 4 * (uint64_t{segmentId} - 1);
  uint32_t offset = 0;
  {
    const uint32_t id[2] = {kGidxTag, 0};
    SectionBuffer index(&map->Archive(), id);
    uint8_t entry[4];
    if (index.Archive() == nullptr || position + 4 > index.SectionSize() ||
        !index.SeekTo(static_cast<uint32_t>(position)) || index.Read(entry, 4) != 4) {
      SelectMap(none);
      return false;
    }
    offset = Le32(entry);
  }
  ostrellib::address::Node node;
  node.first = offset;
  // One byte is enough for HasMore, and Advance then leaves the range. An entry of 0xFFFFFFFF
  // wraps end to 0, which HasMore rejects.
  node.end = offset + 1;
  node.map = map;
  SelectMap(node);
  if (!HasMore() || GetElement().malformed) {
    SelectMap(none);
    return false;
  }
  return true;
}

bool FindElementInMapSet(uint32_t mapId, uint32_t segmentId, ElementReader& reader) {
  return reader.FindElement(segmentId, MapFromMapSet(mapId));
}
