/*
 * Turns typed property values into the little-endian bytes of a widget record. Apart from
 * Localised, the setters encode their arguments and end in Raw or ExtRaw, which keep the bytes in
 * a map under their mask bit. Build derives the masks from the map keys and joins the values, so
 * the order in which setters are called has no effect on the layout. Build changes nothing, so a
 * writer can be extended and built again.
 */
#include "tests/display/WidgetRecordWriter.h"

#include <algorithm>
#include <cstddef>

namespace widget_records {

void PutU8(Bytes& out, uint32_t v) { out.push_back(static_cast<uint8_t>(v)); }
void PutU16(Bytes& out, uint32_t v) {
  PutU8(out, v);
  PutU8(out, v >> 8);
}
// The low half goes first, and PutU8 drops the higher bits at each step: 0x12345678 becomes 78 56
// 34 12.
void PutU32(Bytes& out, uint32_t v) {
  PutU16(out, v);
  PutU16(out, v >> 16);
}
// The text has no length field, only a closing zero, so an empty text still takes one byte.
void PutString(Bytes& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0);
}

namespace {
Bytes Word32(uint32_t v) {
  Bytes b;
  PutU32(b, v);
  return b;
}
Bytes Str(const std::string& text) {
  Bytes b;
  PutString(b, text);
  return b;
}
} // namespace

RecordWriter& RecordWriter::Localised(uint16_t mask) { localised_ = mask; return *this; }
RecordWriter& RecordWriter::Id(uint32_t id) { return Raw(0x1, Word32(id)); }
RecordWriter& RecordWriter::Type(uint8_t type) { return Raw(0x2, Bytes{type}); }
// The count is written as given and not checked against the number of words, so a test can make
// the two disagree.
RecordWriter& RecordWriter::Events(uint32_t count, const std::vector<uint32_t>& words) {
  Bytes b;
  PutU32(b, count);
  PutU32(b, static_cast<uint32_t>(words.size()));
  for (uint32_t w : words) PutU32(b, w);
  return Raw(0x4, b);
}
RecordWriter& RecordWriter::Children(const std::vector<uint32_t>& ids) {
  Bytes b;
  PutU32(b, static_cast<uint32_t>(ids.size()));
  for (uint32_t id : ids) PutU32(b, id);
  return Raw(0x8, b);
}
RecordWriter& RecordWriter::Tag(uint32_t tag) { return Raw(0x10, Word32(tag)); }
RecordWriter& RecordWriter::Text(const std::string& text) { return Raw(0x20, Str(text)); }
RecordWriter& RecordWriter::Sound(const std::string& name) { return Raw(0x40, Str(name)); }
RecordWriter& RecordWriter::Bitmap(const std::string& name) { return Raw(0x80, Str(name)); }
RecordWriter& RecordWriter::PressedBitmap(const std::string& name) { return Raw(0x100, Str(name)); }
RecordWriter& RecordWriter::DisabledBitmap(const std::string& name) { return Raw(0x200, Str(name)); }
RecordWriter& RecordWriter::Position(int32_t x, int32_t y) {
  Bytes b;
  PutU32(b, static_cast<uint32_t>(x));
  PutU32(b, static_cast<uint32_t>(y));
  return Raw(0x2000, b);
}
// Width is the low half: 240 by 320 gives 0x014000F0, bytes F0 00 40 01. Widening to uint32_t
// before the shift keeps a height of 0x8000 or more from overflowing a signed int.
RecordWriter& RecordWriter::Size(uint16_t width, uint16_t height) {
  return Raw(0x4000, Word32(uint32_t{width} | (uint32_t{height} << 16)));
}
RecordWriter& RecordWriter::Companion1(uint32_t id) { return Raw(0x8000, Word32(id)); }
RecordWriter& RecordWriter::Companion2(uint32_t id) { return Raw(0x10000, Word32(id)); }
RecordWriter& RecordWriter::Value(int32_t value) { return Raw(0x40000, Word32(static_cast<uint32_t>(value))); }
RecordWriter& RecordWriter::Word(uint32_t bit, uint32_t value) { return Raw(bit, Word32(value)); }
RecordWriter& RecordWriter::Pair(uint32_t bit, uint32_t normal, uint32_t alternate) {
  Bytes b;
  PutU32(b, normal);
  PutU32(b, alternate);
  return Raw(bit, b);
}
RecordWriter& RecordWriter::Margins(int32_t top, int32_t bottom, int32_t left, int32_t right) {
  Bytes b;
  for (int32_t v : {top, bottom, left, right}) PutU32(b, static_cast<uint32_t>(v));
  return ExtRaw(0x1, b);
}
// Sets two separate properties of one byte each; a value under bit 0x100 would be written between
// them.
RecordWriter& RecordWriter::Stretch(bool stretch, bool keepSize) {
  ExtRaw(0x80, Bytes{static_cast<uint8_t>(stretch)});
  return ExtRaw(0x200, Bytes{static_cast<uint8_t>(keepSize)});
}
RecordWriter& RecordWriter::Edges(uint8_t top, uint8_t bottom, uint8_t left, uint8_t right) {
  return ExtRaw(0x10000, Bytes{top, bottom, left, right});
}
RecordWriter& RecordWriter::Attach(uint8_t top, uint8_t bottom, uint8_t left, uint8_t right) {
  return ExtRaw(0x400, Bytes{top, bottom, left, right});
}
RecordWriter& RecordWriter::SharedBackground(uint32_t bit, uint32_t id, const std::string& name) {
  Bytes b = Word32(id);
  PutString(b, name);
  return ExtRaw(bit, b);
}
// A second call for the same bit replaces the first value, which is how a test swaps a valid
// property for damaged bytes.
RecordWriter& RecordWriter::Raw(uint32_t bit, const Bytes& bytes) {
  main_[bit] = bytes;
  return *this;
}
RecordWriter& RecordWriter::ExtRaw(uint32_t bit, const Bytes& bytes) {
  ext_[bit] = bytes;
  return *this;
}

// std::map iterates in ascending key order, which gives the bit order of the values. Id(5) alone
// yields ten bytes: mask 01 00 00 00, localised 00 00, value 05 00 00 00.
Bytes RecordWriter::Build() const {
  uint32_t mask = 0, ext = 0;
  for (const auto& [bit, bytes] : main_) mask |= bit;
  for (const auto& [bit, bytes] : ext_) ext |= bit;
  // The top bit announces the extended mask, which follows the main values and is left out when
  // there are no extended properties.
  if (ext != 0) mask |= 0x80000000u;
  Bytes out;
  PutU32(out, mask);
  PutU16(out, localised_);
  for (const auto& [bit, bytes] : main_) out.insert(out.end(), bytes.begin(), bytes.end());
  if (ext != 0) {
    PutU32(out, ext);
    for (const auto& [bit, bytes] : ext_) out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

// The min keeps the end iterator inside the record: a larger keep returns a full copy, and zero
// returns an empty one.
Bytes Truncated(const Bytes& record, size_t keep) {
  return Bytes(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(std::min(keep, record.size())));
}

} // namespace widget_records
