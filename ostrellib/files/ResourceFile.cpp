/*
 * Serves sounds, images and numbered records from a container in one of two modes, fixed at
 * construction. In mapped mode Open loads the whole directory, lookups use the entry cache, and
 * MapBlock points a read window at the block inside the file mapping. In stream mode lookups
 * search the directory lazily, and the block is attached to stream_ from the file position. There
 * is one current block at a time, so OpenBlock must succeed before the typed readers return its
 * values, and opening or loading another replaces it.
 */
#include "ostrellib/files/ResourceFile.h"

#include "ostrellib/graphic/interfaces/ImageLoader.h"
#include "ostrellib/graphic/interfaces/SoundLoader.h"

ResourceFile::ResourceFile(bool mapped) : mapped_(mapped) {}

ResourceFile::~ResourceFile() {
  ClearCache();
}

void ResourceFile::ClearCache() {
  entryMap_.clear();
}

bool ResourceFile::Open(const char* path) {
  if (!OstFile::Open(path)) {
    return false;
  }
  // The cached lookups of mapped mode see only loaded headers, so one bad header anywhere makes
  // the open fail. Stream mode leaves the directory to be read on demand.
  return !mapped_ || LoadWholeDirectory();
}

uint32_t ResourceFile::MappedBytesLeft() const {
  return readPointer_ != nullptr ? static_cast<uint32_t>(blockEnd_ - readPointer_) : 0;
}

uint64_t ResourceFile::BytesLeft() const {
  return mapped_ ? MappedBytesLeft() : stream_.Held();
}

uint32_t ResourceFile::Peek(uint8_t* out, uint32_t count) {
  if (out == nullptr) {
    return 0;
  }
  if (mapped_) {
    const uint32_t n = count < MappedBytesLeft() ? count : MappedBytesLeft();
    for (uint32_t i = 0; i < n; ++i) {
      out[i] = readPointer_[i];
    }
    return n;
  }
  // The last argument of Read is true here and false in ReadValue, which consumes what it reads.
  int length = static_cast<int>(count < stream_.Held() ? count : stream_.Held());
  return length > 0 && stream_.Read(out, &length, true) ? static_cast<uint32_t>(length) : 0;
}

bool ResourceFile::MapBlock(const OstBlockEntry& entry) {
  // Cleared first, so after a failure the readers find no block and return 0 instead of using the
  // previous one.
  readPointer_ = blockEnd_ = nullptr;
  // The file is mapped when the first block is needed, and later blocks reuse the mapping.
  if (!mapping_.IsMapped() && !mapping_.Open(Name().c_str())) {
    return false;
  }
  // A block at 28 with 20 field bytes and 50 data bytes gives a window from 60 to 110. The sums
  // are 64-bit, so the size check cannot be passed by wrapping.
  const uint64_t data = (entry.offset & 0xFFFFFFFFu) + entry.fieldSize + 12;
  if (data + entry.wordA > mapping_.Size()) {
    return false;  // the file changed since its directory was read
  }
  readPointer_ = mapping_.View() + data;
  blockEnd_ = readPointer_ + entry.wordA;
  return true;
}

bool ResourceFile::CopyBlockToStream(int index) {
  if (Refused() || index < 0 || static_cast<uint32_t>(index) >= BlockCount()) {
    return false;
  }
  // The seek must come first, since it places the file at the block's data. A block with no data
  // fails here, whereas mapped mode opens it as an empty window.
  const uint32_t size = SeekToBlockData(index);
  return size != 0 && stream_.AttachFile(this, false, size);
}

bool ResourceFile::OpenBlock(uint32_t id1, uint32_t id2, uint32_t id3) {
  if (mapped_) {
    OstBlockEntry entry;
    return FindCachedBlokByIds(id1, id2, id3, &entry) && MapBlock(entry);
  }
  stream_.Reset();
  int index = -1;
  return FindBlokByIds(id1, id2, id3, &index) && CopyBlockToStream(index);
}

bool ResourceFile::LoadSound(SoundLoader* sound, const char* name) {
  if (sound == nullptr) {
    return false;
  }
  if (mapped_) {
    OstBlockEntry entry;
    // A null name takes the first named block. Empty blocks are refused, as CopyBlockToStream does
    // in stream mode.
    if (!FindBlok(name, &entry) || entry.wordA == 0 || !MapBlock(entry)) {
      return false;
    }
    return sound->LoadFromMemory(readPointer_, entry.wordA, name);
  }
  stream_.Reset();
  int index = -1;
  return FindBlok(kTypeNamed, name, &index) && CopyBlockToStream(index) && sound->LoadFromStream(&stream_, name);
}

bool ResourceFile::LoadImage(ImageLoader* image, const char* name) {
  if (image == nullptr) {
    return false;
  }
  if (mapped_) {
    OstBlockEntry entry;
    if (!FindBlok(name, &entry) || !MapBlock(entry)) {
      return false;
    }
    return image->LoadApiFromMemory(readPointer_, entry.wordA);
  }
  stream_.Reset();
  int index = -1;
  return FindBlok(kTypeNamed, name, &index) && CopyBlockToStream(index) && image->LoadApiFromStream(&stream_);
}

// Count must be from 1 to 4, the size of the buffer. Bytes not read stay zero, so the bytes 34 12
// (hex) with count 2 give 0x1234. A stored 0 looks the same as running out of data; BytesLeft
// tells them apart.
uint32_t ResourceFile::ReadValue(int count) {
  uint8_t bytes[4] = {};
  if (mapped_) {
    if (readPointer_ == nullptr || blockEnd_ - readPointer_ < count) {
      return 0;
    }
    for (int i = 0; i < count; ++i) {
      bytes[i] = readPointer_[i];
    }
    readPointer_ += count;
  } else {
    if (stream_.Held() < static_cast<uint64_t>(count)) {
      return 0;
    }
    int length = count;
    if (!stream_.Read(bytes, &length, false) || length != count) {
      return 0;
    }
  }
  return uint32_t{bytes[0]} | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16) | (uint32_t{bytes[3]} << 24);
}

uint8_t ResourceFile::ReadByte() {
  return static_cast<uint8_t>(ReadValue(1));
}

uint16_t ResourceFile::ReadWord() {
  return static_cast<uint16_t>(ReadValue(2));
}

uint32_t ResourceFile::ReadDword() {
  return ReadValue(4);
}

// Looks ahead from the read position without moving it. Bit 1 of the first byte says the optional
// byte is present, and bit 0 puts four more bytes in front of it: flags 2 reads offset 4, flags 3
// reads offset 8. Stream mode gives 0.
uint8_t ResourceFile::PeekOptionalByte() {
  if (!mapped_ || readPointer_ == nullptr || readPointer_ >= blockEnd_) {
    return 0;
  }
  const uint8_t flags = readPointer_[0];
  if ((flags & 2) == 0) {
    return 0;
  }
  const long at = 4 + ((flags & 1) != 0 ? 4 : 0);
  return at < blockEnd_ - readPointer_ ? readPointer_[at] : 0;
}

// Unlike ReadDword, it reports failure separately from a value of 0, and leaves the output
// untouched in that case.
bool ResourceFile::ReadStreamDword(Astream* stream, uint32_t* out) {
  if (stream == nullptr || out == nullptr || stream->Held() < 4) {
    return false;
  }
  int length = 4;
  uint8_t bytes[4];
  if (!stream->Read(bytes, &length, false) || length != 4) {
    return false;
  }
  *out = uint32_t{bytes[0]} | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16) | (uint32_t{bytes[3]} << 24);
  return true;
}
