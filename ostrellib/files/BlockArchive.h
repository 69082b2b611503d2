// An archive: a block container whose data blocks (type 0x400, identified by
// a four-character tag) are its entries, each stored whole or LZMA-compressed
// in chunks. Decoded chunks and the in-memory copy of an unmapped archive are
// shared through the block cache.
//
// Every size and offset taken from the file is checked against the block and
// the file before it is used: a malformed archive reads as empty, never
// outside the mapping, the file copy or the scratch buffer.
//
// Threads: the owner opens and closes the archive; in between, readers on
// several threads may open and read entries at once (the container's lookups
// are guarded, file data is read at its offsets, decoding is serialised).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "ostrellib/files/Afile.h"
#include "ostrellib/files/MemoryMappedFile.h"
#include "ostrellib/files/OstFile.h"
#include "ostrellib/files/SharedBlockCache.h"

namespace ostrellib::system {
class AmemoryManager;
}

namespace ostrellib::files {

class LzmaChunkDecoder;

// The open entry of an archive read buffer.
struct ArchiveEntryInfo {
  uint64_t dataOffset = ~uint64_t{0};
  uint32_t id = 0;
  uint32_t secondId = 0;
  uint32_t type = ~uint32_t{0};
  uint32_t size = 0;
  int32_t blockIndex = -1;
  bool stored = false;
};

// One record of a compressed entry's chunk table.
struct ArchiveChunk {
  static constexpr uint32_t kNoChunk = 0xFFFFFFFFu;
  static constexpr uint32_t kRecordSize = 16;
  static constexpr uint32_t kPropertyBytes = 5;

  uint32_t fileOffset = kNoChunk;
  int32_t start = 0;
  uint32_t size = 0;
  uint32_t compressedSize = 0;
};

class BlockArchive {
public:
  // The cache key of the whole-file copy.
  static constexpr uint32_t kWholeFileKey = 0xFFFFFFFFu;
  // The named block that lists the stored entries as {u32 type, u32 id} records.
  static constexpr const char* kStoredListName = "STORED";

  // Without arguments the process-wide cache and memory manager are used.
  BlockArchive();
  BlockArchive(SharedBlockCache* cache, system::AmemoryManager* memory);
  ~BlockArchive();
  BlockArchive(const BlockArchive&) = delete;
  BlockArchive& operator=(const BlockArchive&) = delete;

  // Opens the container, the chunk reader and (when `mapped`) the mapping, and
  // finds the stored list.
  bool Open(const char* path, bool mapped);
  void Close();

  bool OpenEntry(const uint32_t* id, ArchiveEntryInfo* entry);
  bool IsStored(uint32_t id);
  // A view of `length` bytes at the data offset: block and begin set; empty
  // when the bytes do not lie inside the file.
  SharedBlockRef GetDataView(uint64_t dataOffset, uint32_t length);
  SharedBlockRef GetPiece(const ArchiveEntryInfo& entry, uint32_t position);
  bool FindChunk(const ArchiveEntryInfo& entry, uint32_t position, ArchiveChunk* chunk);
  bool GetEntrySize(const ArchiveEntryInfo& entry, uint32_t* size);
  // Decodes one chunk into a memory-manager block; empty on any failure.
  SharedBlockRef DecodeChunk(const ArchiveChunk& chunk);

  SharedBlock* CacheLookup(uint32_t key);
  SharedBlock* CacheInsert(uint8_t* begin, uint8_t* end, uint32_t key);

  OstFile& Container() { return container_; }
  MemoryMappedFile& Mapping() { return mapping_; }
  ArchiveBlockCache& BlockCache() { return blockCache_; }
  uint32_t StoredListOffset() const { return storedListOffset_; }
  uint32_t StoredListSize() const { return storedListSize_; }
  // Chunks decoded so far (each decode, cached or not).
  uint64_t DecodeCount() const { return decodeCount_.load(); }

private:
  // The in-memory copy of an unmapped archive, read once; null on failure.
  SharedBlock* LoadWholeFile();

  OstFile container_;
  MemoryMappedFile mapping_;
  Afile chunkReader_;
  system::AmemoryManager* memory_;
  ArchiveBlockCache blockCache_;
  std::recursive_mutex decodeLock_;
  std::vector<uint8_t> scratch_;
  std::unique_ptr<LzmaChunkDecoder> decoder_;
  uint32_t storedListSize_ = 0;
  uint32_t storedListOffset_ = 0;
  uint64_t fileSize_ = 0;
  std::atomic<uint64_t> decodeCount_{0};
};

} // namespace ostrellib::files
