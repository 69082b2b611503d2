// A read-only stream buffer over one entry of an archive, so that an
// std::istream can read it: a stored entry is one piece (a view of the
// mapping or of the file copy), a compressed entry one decoded chunk at a
// time. Pieces are counted references into the shared block cache.
#pragma once

#include <cstdint>
#include <streambuf>

#include "ostrellib/files/BlockArchive.h"
#include "ostrellib/files/SharedBlockCache.h"

namespace ostrellib::files {

class ArchiveReadBuffer : public std::basic_streambuf<char> {
public:
  ArchiveReadBuffer();
  // Opens the entry; `id` points at the entry id and a second word that is carried.
  ArchiveReadBuffer(BlockArchive* archive, const uint32_t* id);
  ~ArchiveReadBuffer() override;
  ArchiveReadBuffer(const ArchiveReadBuffer&) = delete;
  ArchiveReadBuffer& operator=(const ArchiveReadBuffer&) = delete;

  bool Open(BlockArchive* archive, const uint32_t* id);

  BlockArchive* Archive() const { return archive_; }
  const ArchiveEntryInfo& Entry() const { return entry_; }
  uint32_t Position() const { return position_; }

protected:
  int_type underflow() override;
  // The refill: fetches the piece at the position.
  int sync() override;
  pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode mode) override;
  pos_type seekpos(pos_type target, std::ios_base::openmode mode) override;
  std::basic_streambuf<char>* setbuf(char* buffer, std::streamsize size) override;

private:
  void ClearPiece();

  BlockArchive* archive_ = nullptr;
  uint32_t position_ = 0;
  SharedBlockRef piece_;
  ArchiveEntryInfo entry_;
};

} // namespace ostrellib::files
