// The library's first-in, first-out byte stream over a chain of fixed-size
// blocks: written at the tail, read, peeked, skipped, checksummed or moved at
// the head. It can be filled from an open file at once or lazily, one block
// at a time as the reader reaches it.
#pragma once

#include <cstdint>
#include <memory>

#include "ostrellib/core/Aseznam.h"

class Afile;

class AstreamBlok : public Aprvek {
public:
  // size 0: no data yet (a block still to be loaded from the file source).
  explicit AstreamBlok(int size);
  ~AstreamBlok() override;

  uint8_t* Data() const { return data_.get(); }
  void Allocate(int size) { data_ = std::make_unique<uint8_t[]>(static_cast<size_t>(size)); }

private:
  std::unique_ptr<uint8_t[]> data_;
};

class Astream : public Aseznam {
public:
  enum ErrorCode : int { kErrorNone = 0, kErrorSource = 3, kErrorNotAllowed = 4 };
  static constexpr int kDefaultBlockSize = 4096;

  Astream();
  ~Astream() override;

  AstreamBlok* AddBlock(int size);
  bool Write(const void* data, int length);
  bool Read(void* buffer, int* length, bool peek);
  bool Skip(int length);
  bool MoveTo(int length, Astream* destination);
  bool Crc32(uint32_t length, uint32_t* crc);
  bool AttachFile(Afile* file, bool lazy, uint32_t size);
  // Deletes every block, drops the file source, and starts again with one empty block.
  void Reset();

  int BlockSize() const { return blockSize_; }
  int WriteOffset() const { return writeOffset_; }
  int ReadOffset() const { return readOffset_; }
  uint64_t Held() const { return held_; }
  int Error() const { return error_; }
  Afile* FileSource() const { return fileSource_; }
  AstreamBlok* HeadBlock() const { return static_cast<AstreamBlok*>(Head()); }

protected:
  // For streams built on this one that report errors of their own.
  void SetError(int code) { error_ = code; }

private:
  // Loads a block whose data is missing; `remaining` is the bytes held from this block on.
  bool LoadBlock(AstreamBlok* block, uint64_t remaining);
  // Walks the head: copies (when `out`) or folds into a CRC up to `length`
  // bytes, consuming them unless `peek`. Returns false on a failed load.
  bool Walk(uint64_t length, bool peek, uint8_t* out, Astream* destination, uint32_t* crc, uint64_t* done);

  int32_t blockSize_ = kDefaultBlockSize;
  int32_t writeOffset_ = 0;
  int32_t readOffset_ = 0;
  uint64_t held_ = 0;
  int32_t error_ = kErrorNone;
  Afile* fileSource_ = nullptr;
};
