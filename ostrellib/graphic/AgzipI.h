// AgzipI: a byte stream whose held bytes are zlib (RFC 1950) or gzip
// (RFC 1952) data, inflated chunk by chunk into a second stream, the output.
//
// The framing is ours: the zlib and gzip headers, the Adler-32 or CRC-32 of
// the output checked against the trailer, the gzip length check, and the
// header fields kept for the caller. The DEFLATE blocks between them
// (RFC 1951) are decoded by zlib's raw inflate.
//
// Input arrives with Write (or AttachFile) and may arrive in pieces: a call
// with an input limit takes no more than the limit and, when the input runs
// out in the middle of the stream, waits for the next call; without a limit
// the held bytes are all there is, and running out is error 5.
//
// The PNG decoder also reads its chunks through this stream: PassThrough
// moves bytes unchanged to the output while adding them to the CRC.
//
// Errors (in the stream's error field): 1 the decoder's buffers are missing,
// 5 the input ended where more was needed and no limit was given, 6 invalid
// data (header, blocks, a preset dictionary, the trailer's checks); any
// other value is the output stream's error when writing to it failed.
// One thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ostrellib/core/Astream.h"
#include "ostrellib/core/TimeStamp.h"

class AgzipI : public Astream {
public:
  enum ErrorCode : int { kErrorNoWork = 1, kErrorTruncated = 5, kErrorData = 6 };
  // What the header must be: 1 or 3 a zlib header, 0 or 2 the gzip magic.
  // With 0 the output is not checksummed and no trailer is read.
  enum HeaderMode : uint8_t { kGzipUnchecked = 0, kZlib = 1, kGzip = 2, kZlibAlso = 3 };
  // The most input bytes one call takes; its output goes through an area
  // of the same size.
  static constexpr uint32_t kAreaSize = 16384;
  // The most output one call produces.
  static constexpr uint32_t kMostOutputPerCall = 4 * kAreaSize;

  AgzipI();
  ~AgzipI() override;
  AgzipI(const AgzipI&) = delete;
  AgzipI& operator=(const AgzipI&) = delete;

  // Empties input and output, forgets the gzip header fields and the totals,
  // then Restart.
  void Reset();
  // Ready for a new stream (a zlib header expected): checks, header fields
  // of the decoder and block state cleared; held input and output stay.
  void Restart();

  // Decodes up to min(held bytes, kAreaSize, *inputLimit) input bytes and
  // appends what they give (at most kMostOutputPerCall bytes) to the output.
  // *produced = bytes produced; *inputLimit (may be null: no limit) is
  // reduced by the bytes consumed; *ended = true once the stream's trailer
  // has been checked, or when no input is held. False on an error.
  bool Inflate(uint32_t* produced, bool* ended, uint32_t* inputLimit);
  // Moves up to `count` bytes unchanged from the input to the output, adding
  // them to the CRC. No held input sets *ended. False when reading fails.
  bool PassThrough(uint32_t count, bool* ended);

  Astream& Output() { return output_; }
  void SetHeaderMode(HeaderMode mode) { headerMode_ = mode; }
  HeaderMode GetHeaderMode() const { return headerMode_; }

  // Running CRC-32 (gzip data, chunk checks) and Adler-32 (zlib data).
  uint32_t Crc() const { return crc_; }
  void SetCrc(uint32_t crc) { crc_ = crc; }
  uint32_t Adler() const { return adler_; }

  // gzip header fields.
  const std::string& FileName() const { return name_; }
  const std::string& Comment() const { return comment_; }
  const std::vector<uint8_t>& Extra() const { return extra_; }
  TimeStamp Modified() const { return modified_; }
  // Method in the low byte, flags in the high byte; 0 for a zlib stream.
  uint16_t Flags() const { return flags_; }
  uint8_t ExtraFlags() const { return xfl_; }
  uint8_t OperatingSystem() const { return os_; }
  // The dictionary identifier a zlib header asked for (the stream then fails).
  uint32_t DictionaryId() const { return dictId_; }

  uint32_t TotalIn() const { return totalIn_; }
  uint32_t TotalOut() const { return totalOut_; }
  bool Ended() const { return mode_ == Mode::kDone; }

private:
  enum class Mode : uint8_t {
    kHeader,
    kDictionaryId,
    kGzipFixed,
    kExtraLength,
    kExtra,
    kName,
    kComment,
    kHeaderCrc,
    kBlocks,
    kTrailer,
    kDone,
  };
  struct Inflater;

  // Runs the states over [*next, end); the output goes to the output area.
  // False on invalid data (the error is set).
  bool Run(const uint8_t** next, const uint8_t* end);
  // Collects a fixed-size field across calls; true once `count` bytes are in.
  bool Gather(const uint8_t** next, const uint8_t* end, uint32_t count);
  // The state after the gzip header's fixed part and each optional field.
  void NextGzipField();
  bool Fail(int code);
  // Checksums the produced bytes and appends them to the output stream.
  bool FlushOutput();

  Astream output_;
  std::unique_ptr<uint8_t[]> work_;  // the input area, then the output area
  std::unique_ptr<Inflater> inflater_;
  uint8_t* outStart_ = nullptr;  // produced bytes not yet flushed begin here
  uint8_t* outNext_ = nullptr;
  uint32_t callOutStart_ = 0;  // totalOut_ when the call began

  uint32_t adler_ = 1;
  uint32_t crc_ = 0;
  std::string name_;
  std::string comment_;
  std::vector<uint8_t> extra_;
  TimeStamp modified_ = 0;
  uint32_t totalIn_ = 0;
  uint32_t totalOut_ = 0;
  uint32_t dictId_ = 0;
  uint32_t extraLeft_ = 0;
  uint16_t flags_ = 0;
  Mode mode_ = Mode::kHeader;
  HeaderMode headerMode_ = kZlib;
  bool inputEnded_ = false;
  uint8_t xfl_ = 0;
  uint8_t os_ = 0;
  uint8_t field_[8] = {};
  uint32_t fieldHave_ = 0;
};
