// A test-side writer of widget records: each property is set by its own call
// (which sets its mask bit), and Build writes the masks and the values in
// increasing bit order, as the record format lays them out. Any value can be
// replaced by raw bytes, and a built record cut, to damage it on request.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace widget_records {

using Bytes = std::vector<uint8_t>;

void PutU8(Bytes& out, uint32_t v);
void PutU16(Bytes& out, uint32_t v);
void PutU32(Bytes& out, uint32_t v);
void PutString(Bytes& out, const std::string& text);

class RecordWriter {
public:
  RecordWriter& Localised(uint16_t mask);
  // Main properties.
  RecordWriter& Id(uint32_t id);
  RecordWriter& Type(uint8_t type);
  // count bindings over `words` (actions, codes, starts, data).
  RecordWriter& Events(uint32_t count, const std::vector<uint32_t>& words);
  RecordWriter& Children(const std::vector<uint32_t>& ids);
  RecordWriter& Tag(uint32_t tag);
  RecordWriter& Text(const std::string& text);
  RecordWriter& Sound(const std::string& name);
  RecordWriter& Bitmap(const std::string& name);
  RecordWriter& PressedBitmap(const std::string& name);
  RecordWriter& DisabledBitmap(const std::string& name);
  RecordWriter& Position(int32_t x, int32_t y);
  RecordWriter& Size(uint16_t width, uint16_t height);
  RecordWriter& Companion1(uint32_t id);
  RecordWriter& Companion2(uint32_t id);
  RecordWriter& Value(int32_t value);
  // A property of one u32 or of a value pair (normal, alternate) under its bit.
  RecordWriter& Word(uint32_t bit, uint32_t value);
  RecordWriter& Pair(uint32_t bit, uint32_t normal, uint32_t alternate);
  // Extended properties.
  RecordWriter& Margins(int32_t top, int32_t bottom, int32_t left, int32_t right);
  RecordWriter& Stretch(bool stretch, bool keepSize);
  RecordWriter& Edges(uint8_t top, uint8_t bottom, uint8_t left, uint8_t right);
  RecordWriter& Attach(uint8_t top, uint8_t bottom, uint8_t left, uint8_t right);
  RecordWriter& SharedBackground(uint32_t bit, uint32_t id, const std::string& name);
  // Any bit with the bytes given (also to damage a record).
  RecordWriter& Raw(uint32_t bit, const Bytes& bytes);
  RecordWriter& ExtRaw(uint32_t bit, const Bytes& bytes);

  Bytes Build() const;

private:
  uint16_t localised_ = 0;
  std::map<uint32_t, Bytes> main_;
  std::map<uint32_t, Bytes> ext_;
};

// The first `keep` bytes of a record.
Bytes Truncated(const Bytes& record, size_t keep);

} // namespace widget_records
