/*
 * Reads the entries of a block container as views of the file or as decoded chunks. OpenEntry
 * finds an entry and whether it is stored; GetPiece then returns the stored bytes or the chunk
 * around a position. The stored list and the chunk tables also go through GetDataView, which uses
 * the mapping when there is one and otherwise a cached copy of the whole file. Decoded chunks are
 * cached under their file offset, the copy under kWholeFileKey. decodeLock_ guards the decoder,
 * its scratch buffer and the loading of the copy.
 */
#include "ostrellib/files/BlockArchive.h"

#include <cstring>

#include "ostrellib/files/LittleEndian.h"
#include "ostrellib/files/LzmaChunkDecoder.h"
#include "ostrellib/system/AmemoryManager.h"

namespace ostrellib::files {

BlockArchive::BlockArchive() : BlockArchive(SharedBlockCache::Instance(), system::AmemoryManager::Instance()) {}

BlockArchive::BlockArchive(SharedBlockCache* cache, system::AmemoryManager* memory)
    : memory_(memory), blockCache_(cache, memory), decoder_(std::make_unique<LzmaChunkDecoder>()) {}

BlockArchive::~BlockArchive() {
  Close();
}

bool BlockArchive::Open(const char* path, bool mapped) {
  Close();
  if (memory_ == nullptr || blockCache_.Shared() == nullptr) {
    return false;
  }
  // The file is opened twice: the container looks up blocks, while chunkReader_ reads bytes at
  // given offsets.
  if (!container_.Open(path) || !chunkReader_.OpenRead(path)) {
    Close();
    return false;
  }
  fileSize_ = container_.GetSize();
  if (mapped && !mapping_.Open(path)) {
    Close();
    return false;
  }
  int index = -1;
  // A missing list is no error. Its size stays 0 from Close, IsStored answers false, and entries
  // are then read as compressed.
  if (container_.FindBlok(OstFile::kTypeNamed, kStoredListName, &index)) {
    uint64_t offset = 0;
    uint32_t size = 0;
    if (container_.GetBlockDataInfo(index, &offset, &size, nullptr) && offset <= 0xFFFFFFFFu) {
      storedListOffset_ = static_cast<uint32_t>(offset);
      storedListSize_ = size;
    }
  }
  return true;
}

void BlockArchive::Close() {
  // Cache keys are plain file offsets and would match in another archive too, so the blocks go
  // before a new file is opened. Views into the mapping hold no reference to it and must not be
  // used after Close.
  blockCache_.Empty();
  mapping_.Close();
  chunkReader_.Close();
  container_.Close();
  storedListOffset_ = storedListSize_ = 0;
  fileSize_ = 0;
}

bool BlockArchive::OpenEntry(const uint32_t* id, ArchiveEntryInfo* entry) {
  *entry = ArchiveEntryInfo{};
  // The entry already holds its defaults here, so a failed lookup leaves blockIndex at -1, which
  // GetEntrySize refuses.
  if (id == nullptr || !container_.IsOpen() || !chunkReader_.IsOpen() || container_.Refused()) {
    return false;
  }
  int index = -1;
  if (!container_.FindBlok(OstFile::kTypeArchiveData, id[0], &index)) {
    return false;
  }
  uint64_t dataOffset = 0;
  uint32_t size = 0;
  if (!container_.GetBlockDataInfo(index, &dataOffset, &size, nullptr)) {
    return false;
  }
  entry->dataOffset = dataOffset;
  entry->size = size;
  entry->blockIndex = index;
  entry->stored = IsStored(id[0]);
  entry->type = OstFile::kTypeArchiveData;
  entry->id = id[0];
  entry->secondId = id[1];
  return entry->dataOffset != ~uint64_t{0} && entry->size > 0;
}

bool BlockArchive::IsStored(uint32_t id) {
  if (storedListSize_ < 8) {
    return false;
  }
  SharedBlockRef list = GetDataView(storedListOffset_, storedListSize_);
  if (list.IsEmpty()) {
    return false;
  }
  // Records are 8 bytes, type then id. A shorter tail is ignored: 20 bytes give two records.
  for (uint32_t at = 0; at + 8 <= storedListSize_; at += 8) {
    if (ReadLe32(list.Begin() + at) == OstFile::kTypeArchiveData && ReadLe32(list.Begin() + at + 4) == id) {
      return true;
    }
  }
  return false;
}

SharedBlockRef BlockArchive::GetDataView(uint64_t dataOffset, uint32_t length) {
  const uint32_t offset = static_cast<uint32_t>(dataOffset);
  if (mapping_.IsMapped()) {
    // The sum is taken in 64 bits. In 32 bits, offset 0xFFFFFFF0 plus length 0x20 would wrap to
    // 0x10 and pass.
    if (uint64_t{offset} + length > mapping_.Size()) {
      return {};
    }
    const uint8_t* begin = mapping_.View() + offset;
    // There is no block to count: the bytes belong to the mapping.
    return SharedBlockRef::Adopt(nullptr, begin, begin, begin + length);
  }
  SharedBlock* block = CacheLookup(kWholeFileKey);
  if (block == nullptr) {
    block = LoadWholeFile();
    if (block == nullptr) {
      return {};
    }
  }
  // The view takes over the block's reference before the range check, so the early return below
  // gives it back.
  SharedBlockRef view = SharedBlockRef::Adopt(block, nullptr, nullptr, nullptr);
  if (uint64_t{offset} + length > block->Size()) {
    return {};
  }
  view.begin_ = view.current_ = block->Data() + offset;
  view.end_ = view.begin_ + length;
  return view;
}

SharedBlock* BlockArchive::LoadWholeFile() {
  // One reader copies the file; the others wait for its copy.
  std::lock_guard<std::recursive_mutex> guard(decodeLock_);
  // Looked up again under the lock, because another reader may have loaded the copy since the
  // caller's miss.
  if (SharedBlock* block = CacheLookup(kWholeFileKey)) {
    return block;
  }
  const uint64_t size = fileSize_;
  if (size == 0 || size > 0xFFFFFFFFu || memory_ == nullptr) {
    return nullptr;
  }
  const auto bytes = static_cast<uint32_t>(size);
  auto* data = static_cast<uint8_t*>(memory_->FilemappedBlockAlloc(bytes));
  if (data == nullptr) {
    return nullptr;
  }
  int read = 0;
  // A short read counts as a failure, so a partial copy does not reach the cache. Until
  // CacheInsert the memory belongs to this method, which must free it.
  if (!chunkReader_.ReadAt(0, data, static_cast<int>(bytes), &read) || static_cast<uint32_t>(read) != bytes) {
    memory_->FilemappedBlockFree(data, bytes);
    return nullptr;
  }
  return CacheInsert(data, data + bytes, kWholeFileKey);
}

SharedBlockRef BlockArchive::GetPiece(const ArchiveEntryInfo& entry, uint32_t position) {
  if (!container_.IsOpen() || !chunkReader_.IsOpen()) {
    return {};
  }
  if (entry.stored) {
    if (position >= entry.size) {
      return {};
    }
    SharedBlockRef view = GetDataView(entry.dataOffset, entry.size);
    if (view.IsEmpty()) {
      return {};
    }
    // A stored entry is a single piece; only the current pointer moves, and the bytes before it
    // stay reachable.
    view.current_ = view.begin_ + position;
    return view;
  }
  ArchiveChunk chunk;
  // kNoChunk has the same value as kWholeFileKey. Without this test, the lookup below could return
  // the whole-file copy as a chunk.
  if (!FindChunk(entry, position, &chunk) || chunk.fileOffset == ArchiveChunk::kNoChunk) {
    return {};
  }
  SharedBlock* block = CacheLookup(chunk.fileOffset);
  if (block == nullptr) {
    // DecodeChunk does not look in the cache, so readers that miss at the same time each decode
    // the chunk.
    SharedBlockRef raw = DecodeChunk(chunk);
    if (raw.IsEmpty()) {
      return {};
    }
    block = CacheInsert(const_cast<uint8_t*>(raw.Begin()), const_cast<uint8_t*>(raw.End()), chunk.fileOffset);
    raw.Reset();
  }
  // FindChunk has made sure that start is not past the position. Position 70000 in a chunk
  // starting at 65536 gives 4464.
  const uint32_t inChunk = position - static_cast<uint32_t>(chunk.start);
  // The block was found by file offset alone, so its real size decides, not the size in the
  // record. No view owns the reference yet, hence the explicit Release.
  if (inChunk >= block->Size()) {
    block->Release();
    return {};
  }
  return SharedBlockRef::Adopt(block, block->Data(), block->Data() + inChunk, block->Data() + block->Size());
}

bool BlockArchive::FindChunk(const ArchiveEntryInfo& entry, uint32_t position, ArchiveChunk* chunk) {
  // For a compressed entry, size is the length of its chunk table in bytes, not the decoded
  // length. 50 bytes make 3 records.
  const uint32_t records = entry.size / ArchiveChunk::kRecordSize;
  if (records == 0) {
    return false;
  }
  SharedBlockRef table = GetDataView(entry.dataOffset, records * ArchiveChunk::kRecordSize);
  if (table.IsEmpty()) {
    return false;
  }
  auto startOf = [&](uint32_t i) {
    return static_cast<int32_t>(ReadLe32(table.Begin() + i * ArchiveChunk::kRecordSize + 4));
  };
  const auto target = static_cast<int64_t>(position);
  uint32_t low = 0;
  uint32_t high = records;  // the last record with start <= position lies in [low, high)
  // Needs records sorted by start. With starts 0, 100, 200, 300 and position 250, middle 2 raises
  // low to 2, middle 3 lowers high to 3, and record 2 is chosen. The range shrinks on each pass,
  // so the loop ends even on an unsorted table.
  while (high - low > 1) {
    const uint32_t middle = low + (high - low) / 2;
    if (startOf(middle) <= target) {
      low = middle;
    } else {
      high = middle;
    }
  }
  const uint8_t* record = table.Begin() + low * ArchiveChunk::kRecordSize;
  // The fields are filled even when the result is false, so callers must test the result first.
  chunk->fileOffset = ReadLe32(record);
  chunk->start = static_cast<int32_t>(ReadLe32(record + 4));
  chunk->size = ReadLe32(record + 8);
  chunk->compressedSize = ReadLe32(record + 12);
  // The position must lie inside the chunk: a table whose first chunk starts
  // after the position would otherwise put the read pointer before the block.
  return chunk->start <= target && target < int64_t{chunk->start} + chunk->size;
}

bool BlockArchive::GetEntrySize(const ArchiveEntryInfo& entry, uint32_t* size) {
  uint64_t dataOffset = 0;
  uint32_t wordA = 0;
  if (entry.blockIndex < 0 || !container_.GetBlockDataInfo(entry.blockIndex, &dataOffset, &wordA, nullptr)) {
    return false;
  }
  if (entry.stored) {
    *size = wordA;
    return true;
  }
  // Unlike FindChunk, this refuses a table with a partial last record, because the size is taken
  // from the last 16 bytes.
  if (wordA == 0 || wordA % ArchiveChunk::kRecordSize != 0) {
    return false;
  }
  SharedBlockRef table = GetDataView(dataOffset, wordA);
  if (table.IsEmpty()) {
    return false;
  }
  const uint8_t* last = table.Begin() + wordA - ArchiveChunk::kRecordSize;
  // The decoded size is where the last chunk ends: start 131072 and size 1000 give 132072. The
  // 64-bit sum cannot wrap before the range check.
  const int64_t end = int64_t{static_cast<int32_t>(ReadLe32(last + 4))} + ReadLe32(last + 8);
  if (end < 0 || end > 0x7FFFFFFF) {
    return false;
  }
  *size = static_cast<uint32_t>(end);
  return true;
}

SharedBlockRef BlockArchive::DecodeChunk(const ArchiveChunk& chunk) {
  // The decoder and the scratch buffer are shared by the readers, so the lock is held through the
  // read and the decoding.
  std::lock_guard<std::recursive_mutex> guard(decodeLock_);
  // The compressed bytes begin with the 5 property bytes, so a shorter chunk would make the input
  // size below wrap around.
  if (memory_ == nullptr || chunk.size == 0 || chunk.compressedSize < ArchiveChunk::kPropertyBytes ||
      uint64_t{chunk.fileOffset} + chunk.compressedSize > fileSize_) {
    return {};
  }
  auto* block = static_cast<uint8_t*>(memory_->FilemappedBlockAlloc(chunk.size));
  if (block == nullptr) {
    return {};
  }
  // The scratch buffer grows to the largest chunk met; the file bounds it.
  if (scratch_.size() < chunk.compressedSize) {
    scratch_.resize(chunk.compressedSize);
  }
  int read = 0;
  const bool decoded =
      chunkReader_.ReadAt(chunk.fileOffset, scratch_.data(), static_cast<int>(chunk.compressedSize), &read) &&
      static_cast<uint32_t>(read) == chunk.compressedSize &&
      decoder_->Decode(scratch_.data(), scratch_.data() + ArchiveChunk::kPropertyBytes,
                       chunk.compressedSize - ArchiveChunk::kPropertyBytes, block, chunk.size);
  if (!decoded) {
    memory_->FilemappedBlockFree(block, chunk.size);
    return {};
  }
  ++decodeCount_;
  // The reference has no block, so it does not own the memory. The caller must pass the bytes to
  // CacheInsert, as GetPiece does, or free them.
  return SharedBlockRef::Adopt(nullptr, block, block, block + chunk.size);
}

SharedBlock* BlockArchive::CacheLookup(uint32_t key) {
  return blockCache_.Lookup(key);
}

SharedBlock* BlockArchive::CacheInsert(uint8_t* begin, uint8_t* end, uint32_t key) {
  return blockCache_.Insert(begin, end, key);
}

} // namespace ostrellib::files
