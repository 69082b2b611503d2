/*
 * Builds block containers in memory and, on top of them, archives whose entries are stored whole
 * or cut into separately LZMA-coded chunks. ContainerBuilder keeps finished blocks in order and
 * puts a header in front at the end. ArchiveBuilder compresses entries as they are added, but can
 * fix chunk positions only in Build, once the blocks before them are known. The chunk tables
 * therefore come last in the archive.
 */
#include "tests/maps/ArchiveFixtures.h"

#include <lzma.h>

#include <algorithm>

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "tests/support/TempFolder.h"

namespace archive_fixtures {

// The first character becomes the lowest byte, so a tag written by PutLe32 reads as its text in
// the file: "FVER" is 0x52455646. The casts to uint8_t stop characters above 0x7F from spreading
// their sign bit.
uint32_t Tag(const char (&text)[5]) {
  return uint32_t(uint8_t(text[0])) | (uint32_t(uint8_t(text[1])) << 8) | (uint32_t(uint8_t(text[2])) << 16) |
         (uint32_t(uint8_t(text[3])) << 24);
}

void PutLe32(Bytes& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    out.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
}

Bytes LzmaEncode(const Bytes& data, uint32_t preset) {
  lzma_options_lzma options;
  if (lzma_lzma_preset(&options, preset)) {
    throw std::runtime_error("lzma preset");
  }
  // A dictionary no larger than the data: tests encode many small chunks,
  // and the encoder's set-up grows with its dictionary.
  const uint32_t wanted = static_cast<uint32_t>(std::max<size_t>(data.size(), LZMA_DICT_SIZE_MIN));
  options.dict_size = std::min(options.dict_size, wanted);
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  // The first five bytes are reserved for the properties, and the stream is written directly
  // behind them.
  Bytes out(5);
  uint32_t propsSize = 0;
  if (lzma_properties_size(&propsSize, &filters[0]) != LZMA_OK || propsSize != 5 ||
      lzma_properties_encode(&filters[0], out.data()) != LZMA_OK) {
    throw std::runtime_error("lzma properties");
  }
  lzma_stream stream = LZMA_STREAM_INIT;
  if (lzma_raw_encoder(&stream, filters) != LZMA_OK) {
    throw std::runtime_error("lzma encoder");
  }
  // The output buffer is never enlarged, so half the input size plus 1,024 bytes is left for data
  // that does not shrink.
  out.resize(5 + data.size() + data.size() / 2 + 1024);
  stream.next_in = data.data();
  stream.avail_in = data.size();
  stream.next_out = out.data() + 5;
  stream.avail_out = out.size() - 5;
  lzma_ret result = LZMA_OK;
  // All input is given at once with LZMA_FINISH, so the loop runs until the stream ends or an
  // error comes; running out of output space also counts as an error.
  while (result == LZMA_OK) {
    result = lzma_code(&stream, LZMA_FINISH);
  }
  if (result != LZMA_STREAM_END) {
    lzma_end(&stream);
    throw std::runtime_error("lzma encode");
  }
  out.resize(5 + stream.total_out);
  lzma_end(&stream);
  return out;
}

// The result depends on size and seed alone, so a test can regenerate what it expects. The state
// changes every 64 bytes, and within such a run the letter moves on by one every 7 bytes.
Bytes PatternBytes(size_t size, uint32_t seed) {
  Bytes out(size);
  uint32_t state = seed * 2654435761u + 1;
  for (size_t i = 0; i < size; ++i) {
    // Compressible but not trivial: runs of text-like bytes with some noise.
    if (i % 64 == 0) {
      state = state * 1103515245u + 12345u;
    }
    out[i] = static_cast<uint8_t>('a' + ((state >> 16) + i / 7) % 26);
  }
  return out;
}

std::string TempPath(const std::string& name) {
  // One folder for the whole run, removed when the program ends.
  static const lmv::testing::TempFolder folder;
  return folder / name;
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Writes type, block size, size of the fields, then fields and data. Naming a block "CHUNKS" with
// one word and 100 data bytes gives fields of 4 + 7 = 11, padded to 12, and a block size of 12 +
// 12 + 100 = 124. Only the fields are padded, so the next block may start at an unaligned offset.
void ContainerBuilder::AddBlock(uint32_t type, const std::vector<uint32_t>& words, const char* name,
                                const Bytes& data) {
  Bytes fields;
  for (uint32_t word : words) {
    PutLe32(fields, word);
  }
  if (name != nullptr) {
    for (const char* c = name; *c != 0; ++c) {
      fields.push_back(static_cast<uint8_t>(*c));
    }
    fields.push_back(0);
  }
  while (fields.size() % 4 != 0) {
    fields.push_back(0);
  }
  Bytes block;
  PutLe32(block, type);
  PutLe32(block, static_cast<uint32_t>(12 + fields.size() + data.size()));
  PutLe32(block, static_cast<uint32_t>(fields.size()));
  block.insert(block.end(), fields.begin(), fields.end());
  block.insert(block.end(), data.begin(), data.end());
  blocks_.push_back(std::move(block));
}

void ContainerBuilder::AddNamed(const char* name, const Bytes& data, uint32_t type) {
  AddBlock(type, {static_cast<uint32_t>(data.size())}, name, data);
}

void ContainerBuilder::AddNumbered(uint32_t id1, uint32_t id2, uint32_t id3, const Bytes& data) {
  AddBlock(0x300, {static_cast<uint32_t>(data.size()), id1, id2, id3, 0}, nullptr, data);
}

void ContainerBuilder::AddArchiveData(uint32_t id, const Bytes& data) {
  AddBlock(0x400, {static_cast<uint32_t>(data.size()), 0, id}, nullptr, data);
}

void ContainerBuilder::AddRawBlock(const Bytes& bytes) {
  blocks_.push_back(bytes);
}

// The file position at which the next added block will start. The header sizes must agree with
// what Build writes.
size_t ContainerBuilder::CurrentOffset() const {
  size_t offset = shortHeader_ ? 16 : 28;
  for (const Bytes& block : blocks_) {
    offset += block.size();
  }
  return offset;
}

Bytes ContainerBuilder::Build(uint32_t blockCountOverride) const {
  Bytes out;
  PutLe32(out, 'O' | ('S' << 8) | ('T' << 16) | ('m' << 24));
  PutLe32(out, shortHeader_ ? 16 : 28);
  // The number of header bytes after the first three words: the block count alone, or the count
  // and three more words.
  PutLe32(out, shortHeader_ ? 4 : 16);
  // An override changes only the stated count; the blocks themselves are all written.
  PutLe32(out, blockCountOverride != 0xFFFFFFFFu ? blockCountOverride : static_cast<uint32_t>(blocks_.size()));
  if (!shortHeader_) {
    PutLe32(out, 0x11223344);
    PutLe32(out, 0x55667788);
    PutLe32(out, 0x99AABBCC);
  }
  for (const Bytes& block : blocks_) {
    out.insert(out.end(), block.begin(), block.end());
  }
  return out;
}

// Gives the first entry with this id and throws when there is none, so callers need no null check.
// Adding entries may move them, which invalidates the pointer.
ArchiveBuilder::Entry* ArchiveBuilder::Find(uint32_t id) {
  for (Entry& entry : entries_) {
    if (entry.id == id) {
      return &entry;
    }
  }
  throw std::runtime_error("no such entry");
}

void ArchiveBuilder::AddStored(uint32_t id, Bytes data) {
  entries_.push_back(Entry{id, std::move(data), true, 0, 0, {}, {}, {}});
}

// Each piece is compressed on its own, so it can be decoded without the others. Ten bytes at chunk
// size 4 give starts 0, 4, 8 and sizes 4, 4, 2. The chunk size must not be 0, or the loop would
// not advance. File offsets stay 0 until Build.
void ArchiveBuilder::AddCompressed(uint32_t id, Bytes data, size_t chunkSize, uint32_t preset) {
  Entry entry{id, std::move(data), false, chunkSize, preset, {}, {}, {}};
  for (size_t start = 0; start < entry.data.size(); start += chunkSize) {
    const size_t size = std::min(chunkSize, entry.data.size() - start);
    Bytes piece(entry.data.begin() + static_cast<long>(start), entry.data.begin() + static_cast<long>(start + size));
    entry.encoded.push_back(LzmaEncode(piece, preset));
    entry.chunks.push_back(ChunkSpec{0, static_cast<int32_t>(start), static_cast<uint32_t>(size),
                                     static_cast<uint32_t>(entry.encoded.back().size())});
  }
  entries_.push_back(std::move(entry));
}

const std::vector<ChunkSpec>& ArchiveBuilder::Chunks(uint32_t id) const {
  return const_cast<ArchiveBuilder*>(this)->Find(id)->chunks;
}

std::vector<ChunkSpec>& ArchiveBuilder::MutableChunks(uint32_t id) {
  return Find(id)->chunks;
}

// The tail is used for compressed entries only; a stored entry has no table to extend.
void ArchiveBuilder::SetTableTail(uint32_t id, Bytes tail) {
  Find(id)->tail = std::move(tail);
}

Bytes ArchiveBuilder::Build() {
  ContainerBuilder container;
  // The list holds a pair of words for each stored entry: the block type that AddArchiveData uses,
  // and the id.
  Bytes storedList;
  for (const Entry& entry : entries_) {
    if (entry.stored) {
      PutLe32(storedList, 0x400);
      PutLe32(storedList, entry.id);
    }
  }
  container.AddNamed("STORED", storedList);
  for (const Entry& entry : entries_) {
    if (entry.stored) {
      container.AddArchiveData(entry.id, entry.data);
    }
  }
  // All chunks in one named block; their offsets follow from its data offset.
  const char* chunkBlockName = "CHUNKS";
  // Must be taken after the stored blocks and before the chunk block is added. With one stored
  // entry of 10 bytes: 28 for the header, 32 for the list block and 34 for the entry make 94, plus
  // 24 gives 118. A longer block name would change the 8.
  const size_t chunkDataOffset = container.CurrentOffset() + 12 + 4 + 8;  // size word, "CHUNKS\0" padded to 8
  Bytes chunkBytes;
  for (Entry& entry : entries_) {
    for (size_t i = 0; i < entry.encoded.size(); ++i) {
      // Offsets are filled in by the first Build only, so that a change made through MutableChunks
      // afterwards survives the next Build. Entries should all be added before the first call, as
      // later ones would not move the offsets already set.
      if (!entry.built) {
        entry.chunks[i].fileOffset = static_cast<uint32_t>(chunkDataOffset + chunkBytes.size());
      }
      chunkBytes.insert(chunkBytes.end(), entry.encoded[i].begin(), entry.encoded[i].end());
    }
    entry.built = true;
  }
  container.AddNamed(chunkBlockName, chunkBytes);
  for (const Entry& entry : entries_) {
    if (!entry.stored) {
      Bytes table;
      for (const ChunkSpec& chunk : entry.chunks) {
        PutLe32(table, chunk.fileOffset);
        PutLe32(table, static_cast<uint32_t>(chunk.start));
        PutLe32(table, chunk.size);
        PutLe32(table, chunk.compressedSize);
      }
      table.insert(table.end(), entry.tail.begin(), entry.tail.end());
      container.AddArchiveData(entry.id, table);
    }
  }
  return container.Build();
}

} // namespace archive_fixtures
