/*
 * Serves an archive entry to a standard stream one piece at a time. position_ is the entry offset
 * just past the get area, so the reader's own offset is position_ minus the unread bytes. Reads
 * and seeks outside the current area go through sync, which fetches the piece at position_ and
 * moves position_ to that piece's end. piece_ holds the reference behind the get area, so the two
 * are replaced or cleared together.
 */
#include "ostrellib/files/ArchiveReadBuffer.h"

namespace ostrellib::files {

namespace {
// setg wants non-const pointers. The bytes may lie in a mapping or a shared block, so nothing may
// write through them.
char* AsChars(const uint8_t* bytes) {
  return reinterpret_cast<char*>(const_cast<uint8_t*>(bytes));
}
const std::streampos kInvalid(std::streamoff(-1));
} // namespace

ArchiveReadBuffer::ArchiveReadBuffer() = default;

ArchiveReadBuffer::ArchiveReadBuffer(BlockArchive* archive, const uint32_t* id) {
  archive_ = archive;
  if (archive_ == nullptr || !archive_->OpenEntry(id, &entry_)) {
    archive_ = nullptr;
  }
}

ArchiveReadBuffer::~ArchiveReadBuffer() = default;

void ArchiveReadBuffer::ClearPiece() {
  piece_.Clear();
  setg(nullptr, nullptr, nullptr);
}

bool ArchiveReadBuffer::Open(BlockArchive* archive, const uint32_t* id) {
  // Opening the entry that is already open keeps the position and the get area, so reading goes on
  // where it stood. Only the first id word is compared.
  if (archive_ != nullptr && archive_ == archive && id != nullptr && entry_.id == id[0] &&
      entry_.type == OstFile::kTypeArchiveData) {
    return true;
  }
  archive_ = archive;
  ClearPiece();
  position_ = 0;
  if (archive_ == nullptr || !archive_->OpenEntry(id, &entry_)) {
    archive_ = nullptr;
    return false;
  }
  return true;
}

ArchiveReadBuffer::int_type ArchiveReadBuffer::underflow() {
  if (gptr() != nullptr && gptr() < egptr()) {
    return traits_type::to_int_type(*gptr());
  }
  if (archive_ == nullptr || sync() != 0) {
    return traits_type::eof();
  }
  // A successful sync leaves at least one unread byte, so gptr() can be read here.
  return traits_type::to_int_type(*gptr());
}

int ArchiveReadBuffer::sync() {
  if (archive_ == nullptr) {
    return -1;
  }
  piece_ = archive_->GetPiece(entry_, position_);
  if (piece_.IsEmpty() || piece_.Current() >= piece_.End()) {
    piece_.Clear();
    setg(nullptr, nullptr, nullptr);
    return -1;
  }
  // The area starts at the piece's beginning, not at the position, so a later seek backwards
  // within the piece needs no fetch.
  setg(AsChars(piece_.Begin()), AsChars(piece_.Current()), AsChars(piece_.End()));
  // Position 250 in a piece covering 200 to 299 has 50 unread bytes, so position_ becomes 300,
  // where the next piece starts.
  position_ += static_cast<uint32_t>(piece_.End() - piece_.Current());
  return 0;
}

ArchiveReadBuffer::pos_type ArchiveReadBuffer::seekoff(off_type offset, std::ios_base::seekdir direction,
                                                       std::ios_base::openmode mode) {
  switch (direction) {
    case std::ios_base::beg:
      return seekpos(pos_type(offset), mode);
    case std::ios_base::cur: {
      if (archive_ == nullptr) {
        return kInvalid;
      }
      if (gptr() == nullptr && sync() != 0) {
        return kInvalid;
      }
      if (offset == 0) {
        // A pure query: telling the position just past the last byte must not fail.
        return pos_type(off_type(position_) - (egptr() - gptr()));
      }
      // With position_ 300, 20 unread bytes and offset -5, the target is 300 - 20 - 5 = 275.
      return seekpos(pos_type(off_type(position_) - (egptr() - gptr()) + offset), mode);
    }
    case std::ios_base::end: {
      uint32_t size = 0;
      if (archive_ == nullptr || !archive_->GetEntrySize(entry_, &size)) {
        return kInvalid;
      }
      if (offset == 0) {
        // The end is where the entry's size is reported; nothing can be read there.
        seekpos(pos_type(off_type(size)), mode);
        // The seek above finds no piece at the end, but it leaves position_ there and the get area
        // empty, so the next read reports the end.
        return pos_type(off_type(size));
      }
      return seekpos(pos_type(off_type(size) + offset), mode);
    }
    default:
      return kInvalid;
  }
}

ArchiveReadBuffer::pos_type ArchiveReadBuffer::seekpos(pos_type target, std::ios_base::openmode) {
  if (archive_ == nullptr) {
    return kInvalid;
  }
  const off_type wanted = off_type(target);
  // Checked before the cast below, because position_ has only 32 bits.
  if (wanted < 0 || wanted > 0xFFFFFFFFll) {
    return kInvalid;
  }
  if (eback() != nullptr) {
    // With position_ 300 and an area of 100 bytes, the area starts at 200. A seek to 250 then only
    // moves the read pointer 50 bytes in; position_ stays, as it marks the area's end.
    const off_type areaStart = off_type(position_) - (egptr() - eback());
    if (wanted >= areaStart && wanted < off_type(position_)) {
      setg(eback(), eback() + (wanted - areaStart), egptr());
      return target;
    }
  }
  position_ = static_cast<uint32_t>(wanted);
  if (sync() != 0) {
    return kInvalid;
  }
  return target;
}

std::basic_streambuf<char>* ArchiveReadBuffer::setbuf(char*, std::streamsize) {
  return nullptr;
}

} // namespace ostrellib::files
