/*
 * Inflates a zlib or gzip stream from the bytes held by the Astream base into output_, or passes
 * bytes on unchanged while taking their CRC. Inflate() reads input into the lower half of work_
 * and lets Run() step through header, blocks and trailer; the output gathers in the upper half,
 * and FlushOutput() checksums and writes it. Input may end at any byte, so the position in the
 * stream lives in mode_, field_ and fieldHave_ between calls. Restart() must come before another
 * stream is decoded.
 */
#include "ostrellib/graphic/AgzipI.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <new>

#include "ostrellib/core/Crc32.h"
#include "ostrellib/files/LittleEndian.h"
#include "ostrellib/graphic/BigEndian.h"
#include "ostrellib/geomath/Adler32.h"

namespace {

constexpr uint16_t kGzipMagic = 0x8B1F;
constexpr uint8_t kDeflate = 8;
// gzip flag bits.
constexpr uint8_t kFlagHeaderCrc = 0x02;
constexpr uint8_t kFlagExtra = 0x04;
constexpr uint8_t kFlagName = 0x08;
constexpr uint8_t kFlagComment = 0x10;
constexpr uint8_t kFlagsReserved = 0xE0;
// zlib header: the preset-dictionary bit of the second byte.
constexpr uint8_t kZlibPresetDictionary = 0x20;

} // namespace

// zlib's raw inflate (no zlib or gzip framing: that is ours), which keeps its
// own 32 KiB window.
struct AgzipI::Inflater {
  z_stream stream{};
  bool ready = false;

  Inflater() { ready = inflateInit2(&stream, -MAX_WBITS) == Z_OK; }
  ~Inflater() {
    if (ready) {
      inflateEnd(&stream);
    }
  }
  // zlib's internal state points back to its z_stream, so the struct has to stay at one address.
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
};

// Allocation failures do not throw here. A null work_ or inflater_ is reported by Inflate() as
// kErrorNoWork once there is input to decode.
AgzipI::AgzipI()
    : work_(new (std::nothrow) uint8_t[2 * kAreaSize]), inflater_(new (std::nothrow) Inflater) {
  if (inflater_ != nullptr && !inflater_->ready) {
    inflater_.reset();
  }
  GetLocalTimeStamp(modified_);
  Reset();
}

// Defined here, where Inflater is a complete type, because destroying inflater_ needs its
// destructor.
AgzipI::~AgzipI() = default;

void AgzipI::Reset() {
  Astream::Reset();
  output_.Reset();
  extra_.clear();
  extraLeft_ = 0;
  name_.clear();
  comment_.clear();
  totalIn_ = totalOut_ = 0;
  Restart();
}

// Puts headerMode_ back to kZlib as well, so a gzip mode has to be chosen after this call, not
// before it.
void AgzipI::Restart() {
  mode_ = Mode::kHeader;
  headerMode_ = kZlib;
  inputEnded_ = false;
  flags_ = 0;
  adler_ = kAdler32Initial;
  crc_ = 0;
  dictId_ = 0;
  fieldHave_ = 0;
  if (inflater_ != nullptr) {
    inflateReset(&inflater_->stream);
  }
}

bool AgzipI::Fail(int code) {
  SetError(code);
  return false;
}

// Collects a fixed-size field that may be split between calls. If 3 of 8 bytes are there, they
// stay in field_ and the result is false; the next call adds the other 5. On success fieldHave_ is
// 0 again for the next field, while the bytes stay readable in field_.
bool AgzipI::Gather(const uint8_t** next, const uint8_t* end, uint32_t count) {
  while (fieldHave_ < count && *next < end) {
    field_[fieldHave_++] = *(*next)++;
  }
  if (fieldHave_ < count) {
    return false;
  }
  fieldHave_ = 0;
  return true;
}

// Picks the next field that the flags announce. The cases stand in the order of the fields in a
// gzip header and fall through when a flag is clear: with just kFlagComment set, kGzipFixed passes
// the tests for extra data and name and arrives at kComment.
void AgzipI::NextGzipField() {
  const auto flags = static_cast<uint8_t>(flags_ >> 8);
  switch (mode_) {
    case Mode::kGzipFixed:
      if ((flags & kFlagExtra) != 0) {
        mode_ = Mode::kExtraLength;
        return;
      }
      [[fallthrough]];
    case Mode::kExtraLength:
    case Mode::kExtra:
      if ((flags & kFlagName) != 0) {
        mode_ = Mode::kName;
        return;
      }
      [[fallthrough]];
    case Mode::kName:
      if ((flags & kFlagComment) != 0) {
        mode_ = Mode::kComment;
        return;
      }
      [[fallthrough]];
    case Mode::kComment:
      if ((flags & kFlagHeaderCrc) != 0) {
        mode_ = Mode::kHeaderCrc;
        return;
      }
      [[fallthrough]];
    default:
      crc_ = 0;  // from here on the CRC is the data's
      mode_ = Mode::kBlocks;
      return;
  }
}

// True means either that the decoder must wait or that the stream has ended; mode_ tells which.
// False means that an error has been set.
bool AgzipI::Run(const uint8_t** next, const uint8_t* end) {
  uint8_t* const outEnd = work_.get() + 2 * kAreaSize;
  for (;;) {
    switch (mode_) {
      case Mode::kHeader: {
        if (!Gather(next, end, 2)) {
          return true;
        }
        const uint16_t magic = static_cast<uint16_t>(field_[0] | (field_[1] << 8));
        if (headerMode_ == kGzipUnchecked || headerMode_ == kGzip) {
          if (magic != kGzipMagic) {
            return Fail(kErrorData);
          }
          // The header CRC covers the header from its first byte, so the two magic bytes are
          // counted too.
          crc_ = Crc32Update(0, field_, 2);
          mode_ = Mode::kGzipFixed;
          break;
        }
        if (headerMode_ != kZlib && headerMode_ != kZlibAlso) {
          return Fail(kErrorData);
        }
        const uint32_t cmf = field_[0];
        const uint32_t flg = field_[1];
        // For 78 9C, 0x789C is 30,876 = 31 * 996, the low four bits of 78 give method 8, and the
        // high four give 7, the largest window, 32 KiB.
        if ((cmf * 256 + flg) % 31 != 0 || (cmf & 0x0F) != kDeflate || (cmf >> 4) > 7) {
          return Fail(kErrorData);
        }
        adler_ = kAdler32Initial;
        mode_ = (flg & kZlibPresetDictionary) != 0 ? Mode::kDictionaryId : Mode::kBlocks;
        break;
      }
      case Mode::kDictionaryId:
        if (!Gather(next, end, 4)) {
          return true;
        }
        // Nothing here supplies a preset dictionary: such a stream cannot be
        // inflated.
        dictId_ = ReadBe32(field_);
        return Fail(kErrorData);
      case Mode::kGzipFixed:
        // Method, flags, modification time, extra flags, operating system.
        if (!Gather(next, end, 8)) {
          return true;
        }
        crc_ = Crc32Update(crc_, field_, 8);
        if (field_[0] != kDeflate || (field_[1] & kFlagsReserved) != 0) {
          return Fail(kErrorData);
        }
        // The method, 8, fills the low byte, so flags_ is nonzero for a gzip stream even without
        // any flag set. FlushOutput() and the trailer tell gzip from zlib by that.
        flags_ = static_cast<uint16_t>(field_[0] | (field_[1] << 8));
        modified_ = UnixTimeToTimeStamp(ostrellib::files::ReadLe32(field_ + 2));
        xfl_ = field_[6];
        os_ = field_[7];
        NextGzipField();
        break;
      case Mode::kExtraLength:
        if (!Gather(next, end, 2)) {
          return true;
        }
        crc_ = Crc32Update(crc_, field_, 2);
        extraLeft_ = field_[0] | (field_[1] << 8);
        extra_.clear();
        extra_.reserve(extraLeft_);
        mode_ = Mode::kExtra;
        break;
      case Mode::kExtra: {
        // Extra data longer than the input at hand is taken in pieces, with extraLeft_ carrying
        // the rest over. A length of 0 goes straight on to the next field.
        const auto n = static_cast<uint32_t>(std::min<ptrdiff_t>(extraLeft_, end - *next));
        crc_ = Crc32Update(crc_, *next, n);
        extra_.insert(extra_.end(), *next, *next + n);
        *next += n;
        extraLeft_ -= n;
        if (extraLeft_ > 0) {
          return true;
        }
        NextGzipField();
        break;
      }
      case Mode::kName:
      case Mode::kComment: {
        std::string& text = mode_ == Mode::kName ? name_ : comment_;
        // The closing zero is part of the header CRC but not of the text: for "a.txt" six bytes
        // are checksummed and five are appended.
        const uint8_t* zero = std::find(*next, end, uint8_t{0});
        const bool complete = zero != end;
        const uint8_t* stop = complete ? zero + 1 : end;
        crc_ = Crc32Update(crc_, *next, static_cast<size_t>(stop - *next));
        text.append(reinterpret_cast<const char*>(*next), static_cast<size_t>(zero - *next));
        *next = stop;
        if (!complete) {
          return true;
        }
        NextGzipField();
        break;
      }
      case Mode::kHeaderCrc:
        if (!Gather(next, end, 2)) {
          return true;
        }
        // The stored value is the low half of the CRC over the header bytes before it, so these
        // two bytes are not added to crc_.
        if (static_cast<uint32_t>(field_[0] | (field_[1] << 8)) != (crc_ & 0xFFFF)) {
          return Fail(kErrorData);
        }
        NextGzipField();
        break;
      case Mode::kBlocks: {
        if (outNext_ == outEnd) {
          // The area is full: handed on, it takes more, up to the call's share.
          if (totalOut_ + static_cast<uint32_t>(outNext_ - outStart_) - callOutStart_ >= kMostOutputPerCall) {
            return true;
          }
          if (!FlushOutput()) {
            return false;
          }
          outStart_ = outNext_ = work_.get() + kAreaSize;
        }
        z_stream& z = inflater_->stream;
        z.next_in = const_cast<Bytef*>(*next);
        z.avail_in = static_cast<uInt>(end - *next);
        z.next_out = outNext_;
        z.avail_out = static_cast<uInt>(outEnd - outNext_);
        const int result = inflate(&z, Z_NO_FLUSH);
        *next = z.next_in;
        outNext_ = z.next_out;
        if (result == Z_STREAM_END) {
          // In this mode the decoder stops right behind the deflate data, and the trailer bytes
          // stay in the input.
          if (headerMode_ == kGzipUnchecked) {
            mode_ = Mode::kDone;
            return true;
          }
          mode_ = Mode::kTrailer;
          break;
        }
        // Z_BUF_ERROR means that no progress was possible with the room or input given; it is not
        // damage to the data.
        if (result != Z_OK && result != Z_BUF_ERROR) {
          return Fail(kErrorData);
        }
        return true;  // more input or output room needed
      }
      case Mode::kTrailer: {
        const bool gzip = flags_ != 0;
        // gzip ends with a CRC and a length, little-endian; zlib ends with a big-endian Adler-32.
        if (!Gather(next, end, gzip ? 8 : 4)) {
          return true;
        }
        // The output so far is checksummed before the comparison.
        if (!FlushOutput()) {
          return false;
        }
        if (gzip ? ostrellib::files::ReadLe32(field_) != crc_ || ostrellib::files::ReadLe32(field_ + 4) != totalOut_
                 : ReadBe32(field_) != adler_) {
          return Fail(kErrorData);
        }
        mode_ = Mode::kDone;
        return true;
      }
      case Mode::kDone:
        return true;
    }
  }
}

bool AgzipI::FlushOutput() {
  const auto n = static_cast<uint32_t>(outNext_ - outStart_);
  if (n == 0) {
    return true;
  }
  if (headerMode_ != kGzipUnchecked) {
    if (flags_ != 0) {
      crc_ = Crc32Update(crc_, outStart_, n);
    } else {
      Adler32Update(adler_, outStart_, n);
    }
  }
  totalOut_ += n;
  const uint8_t* from = outStart_;
  // Moved on before the write, so a second flush finds nothing left. That happens after a complete
  // trailer: Run() has flushed already, and Inflate() flushes again.
  outStart_ = outNext_;
  if (!output_.Write(from, static_cast<int>(n))) {
    return Fail(output_.Error());
  }
  return true;
}

bool AgzipI::Inflate(uint32_t* produced, bool* ended, uint32_t* inputLimit) {
  *produced = 0;
  *ended = false;
  if (inputEnded_ || mode_ == Mode::kDone) {
    *ended = true;
    return true;
  }
  if (Held() == 0) {
    // Without a limit the held bytes are all there will be: a stream begun
    // and not ended is cut short. With a limit more may come.
    if (inputLimit == nullptr && (mode_ != Mode::kHeader || fieldHave_ != 0)) {
      return Fail(kErrorTruncated);
    }
    inputEnded_ = inputLimit == nullptr;
    *ended = true;
    return true;
  }
  if (work_ == nullptr || inflater_ == nullptr) {
    return Fail(kErrorNoWork);
  }
  uint64_t available = std::min<uint64_t>(Held(), kAreaSize);
  if (inputLimit != nullptr) {
    available = std::min<uint64_t>(available, *inputLimit);
  }
  uint8_t* const in = work_.get();
  int length = static_cast<int>(available);
  if (!Read(in, &length, true)) {
    return false;  // the input's source failed: its error stays
  }
  const uint8_t* next = in;
  const uint8_t* const end = in + length;
  outStart_ = outNext_ = work_.get() + kAreaSize;
  callOutStart_ = totalOut_;
  const bool ok = Run(&next, end);
  // Just the bytes Run() took are removed from the input, also when it failed, so whatever follows
  // the end of the stream stays there for the caller.
  const auto consumed = static_cast<uint32_t>(next - in);
  Skip(static_cast<int>(consumed));
  totalIn_ += consumed;
  if (inputLimit != nullptr) {
    *inputLimit -= consumed;
  }
  const bool flushed = ok && FlushOutput();
  *produced = totalOut_ - callOutStart_;
  if (!flushed) {
    return false;
  }
  if (mode_ == Mode::kDone) {
    inputEnded_ = true;
    *ended = true;
    return true;
  }
  // The decoder stopped for want of input (not of output room): with no
  // limit and nothing more held, the stream is cut short.
  const bool outputFull = outNext_ == work_.get() + 2 * kAreaSize;
  if (!outputFull && next == end && inputLimit == nullptr && Held() == 0) {
    return Fail(kErrorTruncated);
  }
  return true;
}

bool AgzipI::PassThrough(uint32_t count, bool* ended) {
  *ended = false;
  if (Held() == 0) {
    inputEnded_ = true;
    *ended = true;
    return true;
  }
  const auto n = static_cast<uint32_t>(std::min<uint64_t>({count, Held(), INT_MAX}));
  // The CRC is taken first, while the bytes are still in the input; MoveTo() then hands them to
  // output_.
  if (!Crc32(n, &crc_)) {
    return false;
  }
  return MoveTo(static_cast<int>(n), &output_);
}
