/*
 * Builds GIF files in memory, with LZW data from a real encoder, from a run generator or given raw
 * by the caller. LzwEncode and LzwRun both emit codes through CodeWriter, which mirrors the growth
 * of the decoder's table to choose the code widths. WriteGif puts the blocks in order, arranges
 * interlaced rows, compresses them and cuts the result into sub-blocks. The described tables and
 * sizes are not checked against each other.
 */
#include "tests/images/GifWriter.h"

#include <algorithm>
#include <cstddef>

namespace gif_fixtures {

namespace {

constexpr uint32_t kMaxCodes = 4096;

// Codes packed least significant bit first, with the decoder's code width
// tracked alongside, so that both agree on every code's width.
class CodeWriter {
public:
  CodeWriter(uint32_t minimumCodeSize) : minimum_(minimumCodeSize) { Reset(); }

  void Put(uint32_t code, uint32_t clearCode) {
    // New bits go above those still waiting, and whole bytes leave from the bottom.
    buffer_ |= uint64_t{code} << bits_;
    bits_ += width_;
    while (bits_ >= 8) {
      out_.push_back(static_cast<uint8_t>(buffer_));
      buffer_ >>= 8;
      bits_ -= 8;
    }
    // What the decoder does on reading this code.
    if (code == clearCode) {
      Reset();
    } else if (first_) {
      // The first code after a clear has no predecessor to extend, so the decoder adds no entry
      // for it.
      first_ = false;
    } else if (decoderNext_ < kMaxCodes) {
      ++decoderNext_;
      // The width grows once the next free entry no longer fits. With a minimum size of 2, codes
      // start at 3 bits with entry 6 free; the third code after a clear brings this to 8, and the
      // following code has 4 bits. At 12 bits the width stays.
      if (decoderNext_ == (1u << width_) && width_ < 12) {
        ++width_;
      }
    }
  }

  Bytes Finish() {
    if (bits_ > 0) {
      // The unused high bits of the last byte are zero.
      out_.push_back(static_cast<uint8_t>(buffer_));
    }
    return out_;
  }

private:
  void Reset() {
    width_ = minimum_ + 1;
    // The two codes after the palette indices are the clear and end codes, so new entries start
    // behind them.
    decoderNext_ = (1u << minimum_) + 2;
    first_ = true;
  }

  uint32_t minimum_;
  uint32_t width_ = 0;
  uint32_t decoderNext_ = 0;
  bool first_ = true;
  uint64_t buffer_ = 0;
  uint32_t bits_ = 0;
  Bytes out_;
};

void PutU16(Bytes* out, uint32_t value) {
  out->push_back(static_cast<uint8_t>(value));
  out->push_back(static_cast<uint8_t>(value >> 8));
}

void PutTable(Bytes* out, const std::vector<uint32_t>& table) {
  // The table is filled up with black to the size its header bits can express: 3 colours become 4
  // entries. Colours beyond 256 are left out.
  const size_t entries = size_t{2} << TableBits(table.size());
  for (size_t i = 0; i < entries; ++i) {
    const uint32_t c = i < table.size() ? table[i] : 0;
    out->push_back(static_cast<uint8_t>(c >> 16));
    out->push_back(static_cast<uint8_t>(c >> 8));
    out->push_back(static_cast<uint8_t>(c));
  }
}

} // namespace

// The result b stands for a table of 2 << b entries, so 2 colours give 0, 3 give 1 and 256 give 7.
// Anything larger is held at 7.
uint8_t TableBits(size_t entries) {
  uint8_t bits = 0;
  while ((size_t{2} << bits) < entries && bits < 7) {
    ++bits;
  }
  return bits;
}

// Greedy compression: the current string grows while the table knows it, and its code is written
// when the next index would make it unknown. Indices must be below the clear code, or they would
// be read as control codes.
Bytes LzwEncode(const std::vector<uint8_t>& indices, uint32_t minimumCodeSize, const LzwOptions& options) {
  const uint32_t clearCode = 1u << minimumCodeSize;
  const uint32_t endCode = clearCode + 1;
  CodeWriter writer(minimumCodeSize);
  // (prefix code, index) -> code; 0 = none.
  std::vector<uint16_t> table(size_t{kMaxCodes} * 256, 0);
  uint32_t next = clearCode + 2;
  uint32_t sinceClear = 0;
  auto clear = [&] {
    writer.Put(clearCode, clearCode);
    std::fill(table.begin(), table.end(), 0);
    next = clearCode + 2;
    sinceClear = 0;
  };
  writer.Put(clearCode, clearCode);
  if (!indices.empty()) {
    uint32_t string = indices[0];
    for (size_t i = 1; i < indices.size(); ++i) {
      const uint8_t index = indices[i];
      const uint16_t known = table[size_t{string} * 256 + index];
      if (known != 0) {
        string = known;
        continue;
      }
      writer.Put(string, clearCode);
      ++sinceClear;
      // Once the table is full, no more strings are added and the existing ones remain usable.
      if (next < kMaxCodes) {
        table[size_t{string} * 256 + index] = static_cast<uint16_t>(next++);
      }
      // Clearing comes after the code is written and before the next string starts from a single
      // index, so no string refers to a discarded entry.
      if ((next == kMaxCodes && !options.keepFullTable) ||
          (options.clearEvery != 0 && sinceClear >= options.clearEvery)) {
        clear();
      }
      string = index;
    }
    // The last string is still pending when the input ends.
    writer.Put(string, clearCode);
  }
  if (!options.omitEnd) {
    writer.Put(endCode, clearCode);
  }
  return writer.Finish();
}

// Encodes a repeated index without a string table. With a minimum size of 2 the clear code is 4,
// and 10 pixels become runs of 1, 2, 3 and 4: the index itself, then codes 6, 7 and 8.
Bytes LzwRun(uint8_t index, uint64_t count, uint32_t minimumCodeSize) {
  const uint32_t clearCode = 1u << minimumCodeSize;
  CodeWriter writer(minimumCodeSize);
  writer.Put(clearCode, clearCode);
  // The run of length n >= 2 is code clear + n: the k-th code after the
  // clear may name a run of k, the one the decoder adds on reading it.
  const uint64_t longest = kMaxCodes - 1 - clearCode;
  uint64_t allowed = 1;
  while (count > 0) {
    const uint64_t run = std::min(count, allowed);
    writer.Put(run == 1 ? index : static_cast<uint32_t>(clearCode + run), clearCode);
    count -= run;
    allowed = std::min(allowed + 1, longest);
  }
  writer.Put(clearCode + 1, clearCode);
  return writer.Finish();
}

// Pieces hold at most 255 bytes because the length is a single byte, and a zero length ends the
// list. 300 bytes become pieces of 255 and 45, and empty data gives only the zero.
Bytes SubBlocks(const Bytes& data) {
  Bytes out;
  for (size_t at = 0; at < data.size(); at += 255) {
    const size_t n = std::min<size_t>(255, data.size() - at);
    out.push_back(static_cast<uint8_t>(n));
    out.insert(out.end(), data.begin() + static_cast<ptrdiff_t>(at), data.begin() + static_cast<ptrdiff_t>(at + n));
  }
  out.push_back(0);
  return out;
}

Bytes WriteGif(const GifSpec& spec) {
  Bytes out(spec.version.begin(), spec.version.end());
  PutU16(&out, spec.width);
  PutU16(&out, spec.height);
  const bool global = !spec.globalTable.empty();
  out.push_back(static_cast<uint8_t>((global ? 0x80 : 0) | (global ? TableBits(spec.globalTable.size()) : 0)));
  out.push_back(spec.background);
  out.push_back(0);  // aspect
  if (global) {
    PutTable(&out, spec.globalTable);
  }
  if (spec.comment) {
    out.insert(out.end(), {0x21, 0xFE});
    const Bytes text = {'m', 'a', 'd', 'e', ' ', 'b', 'y', ' ', 't', 'e', 's', 't', 's'};
    const Bytes blocks = SubBlocks(text);
    out.insert(out.end(), blocks.begin(), blocks.end());
  }
  if (spec.application) {
    out.insert(out.end(), {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0});
  }
  if (spec.plainText) {
    out.insert(out.end(), {0x21, 0x01, 12, 0, 0, 0, 0, 8, 0, 8, 0, 4, 4, 1, 0});
    const Bytes blocks = SubBlocks({'h', 'i'});
    out.insert(out.end(), blocks.begin(), blocks.end());
  }
  for (const GifImage& image : spec.images) {
    if (image.control) {
      const uint8_t packed = static_cast<uint8_t>(((image.disposalMethod & 7) << 2) | (image.userInput ? 2 : 0) |
                                                  (image.transparent ? 1 : 0));
      out.insert(out.end(), {0x21, 0xF9, 4, packed});
      PutU16(&out, image.delay);
      out.push_back(image.transparentIndex);
      out.push_back(0);
    }
    out.push_back(0x2C);
    PutU16(&out, image.left);
    PutU16(&out, image.top);
    PutU16(&out, image.width);
    PutU16(&out, image.height);
    const bool local = !image.localTable.empty();
    out.push_back(static_cast<uint8_t>((local ? 0x80 | TableBits(image.localTable.size()) : 0) |
                                       (image.interlaced ? 0x40 : 0)));
    if (local) {
      PutTable(&out, image.localTable);
    }
    // Uses the padded table size, not the number of colours given. An image with neither table
    // counts as having 2 entries.
    const size_t tableEntries = size_t{2} << TableBits(local ? image.localTable.size() : spec.globalTable.size());
    uint32_t minimum = image.minimumCodeSize;
    if (minimum == 0) {
      // The derived size is the smallest that covers the table, but never below 2: 4 entries give
      // 2 and 8 give 3. A size set in the image is used unchanged.
      minimum = 2;
      while ((size_t{1} << minimum) < tableEntries) {
        ++minimum;
      }
    }
    out.push_back(static_cast<uint8_t>(minimum));
    // Interlaced rows are written pass by pass.
    std::vector<uint8_t> ordered;
    // With 10 rows the order is 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9. The indices must hold
    // width x height entries, since rows are copied without a check.
    if (image.interlaced) {
      const uint32_t starts[4] = {0, 4, 2, 1};
      const uint32_t steps[4] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass) {
        for (uint32_t y = starts[pass]; y < image.height; y += steps[pass]) {
          ordered.insert(ordered.end(), image.indices.begin() + static_cast<ptrdiff_t>(y) * image.width,
                         image.indices.begin() + static_cast<ptrdiff_t>(y + 1) * image.width);
        }
      }
    } else {
      ordered = image.indices;
    }
    // Raw data replaces the compressed pixels but is still cut into sub-blocks, behind the same
    // minimum size byte.
    const Bytes data = image.rawData.empty() ? LzwEncode(ordered, minimum, image.lzw) : image.rawData;
    const Bytes blocks = SubBlocks(data);
    out.insert(out.end(), blocks.begin(), blocks.end());
  }
  if (spec.trailer) {
    out.push_back(0x3B);
  }
  return out;
}

} // namespace gif_fixtures
