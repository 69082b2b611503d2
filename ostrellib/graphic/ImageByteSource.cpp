/*
 * Serves raw bytes and little-endian integers from a memory block or a stream, chosen by whether
 * stream_ is set. A request is checked against Left first, so one larger than what remains fails
 * and consumes nothing.
 */
#include "ostrellib/graphic/ImageByteSource.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "ostrellib/core/Astream.h"

uint64_t ImageByteSource::Left() const {
  if (stream_ != nullptr) {
    return stream_->Held();
  }
  return left_;
}

bool ImageByteSource::Read(void* out, uint32_t count) {
  if (count == 0) {
    return true;
  }
  if (count > Left()) {
    return false;
  }
  if (stream_ == nullptr) {
    std::memcpy(out, data_, count);
    data_ += count;
    left_ -= count;
    return true;
  }
  auto* bytes = static_cast<uint8_t*>(out);
  while (count > 0) {
    // The stream takes its length as an int, so larger counts go in pieces. The length is passed
    // by address and compared with asked afterwards, so a short read fails.
    int length = static_cast<int>(std::min<uint32_t>(count, INT_MAX));
    const int asked = length;
    if (!stream_->Read(bytes, &length, false) || length != asked) {
      return false;
    }
    bytes += length;
    count -= static_cast<uint32_t>(length);
  }
  return true;
}

bool ImageByteSource::ReadU8(uint8_t* value) {
  return Read(value, 1);
}

// Low byte first: bytes 0x34 0x12 give 0x1234. On failure value is left unchanged.
bool ImageByteSource::ReadU16(uint16_t* value) {
  uint8_t b[2];
  if (!Read(b, 2)) {
    return false;
  }
  *value = static_cast<uint16_t>(b[0] | (b[1] << 8));
  return true;
}

bool ImageByteSource::ReadU32(uint32_t* value) {
  uint8_t b[4];
  if (!Read(b, 4)) {
    return false;
  }
  *value = uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
  return true;
}

bool ImageByteSource::Skip(uint64_t count) {
  if (count > Left()) {
    return false;
  }
  if (stream_ == nullptr) {
    data_ += count;
    left_ -= count;
    return true;
  }
  while (count > 0) {
    const int length = static_cast<int>(std::min<uint64_t>(count, INT_MAX));
    const uint64_t before = stream_->Held();
    // A true result is not enough: Held must also have dropped by the whole piece.
    if (!stream_->Skip(length) || before - stream_->Held() != static_cast<uint64_t>(length)) {
      return false;
    }
    count -= static_cast<uint64_t>(length);
  }
  return true;
}
