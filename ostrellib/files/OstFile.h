// The block container file: a header, then typed blocks back to back (named
// data blocks, numbered blocks, archive data blocks). The directory of block
// headers is read lazily, only as far as a lookup needs.
//
// Every header read is checked against the bytes read, the block and the
// file: a malformed container makes lookups fail cleanly (error 7), never
// read outside a block or the file.
//
// Threads: the owner opens, changes and closes the container. In between,
// readers on several threads may look blocks up at once: the lazy directory
// is guarded by a lock and headers are read at their offsets, never through
// the shared file position (SeekToBlockData, which moves it, is for a single
// reader).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "ostrellib/debug/Log.h"
#include "ostrellib/files/Afile.h"

LMV_DECLARE_LOG_MODULE(g_logOstFile);

// One block header as the directory holds it.
struct OstBlockEntry {
  static constexpr int kNameSize = 80;

  uint32_t type = 0;
  uint64_t offset = 0;
  uint32_t length = 0;
  uint32_t fieldSize = 0;
  uint32_t wordA = 0;
  uint32_t wordB = 0;
  uint32_t wordC = 0;
  uint32_t wordD = 0;
  uint32_t wordE = 0;
  char name[kNameSize] = {};
};

class OstFile : public Afile {
public:
  static constexpr int kErrorHeader = 7;
  static constexpr uint32_t kTypeNamed = 0x100;
  static constexpr uint32_t kTypeNamedPair = 0x200;
  static constexpr uint32_t kTypeNumbered = 0x300;
  static constexpr uint32_t kTypeArchiveData = 0x400;
  static constexpr uint32_t kTypeValue = 0x500;
  static constexpr uint32_t kTypeGroupHead = 0x600;
  static constexpr uint32_t kTypeHidden = 0x80000000u;
  static constexpr int kMaxHeaderBytes = 100;
  static constexpr uint32_t kShortHeaderSize = 16;
  static constexpr uint32_t kLongHeaderSize = 28;

  // "OST" and one of the letters m, f, i, s as a little-endian word.
  static constexpr uint32_t Signature(char letter) {
    return 'O' | ('S' << 8) | ('T' << 16) | (static_cast<uint32_t>(static_cast<uint8_t>(letter)) << 24);
  }
  static bool IsSignature(uint32_t type);

  OstFile();
  ~OstFile();

  // Opens an existing container and reads its header at offset 0 (nothing of
  // the directory). `writable` opens it for writing the header back.
  bool Open(const char* path, bool writable = false);

  // The first block of the group whose name matches (null: any); groups 0x100 and 0x200.
  bool FindBlok(uint32_t group, const char* name, int* index);
  // The first block of the group whose number matches: id1 of 0x300, the id of 0x400.
  bool FindBlok(uint32_t group, uint32_t number, int* index);
  bool FindBlokByIds(uint32_t id1, uint32_t id2, uint32_t id3, int* index);
  // Cached forms: search the entry cache (filled as headers are read).
  bool FindBlok(const char* name, OstBlockEntry* out);
  bool FindCachedBlokByIds(uint32_t id1, uint32_t id2, uint32_t id3, OstBlockEntry* out);

  uint64_t GetBlockOffset(int index);
  // Positions the file at the block's data and returns its word A; 0 on failure.
  uint32_t SeekToBlockData(int index);
  bool GetBlockDataInfo(int index, uint64_t* dataOffset, uint32_t* wordA, uint32_t* wordB);
  // The directory entry of a block, loading the directory that far.
  bool GetEntry(int index, OstBlockEntry* out);
  // Reads every block header (fills the entry cache for the cached lookups).
  bool LoadWholeDirectory();

  // Writes a changed header back first; false (file left open) when that fails.
  bool Close();

  // Marks the header to be written back on close; refused for a short header,
  // which the long header written back would overrun.
  bool MarkHeaderChanged();
  void SetRefused(bool refused) { refused_ = refused; }
  bool Refused() const { return refused_; }

  uint32_t SignatureWord() const { return signature_; }
  uint32_t BlockCount() const { return blockCount_; }
  uint32_t Loaded() const;
  bool IsShortHeader() const { return shortHeader_; }
  bool IsDirty() const { return dirty_; }
  uint32_t HeaderValue32() const { return headerValue32_; }
  uint64_t HeaderValue64() const { return headerValue64_; }
  void SetHeaderValues(uint32_t value32, uint64_t value64);

  // Encodes a header (the inverse of parsing); the entry's field size and
  // length are adjusted to the encoded field size. Returns the byte count.
  int EncodeBlockHeader(OstBlockEntry& entry, uint8_t* out) const;

private:
  bool ReadBlockHeader(uint64_t offset, OstBlockEntry* out);
  bool ParseBlockHeader(const uint8_t* bytes, int count, uint64_t offset, OstBlockEntry* out);
  bool WriteFileHeader(const uint8_t* bytes, int count);
  bool FlushHeader();
  bool MatchesKey(const OstBlockEntry& entry, uint32_t group, const char* name, uint32_t number, bool nullKey) const;
  bool Find(uint32_t group, const char* name, uint32_t number, bool nullKey, int* index);
  bool LoadEntry(uint32_t index);
  bool LoadDirectoryUpTo(uint32_t index);
  uint64_t GetEntryOffset(uint32_t index) const;
  void Fail();

  uint32_t signature_ = 0;
  uint32_t blockCount_ = 0;
  // The file's size when it was opened (headers are checked against it).
  uint64_t fileSize_ = 0;
  // Guards the directory and the entry cache below, which lookups fill.
  mutable std::mutex directoryLock_;
  uint32_t loaded_ = 0;
  uint64_t headerValue64_ = 0;
  uint32_t headerValue32_ = 0;
  std::vector<OstBlockEntry> directory_;  // the entries read so far, in file order
  bool dirty_ = false;
  bool shortHeader_ = false;
  std::unordered_map<uint32_t, std::vector<OstBlockEntry>> entryCache_;
  bool refused_ = false;
};
