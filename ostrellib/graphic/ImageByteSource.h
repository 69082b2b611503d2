// The bytes an image loader reads: a memory block of known length or an
// Astream. Either way a read delivers all the bytes asked for or fails, so the
// loaders are written once for both.
#pragma once

#include <cstdint>

class Astream;

class ImageByteSource {
public:
  // Memory: `length` bytes at `data`.
  ImageByteSource(const uint8_t* data, uint32_t length) : data_(data), left_(data != nullptr ? length : 0) {}
  explicit ImageByteSource(Astream* stream) : stream_(stream) {}

  // Exactly `count` bytes, or false (and what was read is lost).
  bool Read(void* out, uint32_t count);
  bool ReadU8(uint8_t* value);
  bool ReadU16(uint16_t* value);
  bool ReadU32(uint32_t* value);
  // Passes over exactly `count` bytes, or false.
  bool Skip(uint64_t count);
  // Bytes still available.
  uint64_t Left() const;

private:
  const uint8_t* data_ = nullptr;
  uint64_t left_ = 0;
  Astream* stream_ = nullptr;
};
