#include "ostrellib/graphic/GifLzw.h"

#include <algorithm>

void GifLzw::ClearTable() {
  nextCode_ = clearCode_ + 2;
  codeWidth_ = minimumCodeSize_ + 1;
}

bool GifLzw::Decode(const uint8_t* data, uint64_t size, uint32_t minimumCodeSize, uint64_t capacity) {
  output_.clear();
  if (minimumCodeSize < 1 || minimumCodeSize > 8) {
    return false;
  }
  minimumCodeSize_ = minimumCodeSize;
  clearCode_ = 1u << minimumCodeSize;
  const uint32_t endCode = clearCode_ + 1;
  for (uint32_t i = 0; i < clearCode_; ++i) {
    prefix_[i] = 0;
    suffix_[i] = first_[i] = static_cast<uint8_t>(i);
    length_[i] = 1;
  }
  ClearTable();
  // The output grows with the indices decoded, never past capacity: a
  // header's claim alone allocates nothing.
  output_.resize(static_cast<size_t>(std::min<uint64_t>(capacity, 4096)));
  uint64_t count = 0;

  uint64_t bitsLeft = size * 8;
  uint64_t byteAt = 0;
  uint32_t buffer = 0;
  uint32_t buffered = 0;
  uint32_t previous = kMaxCodes;  // none: the next code is a first code
  while (bitsLeft >= codeWidth_) {
    while (buffered < codeWidth_) {
      buffer |= uint32_t{data[byteAt++]} << buffered;
      buffered += 8;
    }
    const uint32_t code = buffer & ((1u << codeWidth_) - 1);
    buffer >>= codeWidth_;
    buffered -= codeWidth_;
    bitsLeft -= codeWidth_;

    if (code == endCode) {
      break;
    }
    if (code == clearCode_) {
      ClearTable();
      previous = kMaxCodes;
      continue;
    }
    uint32_t stringCode = code;
    if (previous == kMaxCodes) {
      if (code >= clearCode_) {
        return false;  // a first code has no string but a single index
      }
    } else if (code > nextCode_ || (code == nextCode_ && nextCode_ == kMaxCodes)) {
      return false;
    } else if (nextCode_ < kMaxCodes) {
      // The new entry: the previous string and the first index of this one,
      // which for the code not yet in the table is the previous string's.
      const uint8_t firstIndex = code < nextCode_ ? first_[code] : first_[previous];
      prefix_[nextCode_] = static_cast<uint16_t>(previous);
      suffix_[nextCode_] = firstIndex;
      first_[nextCode_] = first_[previous];
      length_[nextCode_] = static_cast<uint16_t>(length_[previous] + 1);
      ++nextCode_;
      if (nextCode_ == (1u << codeWidth_) && codeWidth_ < kMaxCodeWidth) {
        ++codeWidth_;
      }
    }
    const uint32_t length = length_[stringCode];
    if (length > capacity - count) {
      return false;  // more indices than the image has pixels
    }
    if (count + length > output_.size()) {
      const uint64_t grown = std::max<uint64_t>(count + length, 2 * output_.size());
      output_.resize(static_cast<size_t>(std::min(capacity, grown)));
    }
    uint8_t* out = output_.data() + count + length;
    for (uint32_t c = stringCode;; c = prefix_[c]) {
      *--out = suffix_[c];
      if (length_[c] == 1) {
        break;
      }
    }
    count += length;
    previous = code;
  }
  output_.resize(static_cast<size_t>(count));
  return true;
}
