/*
 * Writes a test map to a temporary file and opens it, and works out from an element's spec what a
 * reader must return for it. ExpectDecoded settles the expected flags first, because they decide
 * which of the later fields are present; a field left out must read back empty or zero, while a
 * missing id falls back to the element's offset. ExpectedShape turns the shape operations into
 * parts, which are then compared one by one with the decoded chain of parts.
 */
#include "ostrellib/address/tests/MapFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "ostrellib/files/SharedBlockCache.h"
#include "ostrellib/system/AmemoryManager.h"

using namespace map_writer;

namespace map_fixtures {

std::string FreshMapPath() {
  // The counter is shared by all callers in the process and atomic, so parallel calls still get
  // different names.
  static std::atomic<int> serial{0};
  return archive_fixtures::TempPath("map_" + std::to_string(serial++) + ".ost");
}

std::unique_ptr<MapArchive> OpenWrittenMap(const MapArchiveWriter& writer, bool mapped) {
  InstallMapMemory();
  const std::string path = FreshMapPath();
  writer.WriteTo(path);
  auto map = std::make_unique<MapArchive>();
  if (!map->Open(path.c_str(), mapped)) {
    return nullptr;
  }
  return map;
}

namespace {

void Extend(GeoRect& rect, int32_t lon, uint32_t lat) {
  lat &= kGeoLatitudeMask;
  if (rect.IsEmpty()) {
    rect = GeoRect{lon, lat, lon, lat};
    return;
  }
  rect.lon0 = std::min(rect.lon0, lon);
  rect.lon1 = std::max(rect.lon1, lon);
  rect.lat0 = std::min(rect.lat0, lat);
  rect.lat1 = std::max(rect.lat1, lat);
}

// A width of 32 or more returns the value whole, since shifting a 32-bit one by 32 is undefined; a
// width of 12 keeps value & 0xFFF.
uint32_t Mask(uint32_t value, uint32_t bits) {
  return bits >= 32 ? value : value & ((uint32_t{1} << bits) - 1);
}

// Packs the low four bits of the two lowest bytes into one byte: 0x0305 gives 5 | 3 << 4, which is
// 0x35.
uint8_t SubKind(uint32_t value) {
  return static_cast<uint8_t>((value & 0x0F) | ((value >> 8) & 0x0F) << 4);
}

} // namespace

std::vector<ExpectedPart> ExpectedShape(const Shape& shape) {
  std::vector<ExpectedPart> parts(1);
  uint32_t previousFlags = 0;
  for (const ShapeOp& op : shape.Ops()) {
    if (op.kind == ShapeOp::kEnd) {
      break;
    }
    switch (op.kind) {
      case ShapeOp::kPoint: {
        // Only kFromFlags brings its own bits above the latitude mask; other codes repeat those of
        // the previous point or rectangle, even across a new part.
        const uint32_t flags = op.code == PointCode::kFromFlags ? (op.a.lat & ~kGeoLatitudeMask) : previousFlags;
        previousFlags = flags;
        parts.back().points.push_back(GeoPoint{op.a.lon, (op.a.lat & kGeoLatitudeMask) | flags});
        Extend(parts.back().bounds, op.a.lon, op.a.lat);
        break;
      }
      case ShapeOp::kRect: {
        ExpectedPart rect;
        rect.rect = true;
        rect.bounds = GeoRect{op.a.lon, op.a.lat & kGeoLatitudeMask, op.b.lon, op.b.lat & kGeoLatitudeMask};
        previousFlags = op.b.lat & ~kGeoLatitudeMask;
        parts.push_back(rect);
        break;
      }
      case ShapeOp::kNewPart:
        parts.emplace_back();
        break;
      default:
        break;
    }
  }
  return parts;
}

void ExpectDecoded(const RawElement& raw, const ElementSpec& spec, const MapParams& params, uint32_t offset,
                   const std::string& context) {
  SCOPED_TRACE(context);
  const uint32_t cls = spec.Class();
  EXPECT_FALSE(raw.malformed);
  const uint8_t second = cls == 7 ? SubKind(params.class7SubKind) : cls == 13 ? SubKind(params.class13SubKind) : spec.kind2;
  EXPECT_EQ(raw.kind, uint32_t(spec.kind) | (uint32_t(second) << 8) | (uint32_t(params.mapTag) << 16));
  uint32_t flags = cls == 13 ? 0x02 : spec.flags;
  uint32_t size = 0;
  if (flags & 0x08) {
    size = spec.sizeByte;
  }
  // Later size rules win over earlier ones: 0x80 replaces the byte size, so a sizeByTimes4 of 10
  // gives 40. Class 7 without 0x80 must come back with that flag added and size 40.
  if (flags & 0x80) {
    size = uint32_t(spec.sizeByTimes4) * 4;
  } else if (cls == 7) {
    flags |= 0x80;
    size = 40;
  }
  if ((flags & 0x04) && cls == 14) {
    size = spec.class14Size;
  }
  EXPECT_EQ(raw.flags, flags);
  EXPECT_EQ(raw.sizeValue, size);
  std::array<uint8_t, 8> extra{};
  if (flags & 0x20) {
    extra = spec.extra;
  }
  EXPECT_EQ(0, std::memcmp(raw.extra, extra.data(), 8));
  Bytes attributes;
  if ((flags & 0x04) && cls == 10) {
    attributes = spec.roadAttributes;
    if (attributes.size() >= 7) {
      // Bit 0x08 of the seventh byte comes from the map's roadFlag, whatever the spec holds there.
      attributes[6] = static_cast<uint8_t>(params.roadFlag != 0 ? (attributes[6] | 0x08) : (attributes[6] & ~0x08));
    }
  } else if (flags & 0x01) {
    attributes = spec.attributes;
  }
  EXPECT_EQ(raw.attributeLength, attributes.size());
  if (!attributes.empty()) {
    EXPECT_EQ(0, std::memcmp(raw.attributes, attributes.data(), attributes.size()));
  }
  std::vector<uint32_t> references;
  if (flags & 0x40) {
    references = spec.references;
  }
  EXPECT_EQ(std::vector<uint32_t>(raw.references, raw.references + raw.referenceCount), references);
  const bool hasId = cls == 10 || (cls == 12 && params.formatVersion < 8);
  EXPECT_EQ(raw.id, hasId ? Mask(spec.id, params.idWidth) : offset);
  EXPECT_EQ(raw.name, (flags & 0x04) && cls == 12 ? spec.name : std::string());
  std::vector<uint32_t> values;
  if (flags & 0x02) {
    // Odd kinds of classes 7 and 13 carry one value with the top bit set: 0x1234 at width 12
    // becomes 0x80000234.
    if ((cls == 7 || cls == 13) && (spec.kind & 1)) {
      values.push_back(Mask(spec.values.empty() ? 0 : spec.values[0], params.singleValueWidth) | 0x80000000u);
    } else if (params.formatVersion >= 7) {
      values = spec.values;
    } else {
      values.push_back(Mask(spec.values.empty() ? 0 : spec.values[0], params.valueWidth));
    }
  }
  EXPECT_EQ(raw.values, values);

  const std::vector<ExpectedPart> parts = ExpectedShape(spec.shape);
  const ShapePart* part = raw.Shape();
  ASSERT_NE(part, nullptr);
  GeoRect bounds;
  uint32_t points = 0;
  for (size_t k = 0; k < parts.size(); ++k) {
    SCOPED_TRACE("part " + std::to_string(k));
    // The kind counts the parts still to come, this one included: 3, 2, 1 for three parts.
    EXPECT_EQ(part->kind, parts.size() - k);
    // Fatal on a mismatch, as the loop below indexes the decoded points by the expected count.
    ASSERT_EQ(part->PointCount(), parts[k].points.size());
    EXPECT_EQ(part->bounds, parts[k].bounds);
    for (size_t i = 0; i < parts[k].points.size(); ++i) {
      EXPECT_EQ(part->Points()[i], parts[k].points[i]) << "point " << i;
    }
    points += part->PointCount();
    Extend(bounds, part->bounds.lon1, part->bounds.lat1);
    Extend(bounds, part->bounds.lon0, part->bounds.lat0);
    part = part->Next();
  }
  EXPECT_EQ(raw.shape.PartCount(), parts.size());
  EXPECT_EQ(raw.shape.PointCount(), points);
  EXPECT_EQ(raw.bounds, bounds);
}

} // namespace map_fixtures
