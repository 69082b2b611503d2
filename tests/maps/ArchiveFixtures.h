// Test writers of block containers and archives (stored and LZMA-chunked entries).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace archive_fixtures {

using Bytes = std::vector<uint8_t>;

uint32_t Tag(const char (&text)[5]);
void PutLe32(Bytes& out, uint32_t value);
// Raw LZMA: the 5 property bytes, then the stream.
Bytes LzmaEncode(const Bytes& data, uint32_t preset = 1);
Bytes PatternBytes(size_t size, uint32_t seed);
// The path of `name` in a temporary folder of this run (removed at its end).
std::string TempPath(const std::string& name);
void WriteFile(const std::string& path, const Bytes& bytes);

// A container: header, then blocks back to back.
class ContainerBuilder {
public:
  explicit ContainerBuilder(bool shortHeader = false) : shortHeader_(shortHeader) {}
  // A block with the given type, type-specific words, name (none when null) and data.
  void AddBlock(uint32_t type, const std::vector<uint32_t>& words, const char* name, const Bytes& data);
  void AddNamed(const char* name, const Bytes& data, uint32_t type = 0x100);
  void AddNumbered(uint32_t id1, uint32_t id2, uint32_t id3, const Bytes& data);
  void AddArchiveData(uint32_t id, const Bytes& data);
  // Raw bytes counted as one block (for malformed headers).
  void AddRawBlock(const Bytes& bytes);
  size_t CurrentOffset() const;
  Bytes Build(uint32_t blockCountOverride = 0xFFFFFFFFu) const;

private:
  bool shortHeader_;
  std::vector<Bytes> blocks_;
};

// One chunk of a compressed entry as written.
struct ChunkSpec {
  uint32_t fileOffset;
  int32_t start;
  uint32_t size;
  uint32_t compressedSize;
};

// An archive: the stored list, stored entries, one block with every chunk, then the chunk tables.
class ArchiveBuilder {
public:
  void AddStored(uint32_t id, Bytes data);
  void AddCompressed(uint32_t id, Bytes data, size_t chunkSize, uint32_t preset = 1);
  Bytes Build();
  // The chunk records of an entry, valid after Build.
  const std::vector<ChunkSpec>& Chunks(uint32_t id) const;
  // Lets a test damage a table record before Build writes it.
  std::vector<ChunkSpec>& MutableChunks(uint32_t id);
  // Appended to a table after its records (for tables of the wrong size).
  void SetTableTail(uint32_t id, Bytes tail);

private:
  struct Entry {
    uint32_t id;
    Bytes data;
    bool stored;
    size_t chunkSize;
    uint32_t preset;
    std::vector<Bytes> encoded;
    std::vector<ChunkSpec> chunks;
    Bytes tail;
    bool built = false;
  };
  Entry* Find(uint32_t id);
  std::vector<Entry> entries_;
};

} // namespace archive_fixtures
