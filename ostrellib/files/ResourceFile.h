// A read-only resource container: sound clips and images are named blocks
// (0x100), records are numbered blocks (0x300) read value by value. Each
// container serves its blocks either straight from a whole-file mapping or
// copied into its stream.
//
// Sounds and images are handed to the display engine's loaders (the clip and
// the image record implement the loader interfaces), in mapped mode with the
// block's length, in stream mode as the stream of the block's bytes.
//
// In mapped mode the typed readers stop at the end of the current block: a
// value that would cross it reads as 0 and nothing moves, as in stream mode.
#pragma once

#include <cstdint>
#include <map>

#include "ostrellib/core/Astream.h"
#include "ostrellib/files/MemoryMappedFile.h"
#include "ostrellib/files/OstFile.h"

class SoundLoader;
class ImageLoader;

class ResourceFile : public OstFile {
public:
  explicit ResourceFile(bool mapped);
  ~ResourceFile();

  // Opens the container; in mapped mode the whole directory is read so that
  // the cached lookups find every block.
  bool Open(const char* path);

  bool OpenBlock(uint32_t id1, uint32_t id2, uint32_t id3);
  bool LoadSound(SoundLoader* sound, const char* name);
  bool LoadImage(ImageLoader* image, const char* name);

  uint8_t ReadByte();
  uint16_t ReadWord();
  uint32_t ReadDword();
  uint8_t PeekOptionalByte();
  static bool ReadStreamDword(Astream* stream, uint32_t* out);

  bool MapBlock(const OstBlockEntry& entry);
  void ClearCache();

  bool IsMapped() const { return mapped_; }
  const ostrellib::files::MemoryMappedFile& Mapping() const { return mapping_; }
  Astream& Stream() { return stream_; }
  // Bytes left in the current block (mapped mode).
  uint32_t MappedBytesLeft() const;
  // Bytes left in the current block in either mode.
  uint64_t BytesLeft() const;
  // Copies up to `count` of the next bytes of the current block without
  // consuming them; returns how many it copied.
  uint32_t Peek(uint8_t* out, uint32_t count);

private:
  // Stream mode: copies the block's data into the stream.
  bool CopyBlockToStream(int index);
  // The next `count` bytes as a little-endian value, or 0 when fewer are left.
  uint32_t ReadValue(int count);

  bool mapped_;
  ostrellib::files::MemoryMappedFile mapping_;
  const uint8_t* readPointer_ = nullptr;
  const uint8_t* blockEnd_ = nullptr;
  std::map<uint64_t, OstBlockEntry> entryMap_;
  Astream stream_;
};
