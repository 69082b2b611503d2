/*
 * Turns palette-indexed planes into a bit stream of shapes and makes random pictures to feed it.
 * EncodeApi writes header and palettes as whole bytes and gives each plane to a FrameEncoder,
 * which repeatedly takes the first uncovered pixel, writes its index and then a random shape that
 * fits there. Bytes and bits go to the same buffer, so bit output must be aligned before bytes are
 * appended directly. All choices come from the caller's generator, so the order of the draws
 * determines the output.
 */
#include "tests/images/ApiEncoder.h"

#include <algorithm>
#include <functional>

namespace api_fixtures {

// Bits of the value above the given count are dropped. A byte is appended only when a bit needs
// it: Put(5, 3) on a fresh writer appends 0 and turns it into 0xA0.
void BitWriter::Put(uint32_t value, int bits) {
  for (int i = bits - 1; i >= 0; --i) {
    if (used_ == 8) {
      out_->push_back(0);
      used_ = 0;
    }
    out_->back() = static_cast<uint8_t>(out_->back() | (((value >> i) & 1) << (7 - used_)));
    ++used_;
  }
}

void BitWriter::Align() {
  // Marks the last byte as full. Its unused bits are already zero because bytes are appended as 0,
  // so nothing is written and a second call changes nothing.
  used_ = 8;
}

void PutU16(Bytes* out, uint32_t value) {
  out->push_back(static_cast<uint8_t>(value));
  out->push_back(static_cast<uint8_t>(value >> 8));
}

void PutU32(Bytes* out, uint32_t value) {
  PutU16(out, value & 0xFFFF);
  PutU16(out, value >> 16);
}

Bytes ApiHeader(uint32_t width, uint32_t height, uint32_t frames, uint32_t alphaEntries, uint32_t colourEntries) {
  Bytes out = {'A', 'P', 'I', 0};
  PutU16(&out, width);
  PutU16(&out, height);
  // Frames and alpha entries get one byte each, so a count of 256 would be written as 0.
  out.push_back(static_cast<uint8_t>(frames));
  out.push_back(static_cast<uint8_t>(alphaEntries));
  PutU16(&out, colourEntries);
  return out;
}

namespace {

// The fewest bits that hold the index entries - 1, at least 1 and at most 16: 1 or 2 entries give
// 1, 3 give 2, 16 give 4, 17 give 5 and 300 give 9.
int IndexBits(size_t entries) {
  int bits = 1;
  while (bits < 16 && ((entries - 1) >> bits) != 0) {
    ++bits;
  }
  return bits;
}

// Both ends are included, and low must not exceed high.
uint32_t Pick(std::mt19937& random, uint32_t low, uint32_t high) {
  return std::uniform_int_distribution<uint32_t>(low, high)(random);
}

// One frame's shapes; `fits(i)` tells whether pixel i may take the value.
class FrameEncoder {
public:
  FrameEncoder(const std::vector<uint32_t>& index, uint32_t width, uint32_t height, int indexBits,
               std::mt19937& random, ShapeCounts* counts, BitWriter* writer)
      : index_(index), width_(width), count_(static_cast<int64_t>(width) * height), indexBits_(indexBits),
        random_(random), counts_(counts), writer_(writer), covered_(index.size(), false) {}

  // The scan position never moves back, since a shape starts at the first uncovered pixel and
  // covers at least that one, which also guarantees the end of the loop. Aligning at the end lets
  // the next plane start on a byte boundary.
  void Encode() {
    int64_t position = 0;
    for (;;) {
      while (position < count_ && covered_[position]) {
        ++position;
      }
      if (position == count_) {
        break;
      }
      value_ = index_[position];
      at_ = position;
      writer_->Put(value_, indexBits_);
      WriteShape();
    }
    writer_->Align();
  }

private:
  // Row and column are relative to the current pixel, and only the end of the plane is checked,
  // not the right edge. With width 5 and the shape at pixel 3, column 3 is pixel 6, in the next
  // row, so shapes may wrap. Pixels already covered count as fitting too, as painting the same
  // value again does no harm.
  bool Fits(int64_t r, int64_t c) const {
    const int64_t i = at_ + width_ * r + c;
    return i < count_ && index_[i] == value_;
  }
  // The largest size in [low, high] that fits, or 0; `grows(s)` tells whether
  // the cells that size s adds to size s - 1 fit.
  static uint32_t Largest(uint32_t low, uint32_t high, const std::function<bool(uint32_t)>& grows) {
    // Growth stops at the first size that fails, so a size is accepted only if all smaller ones
    // were, and the callback needs to test only the added cells.
    uint32_t best = 0;
    for (uint32_t s = 1; s <= high && grows(s); ++s) {
      best = s;
    }
    return best >= low ? best : 0;
  }
  void Cover(int64_t r, int64_t c) { covered_[at_ + width_ * r + c] = true; }
  void CoverBlock(uint32_t columns, uint32_t rows) {
    for (uint32_t r = 0; r < rows; ++r) {
      for (uint32_t c = 0; c < columns; ++c) {
        Cover(r, c);
      }
    }
  }

  void WriteShape() {
    // Each shape kind that fits here, with its largest size.
    const uint32_t hRun = Largest(1, 1040, [&](uint32_t s) { return Fits(0, s - 1); });
    // The upper limits follow from the size fields: 10 bits hold up to 1023, which with the
    // smallest long vertical run of 18 gives 1041, and with 17 for horizontal runs gives 1040.
    const uint32_t vRun = Largest(2, 1041, [&](uint32_t s) { return Fits(s - 1, 0); });
    // Size s adds the bottom row and the right column, s - 1 in both directions. The limit 17 is
    // the 4-bit maximum 15 plus the smallest size 2.
    const uint32_t square = Largest(2, 17, [&](uint32_t s) {
      for (uint32_t i = 0; i < s; ++i) {
        if (!Fits(s - 1, i) || !Fits(i, s - 1)) return false;
      }
      return true;
    });
    // Size s adds the diagonal where row and column sum to s - 1, so the right angle stays at the
    // current pixel.
    const uint32_t triangle = Largest(2, 17, [&](uint32_t s) {
      for (uint32_t r = 0; r < s; ++r) {
        if (!Fits(r, s - 1 - r)) return false;
      }
      return true;
    });
    // Tests the first two rows together, which guarantees that a rectangle of this width can be at
    // least 2 rows high.
    const uint32_t rectWidth = Largest(2, 513, [&](uint32_t s) { return Fits(0, s - 1) && Fits(1, s - 1); });
    std::vector<int> kinds = {0, 6, 7};  // a single pixel always fits; so do both patterns
    if (vRun >= 2) kinds.push_back(1);
    if (square >= 2) kinds.push_back(2);
    if (triangle >= 2) kinds.push_back(3);
    if (hRun >= 17) kinds.push_back(4);
    if (vRun >= 18) kinds.push_back(5);
    if (rectWidth >= 2) {
      for (int k = 8; k <= 11; ++k) kinds.push_back(k);
    }
    const int kind = kinds[Pick(random_, 0, static_cast<uint32_t>(kinds.size() - 1))];
    ++(*counts_)[kind];
    switch (kind) {
      case 0: {
        const uint32_t size = Pick(random_, 1, std::min(hRun, 16u));
        // Small shapes are a 0 bit, 2 bits of kind and 4 bits of size less the smallest size, so
        // 16 is written as 15. Large shapes start with a 1 bit and 3 bits of kind.
        writer_->Put(0, 1), writer_->Put(0, 2), writer_->Put(size - 1, 4);
        return CoverBlock(size, 1);
      }
      case 1: {
        const uint32_t size = Pick(random_, 2, std::min(vRun, 17u));
        writer_->Put(0, 1), writer_->Put(1, 2), writer_->Put(size - 2, 4);
        return CoverBlock(1, size);
      }
      case 2: {
        const uint32_t size = Pick(random_, 2, square);
        writer_->Put(0, 1), writer_->Put(2, 2), writer_->Put(size - 2, 4);
        return CoverBlock(size, size);
      }
      case 3: {
        const uint32_t size = Pick(random_, 2, triangle);
        writer_->Put(0, 1), writer_->Put(3, 2), writer_->Put(size - 2, 4);
        for (uint32_t r = 0; r < size; ++r) {
          for (uint32_t c = 0; c < size - r; ++c) {
            Cover(r, c);
          }
        }
        return;
      }
      case 4: {
        const uint32_t size = Pick(random_, 17, hRun);
        writer_->Put(1, 1), writer_->Put(0, 3), writer_->Put(size - 17, 10);
        return CoverBlock(size, 1);
      }
      case 5: {
        const uint32_t size = Pick(random_, 18, vRun);
        writer_->Put(1, 1), writer_->Put(1, 3), writer_->Put(size - 18, 10);
        return CoverBlock(1, size);
      }
      case 6:
      case 7: {
        const uint32_t side = kind == 6 ? 3 : 4;
        uint32_t mask = 0;
        for (uint32_t cell = 1; cell < side * side; ++cell) {
          // A cell left out of the mask stays uncovered and is painted by a later shape, which is
          // why a pattern fits anywhere.
          if (Fits(cell / side, cell % side) && Pick(random_, 0, 1) == 1) {
            // Cells run row by row from the highest bit down: in the 3 x 3 pattern cell 1 is bit 7
            // and cell 8 is bit 0. Cell 0 is the current pixel, and only the 4 x 4 mask has a bit
            // for it.
            mask |= 1u << (side * side - 1 - cell);
            Cover(cell / side, cell % side);
          }
        }
        Cover(0, 0);
        writer_->Put(1, 1), writer_->Put(kind - 4, 3);
        if (side == 3) {
          writer_->Put(mask, 8);
        } else {
          writer_->Put(mask | (Pick(random_, 0, 1) << 15), 16);  // the top bit is read, then forced on
        }
        return;
      }
      default: {
        // Kinds 8 to 11 use 3, 5, 7 and 9 bits per side, which allows sides of up to 9, 33, 129
        // and 513.
        const int bits = 3 + 2 * (kind - 8);
        const uint32_t limit = (1u << bits) + 1;
        const uint32_t columns = Pick(random_, 2, std::min(rectWidth, limit));
        // The height is measured for the columns just drawn, so a narrower choice may reach
        // further down.
        const uint32_t rows = Pick(random_, 2, Largest(2, limit, [&](uint32_t s) {
          for (uint32_t c = 0; c < columns; ++c) {
            if (!Fits(s - 1, c)) return false;
          }
          return true;
        }));
        writer_->Put(1, 1), writer_->Put(static_cast<uint32_t>(kind - 4), 3);
        writer_->Put(columns - 2, bits), writer_->Put(rows - 2, bits);
        return CoverBlock(columns, rows);
      }
    }
  }

  const std::vector<uint32_t>& index_;
  int64_t width_;
  int64_t count_;
  int indexBits_;
  std::mt19937& random_;
  ShapeCounts* counts_;
  BitWriter* writer_;
  std::vector<bool> covered_;
  uint32_t value_ = 0;
  int64_t at_ = 0;
};

// Starts from one value, paints up to 8 rectangles over each other and then scatters dots on at
// most an eighth of the pixels. Width, height and entries must be at least 1.
std::vector<uint32_t> RandomPlane(std::mt19937& random, uint32_t width, uint32_t height, uint32_t entries) {
  std::vector<uint32_t> plane(static_cast<size_t>(width) * height, Pick(random, 0, entries - 1));
  const uint32_t areas = Pick(random, 0, 8);
  for (uint32_t a = 0; a < areas; ++a) {
    const uint32_t x = Pick(random, 0, width - 1);
    const uint32_t y = Pick(random, 0, height - 1);
    const uint32_t w = Pick(random, 1, width - x);
    const uint32_t h = Pick(random, 1, height - y);
    const uint32_t value = Pick(random, 0, entries - 1);
    for (uint32_t r = y; r < y + h; ++r) {
      for (uint32_t c = x; c < x + w; ++c) {
        plane[static_cast<size_t>(r) * width + c] = value;
      }
    }
  }
  const uint32_t dots = Pick(random, 0, static_cast<uint32_t>(plane.size() / 8));
  for (uint32_t d = 0; d < dots; ++d) {
    plane[Pick(random, 0, static_cast<uint32_t>(plane.size() - 1))] = Pick(random, 0, entries - 1);
  }
  return plane;
}

} // namespace

Bytes EncodeApi(const ApiPicture& picture, std::mt19937& random, ShapeCounts* counts) {
  const auto frames = static_cast<uint32_t>(picture.colourIndex.size());
  Bytes out = ApiHeader(picture.width, picture.height, frames, static_cast<uint32_t>(picture.alphas.size()),
                        static_cast<uint32_t>(picture.colours.size()));
  for (uint16_t colour : picture.colours) {
    PutU16(&out, colour);
  }
  BitWriter writer(&out);
  for (const auto& frame : picture.colourIndex) {
    FrameEncoder(frame, picture.width, picture.height, IndexBits(picture.colours.size()), random, counts, &writer)
        .Encode();
  }
  if (!picture.alphas.empty()) {
    // These bytes bypass the bit writer. That works because the last colour plane ended aligned,
    // so the next Put opens a new byte instead of changing the last alpha value.
    out.insert(out.end(), picture.alphas.begin(), picture.alphas.end());
    for (const auto& frame : picture.alphaIndex) {
      FrameEncoder(frame, picture.width, picture.height, IndexBits(picture.alphas.size()), random, counts, &writer)
          .Encode();
    }
  }
  for (uint32_t duration : picture.durations) {
    PutU32(&out, duration);
  }
  return out;
}

ApiPicture RandomApiPicture(std::mt19937& random, uint32_t maxWidth, uint32_t maxHeight, uint32_t maxFrames) {
  ApiPicture picture;
  picture.width = Pick(random, 1, maxWidth);
  picture.height = Pick(random, 1, maxHeight);
  const uint32_t frames = Pick(random, 1, maxFrames);
  // Palette sizes of one entry, powers of two and the sizes between them.
  const uint32_t colourSizes[] = {1, 2, 3, 5, 16, 17, 255, 256, 300};
  const uint32_t colours = colourSizes[Pick(random, 0, std::size(colourSizes) - 1)];
  for (uint32_t i = 0; i < colours; ++i) {
    picture.colours.push_back(static_cast<uint16_t>(Pick(random, 0, 0xFFFF)));
  }
  // About one picture in three has no alpha plane; otherwise the count stays within the header's
  // single byte.
  const uint32_t alphas = Pick(random, 0, 2) == 0 ? 0 : Pick(random, 1, 255);
  for (uint32_t i = 0; i < alphas; ++i) {
    picture.alphas.push_back(static_cast<uint8_t>(Pick(random, 0, 255)));
  }
  for (uint32_t f = 0; f < frames; ++f) {
    picture.colourIndex.push_back(RandomPlane(random, picture.width, picture.height, colours));
    if (alphas > 0) {
      picture.alphaIndex.push_back(RandomPlane(random, picture.width, picture.height, alphas));
    }
    picture.durations.push_back(Pick(random, 0, 3) == 0 ? 0 : Pick(random, 1, 0xFFFFFFFFu));
  }
  return picture;
}

} // namespace api_fixtures
