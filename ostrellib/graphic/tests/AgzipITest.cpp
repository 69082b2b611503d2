// The inflate stream against zlib's own deflate output (zlib and gzip
// framing, every level and strategy), fed at once or piece by piece, and
// against damaged streams.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <random>

#include "ostrellib/core/Crc32.h"
#include "ostrellib/graphic/AgzipI.h"

namespace {

using Bytes = std::vector<uint8_t>;

// What a run left behind: ok and ended come from the last Inflate call, while output gathers the
// bytes of all calls, including those before a failure.
struct Outcome {
  bool ok = false;
  bool ended = false;
  int error = 0;
  Bytes output;
};

// Appends what the decoder's output stream holds to *out. The helpers run it after each Inflate
// call, so the bytes are collected in order and a failing call's output is kept as well.
void TakeOutput(AgzipI& z, Bytes* out) {
  Astream& output = z.Output();
  const size_t at = out->size();
  out->resize(at + output.Held());
  int length = static_cast<int>(output.Held());
  output.Read(out->data() + at, &length, false);
}

// All input at once, no limit: the held bytes are all there is.
Outcome InflateAll(const Bytes& input, AgzipI::HeaderMode mode) {
  AgzipI z;
  z.SetHeaderMode(mode);
  // An empty vector's data() may be null, so nothing is written for it.
  if (!input.empty()) {
    z.Write(input.data(), static_cast<int>(input.size()));
  }
  Outcome outcome;
  // The cap stops a decoder that keeps succeeding without ever ending; a normal run leaves through
  // the break.
  for (int calls = 0; calls < 1000000; ++calls) {
    uint32_t produced = 0;
    outcome.ok = z.Inflate(&produced, &outcome.ended, nullptr);
    TakeOutput(z, &outcome.output);
    if (!outcome.ok || outcome.ended) {
      break;
    }
  }
  outcome.error = z.Error();
  return outcome;
}

// Input written in pieces of `piece` bytes, each decoded with its length as
// the input limit before the next arrives.
Outcome InflatePieces(const Bytes& input, AgzipI::HeaderMode mode, size_t piece) {
  AgzipI z;
  z.SetHeaderMode(mode);
  Outcome outcome;
  // Starts true because an empty input never enters the loop.
  outcome.ok = true;
  for (size_t at = 0; at < input.size() && outcome.ok && !outcome.ended; at += piece) {
    const size_t n = std::min(piece, input.size() - at);
    z.Write(input.data() + at, static_cast<int>(n));
    auto limit = static_cast<uint32_t>(n);
    // One call may stop at its output bound with input left over, so the piece is worked until
    // Inflate has counted the limit down to 0.
    while (limit > 0 && outcome.ok && !outcome.ended) {
      uint32_t produced = 0;
      outcome.ok = z.Inflate(&produced, &outcome.ended, &limit);
      TakeOutput(z, &outcome.output);
    }
  }
  outcome.error = z.Error();
  return outcome;
}

// zlib's deflate: windowBits 15 for zlib framing, 31 for gzip.
Bytes Deflate(const Bytes& data, int level, int strategy, bool gzip, gz_header* header = nullptr) {
  z_stream s{};
  EXPECT_EQ(deflateInit2(&s, level, Z_DEFLATED, gzip ? 31 : 15, 9, strategy), Z_OK);
  if (header != nullptr) {
    EXPECT_EQ(deflateSetHeader(&s, header), Z_OK);
  }
  // A single Z_FINISH call has to fit everything. The bound is asked for after deflateSetHeader,
  // so that it can take the gzip header's fields into account.
  Bytes out(deflateBound(&s, data.size()) + 1024);
  // zlib declares next_in without const by default, though deflate does not write through it.
  s.next_in = const_cast<Bytef*>(data.data());
  s.avail_in = static_cast<uInt>(data.size());
  s.next_out = out.data();
  s.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

// The standard fixes the sequence of mt19937, so a seed gives the same bytes on every platform and
// a failure can be repeated. Such data hardly compresses.
Bytes RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes out(n);
  for (uint8_t& b : out) {
    b = static_cast<uint8_t>(random());
  }
  return out;
}

// Text-like data with repeats near and far, runs and a block repeated
// exactly 32 KiB later (the largest distance).
Bytes StructuredBytes(size_t n, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes out;
  const char* words[] = {"route ", "map ", "voice ", "skin ", "package ", "\n", "0123 "};
  while (out.size() < n / 2) {
    const char* w = words[random() % 7];
    out.insert(out.end(), w, w + std::strlen(w));
    // About one word in 50 is followed by a run of up to 299 equal bytes.
    if (random() % 50 == 0) {
      out.insert(out.end(), random() % 300, static_cast<uint8_t>(random()));
    }
  }
  Bytes far = RandomBytes(1000, seed + 1);
  out.insert(out.end(), far.begin(), far.end());
  // The 1,000 bytes of far and 31,768 filler bytes make up the 32,768 between the two copies.
  out.resize(out.size() + 32768 - 1000, 0x55);
  out.insert(out.end(), far.begin(), far.end());  // 32,768 bytes back
  // Cuts or pads to exactly n. The second copy survives only when n is about 68,000 or more: it is
  // there for 90,000 and 100,000 bytes, but gone for 40,000.
  out.resize(n, 'x');
  return out;
}

TEST(AgzipI, InflatesZlibAndGzipStreamsOfEveryLevelAndStrategy) {
  // The edge cases are no data and a single byte. The 70,000 random bytes exceed the 65,535 that
  // one stored block can hold, so level 0 needs several blocks.
  const Bytes inputs[] = {{}, {42}, RandomBytes(70000, 1), StructuredBytes(90000, 2)};
  // The strategies vary what the decoder meets: Z_HUFFMAN_ONLY emits no matches, Z_RLE only
  // matches at distance 1, and Z_FIXED no dynamic codes.
  const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
  for (const Bytes& data : inputs) {
    for (int level = 0; level <= 9; ++level) {
      for (const int strategy : strategies) {
        for (const bool gzip : {false, true}) {
          SCOPED_TRACE(testing::Message() << "size " << data.size() << " level " << level << " strategy "
                                          << strategy << (gzip ? " gzip" : " zlib"));
          const Bytes stream = Deflate(data, level, strategy, gzip);
          const Outcome outcome = InflateAll(stream, gzip ? AgzipI::kGzip : AgzipI::kZlib);
          // Stops at the first failing combination, which the trace above names.
          ASSERT_TRUE(outcome.ok) << outcome.error;
          EXPECT_TRUE(outcome.ended);
          EXPECT_TRUE(outcome.output == data);
        }
      }
    }
  }
}

TEST(AgzipI, TotalsChecksumsAndTheLargestDistance) {
  const Bytes data = StructuredBytes(100000, 3);
  const Bytes stream = Deflate(data, 9, Z_DEFAULT_STRATEGY, false);
  AgzipI z;
  z.Write(stream.data(), static_cast<int>(stream.size()));
  Bytes output;
  bool ended = false;
  // Inflate bounds the output of one call, so 100,000 bytes may take several turns.
  while (!ended) {
    uint32_t produced = 0;
    ASSERT_TRUE(z.Inflate(&produced, &ended, nullptr));
    EXPECT_LE(produced, AgzipI::kMostOutputPerCall);
    TakeOutput(z, &output);
  }
  EXPECT_TRUE(output == data);
  EXPECT_EQ(z.TotalIn(), stream.size());
  EXPECT_EQ(z.TotalOut(), data.size());
  // The inner call returns Adler-32's starting value, 1.
  EXPECT_EQ(z.Adler(), adler32(adler32(0, nullptr, 0), data.data(), static_cast<uInt>(data.size())));
  EXPECT_EQ(z.Flags(), 0);
  EXPECT_TRUE(z.Ended());
  // Set to 1 beforehand, so that the 0 checked below must have been written by the call.
  uint32_t produced = 1;
  ASSERT_TRUE(z.Inflate(&produced, &ended, nullptr));  // once ended, nothing more
  EXPECT_TRUE(ended);
  EXPECT_EQ(produced, 0u);
}

TEST(AgzipI, ReadsEveryGzipHeaderField) {
  const Bytes data = StructuredBytes(5000, 4);
  // One gzip extra subfield: two id bytes, the data length 3 with its low byte first, then the
  // data.
  Bytes extra = {'L', 'V', 3, 0, 1, 2, 3};
  char name[] = "maps.dat";
  char comment[] = "for the handheld";
  gz_header header{};
  header.time = 1700000000;
  header.os = 3;
  header.extra = extra.data();
  header.extra_len = static_cast<uInt>(extra.size());
  header.name = reinterpret_cast<Bytef*>(name);
  header.comment = reinterpret_cast<Bytef*>(comment);
  header.hcrc = 1;
  const Bytes stream = Deflate(data, 6, Z_DEFAULT_STRATEGY, true, &header);
  // Pieces of 1 and 7 bytes end in the middle of header fields, so reading has to resume there
  // without losing what came before.
  for (const size_t piece : {stream.size(), size_t{1}, size_t{7}}) {
    SCOPED_TRACE(piece);
    AgzipI z;
    z.SetHeaderMode(AgzipI::kGzip);
    // This decoder gets the whole stream in every round; only the outcome below depends on the
    // piece size.
    z.Write(stream.data(), static_cast<int>(stream.size()));
    const Outcome outcome = piece == stream.size() ? InflateAll(stream, AgzipI::kGzip)
                                                   : InflatePieces(stream, AgzipI::kGzip, piece);
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_TRUE(outcome.output == data);
    // The fields, read by a decoder of our own.
    Bytes output;
    bool ended = false;
    // The output stays undrained here, as only the header fields and the checksum are wanted.
    while (!ended) {
      uint32_t produced = 0;
      ASSERT_TRUE(z.Inflate(&produced, &ended, nullptr));
    }
    EXPECT_EQ(z.FileName(), "maps.dat");
    EXPECT_EQ(z.Comment(), "for the handheld");
    EXPECT_TRUE(z.Extra() == extra);
    EXPECT_EQ(z.Modified(), UnixTimeToTimeStamp(1700000000));
    EXPECT_EQ(z.OperatingSystem(), 3);
    // The low byte is the compression method, 8 for deflate; the header's flag bits are masked
    // off.
    EXPECT_EQ(z.Flags() & 0xFF, 8);
    // The checksum covers the inflated data, not the compressed stream.
    EXPECT_EQ(z.Crc(), Crc32Update(0, data.data(), data.size()));
  }
}

TEST(AgzipI, InputFedPieceByPieceWaitsWhereAllAtOnceIsCutShort) {
  const Bytes data = StructuredBytes(40000, 5);
  for (const bool gzip : {false, true}) {
    const Bytes stream = Deflate(data, 6, Z_DEFAULT_STRATEGY, gzip);
    const auto mode = gzip ? AgzipI::kGzip : AgzipI::kZlib;
    // Pieces of 1 to 3 bytes split the headers, the trailers and single codes; 16385 is one byte
    // more than 16 KiB.
    for (const size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{1000}, size_t{16385}}) {
      SCOPED_TRACE(piece);
      const Outcome outcome = InflatePieces(stream, mode, piece);
      ASSERT_TRUE(outcome.ok) << outcome.error;
      EXPECT_TRUE(outcome.ended);
      EXPECT_TRUE(outcome.output == data);
    }
    // Cut at a few places: with a limit the stream waits for more; without
    // one it is cut short (error 5).
    for (const size_t cut : {size_t{1}, size_t{2}, size_t{10}, stream.size() / 2, stream.size() - 1}) {
      SCOPED_TRACE(cut);
      // The cuts fall inside and right after the two-byte zlib header, after gzip's ten fixed
      // bytes, in the middle of the data and one byte before the trailer is complete.
      const Bytes head(stream.begin(), stream.begin() + static_cast<ptrdiff_t>(cut));
      const Outcome waiting = InflatePieces(head, mode, 100);
      EXPECT_TRUE(waiting.ok);
      EXPECT_FALSE(waiting.ended);
      EXPECT_EQ(waiting.error, 0);
      const Outcome cutShort = InflateAll(head, mode);
      EXPECT_FALSE(cutShort.ok);
      EXPECT_EQ(cutShort.error, AgzipI::kErrorTruncated);
    }
  }
  // Nothing at all is an empty input, not a cut stream.
  const Outcome empty = InflateAll({}, AgzipI::kZlib);
  EXPECT_TRUE(empty.ok);
  EXPECT_TRUE(empty.ended);
}

// Bits least significant first, as DEFLATE packs them.
class BitWriter {
public:
  // Writes the lowest `count` bits of value, low bit first: Bits(1, 1) and then Bits(2, 2) append
  // 1, 0, 1 and make the byte 0x05.
  void Bits(uint32_t value, int count) {
    for (int i = 0; i < count; ++i) {
      Bit((value >> i) & 1);
    }
  }
  // A Huffman code, most significant bit first.
  void Code(uint32_t code, int length) {
    for (int i = length - 1; i >= 0; --i) {
      Bit((code >> i) & 1);
    }
  }
  // Unused high bits of the last byte stay 0.
  Bytes Finish() { return bytes_; }

private:
  // used_ counts the bits taken in the last byte; at 0 that byte is full, or there is none yet, so
  // a new one is added before the bit is set.
  void Bit(uint32_t bit) {
    if (used_ == 0) {
      bytes_.push_back(0);
    }
    bytes_.back() |= static_cast<uint8_t>(bit << used_);
    used_ = (used_ + 1) % 8;
  }
  Bytes bytes_;
  int used_ = 0;
};

// A zlib header's second byte: the flags with the check bits that make the
// header a multiple of 31.
uint8_t ZlibFlags(uint8_t cmf, uint8_t flags) {
  // For 0x78 and flags 0, 0x7800 leaves 30 when divided by 31, so 1 is added, giving 0x01. The
  // outer remainder turns 31 into 0 for a header that already divides evenly, as 0x7820 does. The
  // low five bits of flags must be 0, since the check value goes there.
  return static_cast<uint8_t>(flags + (31 - (cmf * 256 + flags) % 31) % 31);
}

// A zlib stream around hand-made DEFLATE data (the trailer is never reached).
Bytes ZlibAround(const Bytes& deflate, uint8_t flags = 0) {
  // 0x78 stands for deflate with a 32 KiB window.
  Bytes out = {0x78, ZlibFlags(0x78, flags)};
  out.insert(out.end(), deflate.begin(), deflate.end());
  // Gives the decoder input beyond the damaged spot, so that the data is at fault and not a stream
  // cut short.
  out.insert(out.end(), {0, 0, 0, 0});
  return out;
}

// A dynamic block header whose code-length code gives `lengths` (in the
// order 16, 17, 18, 0, 8, ...) and whose code lengths follow as `tail`.
Bytes DynamicBlock(uint32_t hlit, uint32_t hdist, const std::vector<uint32_t>& lengths,
                   const std::function<void(BitWriter&)>& tail) {
  BitWriter w;
  w.Bits(1, 1);  // last block
  w.Bits(2, 2);  // dynamic
  // Both counts are passed as stored: hlit is the number of length codes less 257, hdist the
  // number of distance codes less 1.
  w.Bits(hlit, 5);
  w.Bits(hdist, 5);
  // The count is stored less 4, so `lengths` needs at least four entries.
  w.Bits(static_cast<uint32_t>(lengths.size() - 4), 4);
  for (const uint32_t l : lengths) {
    w.Bits(l, 3);
  }
  tail(w);
  // Zero bits to read on into after the tail.
  w.Bits(0, 32);
  return w.Finish();
}

TEST(AgzipI, DamagedStreamsFail) {
  const Bytes data = StructuredBytes(3000, 6);
  const Bytes zlib = Deflate(data, 6, Z_DEFAULT_STRATEGY, false);
  const Bytes gzip = Deflate(data, 6, Z_DEFAULT_STRATEGY, true);
  // Takes the bytes by value, so each case damages its own copy and the streams stay intact for
  // the next.
  auto with = [](Bytes bytes, size_t at, uint8_t value) {
    bytes[at] = value;
    return bytes;
  };
  auto xorAt = [](Bytes bytes, size_t at, uint8_t mask) {
    bytes[at] ^= mask;
    return bytes;
  };
  // Fixed codes: 'a', then length 3 at distance 2 with one byte produced.
  BitWriter tooFar;
  tooFar.Bits(1, 1);
  tooFar.Bits(1, 2);
  // Fixed codes of the literals 0 to 143 are 8 bits long and start at 0x30, so 'a' (97) has 0x91.
  tooFar.Code(0x30 + 'a', 8);
  tooFar.Code(1, 7);  // length code 257: 3
  tooFar.Code(1, 5);  // distance code 1: 2
  tooFar.Code(0, 7);  // end of block
  BitWriter storedBad;
  storedBad.Bits(1, 1);
  storedBad.Bits(0, 2);
  // Fills the three header bits up to a byte boundary, where a stored block's lengths begin.
  storedBad.Bits(0, 5);
  storedBad.Bits(5, 16);
  storedBad.Bits(5, 16);  // NLEN must be ~LEN
  BitWriter reservedType;
  reservedType.Bits(1, 1);
  reservedType.Bits(3, 2);
  reservedType.Bits(0, 8);
  // Code-length codes: 18 (1 bit), 0 and 1 (2 bits each) - a complete code.
  const std::vector<uint32_t> complete = {0, 0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2};
  // Zero for both counts asks for 257 + 1 lengths, and 97 + 2 + 138 + 21 is exactly 258. The count
  // is therefore right, and the missing code for 256 is what makes the block fail.
  const Bytes noEndOfBlock = DynamicBlock(0, 0, complete, [](BitWriter& w) {
    w.Code(0, 1);
    // Symbol 18 stands for 11 zeros plus the 7-bit number that follows, so 86 is written for 97
    // and 127 for 138.
    w.Bits(97 - 11, 7);  // 97 zeros
    // Codes are given out by length and then by symbol: 18 gets 0, symbol 0 gets binary 10 and
    // symbol 1 gets 11, written here as 3.
    w.Code(3, 2);
    w.Code(3, 2);        // 'a' and 'b' of length 1
    w.Code(0, 1);
    w.Bits(127, 7);      // 138 zeros
    w.Code(0, 1);
    w.Bits(10, 7);       // 21 zeros: 256 has no code
  });
  // Three one-bit codes, where only two exist.
  const Bytes overSubscribed = DynamicBlock(0, 0, {1, 1, 1, 0}, [](BitWriter&) {});
  // A single two-bit code leaves three of the four patterns without a meaning.
  const Bytes incomplete = DynamicBlock(0, 0, {0, 0, 0, 2}, [](BitWriter&) {});
  // Code-length codes 16 and 0: a repeat first.
  const Bytes repeatFirst = DynamicBlock(0, 0, {1, 0, 0, 1}, [](BitWriter& w) {
    w.Code(1, 1);  // 16 (0 has the code 0)
    // Asks for the shortest repeat, 3, with no earlier length to copy.
    w.Bits(0, 2);
  });
  // 30 stands for 257 + 30 = 287 length codes here and for 1 + 30 = 31 distance codes in the next
  // line, each one above its limit.
  const Bytes tooManyLengths = DynamicBlock(30, 0, {1, 0, 0, 1}, [](BitWriter&) {});
  const Bytes tooManyDistances = DynamicBlock(0, 30, {1, 0, 0, 1}, [](BitWriter&) {});
  Bytes gzipWithBadHeaderCrc;
  {
    gz_header header{};
    // With no extra field, name or comment set, the checksum directly follows the ten fixed bytes.
    header.hcrc = 1;
    gzipWithBadHeaderCrc = Deflate(data, 6, Z_DEFAULT_STRATEGY, true, &header);
    gzipWithBadHeaderCrc[10] ^= 1;  // the header CRC right after the fixed part
  }

  // Where the header itself is changed to 0x77 or 0x88, ZlibFlags renews the check bits, so that
  // the method or the 64 KiB window is refused and not the check. The gzip trailer is eight bytes,
  // the CRC before the length: size - 6 falls in the CRC and size - 3 in the length.
  const struct {
    const char* name;
    Bytes stream;
    AgzipI::HeaderMode mode;
  } cases[] = {
      {"zlib check bits", xorAt(zlib, 1, 1), AgzipI::kZlib},
      {"zlib method 7", with(with(zlib, 0, 0x77), 1, ZlibFlags(0x77, 0)), AgzipI::kZlib},
      {"zlib window above 32 KiB", with(with(zlib, 0, 0x88), 1, ZlibFlags(0x88, 0)), AgzipI::kZlib},
      {"zlib preset dictionary", ZlibAround({0, 0, 0, 1}, 0x20), AgzipI::kZlib},
      {"gzip magic expected", zlib, AgzipI::kGzip},
      {"zlib header expected", gzip, AgzipI::kZlib},
      {"gzip method 7", with(gzip, 2, 7), AgzipI::kGzip},
      {"gzip reserved flag", with(gzip, 3, 0x20), AgzipI::kGzip},
      {"gzip header CRC", gzipWithBadHeaderCrc, AgzipI::kGzip},
      {"block type 3", ZlibAround(reservedType.Finish()), AgzipI::kZlib},
      {"stored length complement", ZlibAround(storedBad.Finish()), AgzipI::kZlib},
      {"distance too far back", ZlibAround(tooFar.Finish()), AgzipI::kZlib},
      {"over-subscribed code", ZlibAround(overSubscribed), AgzipI::kZlib},
      {"incomplete code", ZlibAround(incomplete), AgzipI::kZlib},
      {"repeat before a first length", ZlibAround(repeatFirst), AgzipI::kZlib},
      {"no end-of-block code", ZlibAround(noEndOfBlock), AgzipI::kZlib},
      {"more than 286 length codes", ZlibAround(tooManyLengths), AgzipI::kZlib},
      {"more than 30 distance codes", ZlibAround(tooManyDistances), AgzipI::kZlib},
      {"Adler-32 trailer", xorAt(zlib, zlib.size() - 1, 0x40), AgzipI::kZlib},
      {"gzip CRC trailer", xorAt(gzip, gzip.size() - 6, 0x40), AgzipI::kGzip},
      {"gzip length trailer", xorAt(gzip, gzip.size() - 3, 0x01), AgzipI::kGzip},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Damage has to be reported as a data error in both ways of feeding, neither as a cut stream
    // nor by waiting for more input.
    for (const size_t piece : {c.stream.size(), size_t{1}}) {
      const Outcome outcome = piece == c.stream.size() ? InflateAll(c.stream, c.mode)
                                                       : InflatePieces(c.stream, c.mode, piece);
      EXPECT_FALSE(outcome.ok);
      EXPECT_EQ(outcome.error, AgzipI::kErrorData);
    }
  }
  // The dictionary asked for is kept.
  AgzipI z;
  // The dictionary's id follows the two header bytes, highest byte first.
  const Bytes dictionary = {0x78, ZlibFlags(0x78, 0x20), 0x12, 0x34, 0x56, 0x78};
  z.Write(dictionary.data(), static_cast<int>(dictionary.size()));
  uint32_t produced = 0;
  bool ended = false;
  EXPECT_FALSE(z.Inflate(&produced, &ended, nullptr));
  EXPECT_EQ(z.Error(), AgzipI::kErrorData);
  EXPECT_EQ(z.DictionaryId(), 0x12345678u);
}

TEST(AgzipI, PassThroughMovesBytesAndAddsThemToTheCrc) {
  AgzipI z;
  const Bytes bytes = {'I', 'H', 'D', 'R', 1, 2, 3};
  z.Write(bytes.data(), static_cast<int>(bytes.size()));
  z.SetCrc(0);
  bool ended = false;
  ASSERT_TRUE(z.PassThrough(4, &ended));
  // Asks for 10 with 3 bytes left: the call succeeds with those 3, and ended stays false because
  // something was moved.
  ASSERT_TRUE(z.PassThrough(10, &ended));  // only what is held
  EXPECT_FALSE(ended);
  EXPECT_EQ(z.Crc(), Crc32Update(0, bytes.data(), bytes.size()));
  Bytes out;
  TakeOutput(z, &out);
  EXPECT_TRUE(out == bytes);
  // Only a call that finds nothing held reports the end.
  ASSERT_TRUE(z.PassThrough(1, &ended));
  EXPECT_TRUE(ended);
}

} // namespace
