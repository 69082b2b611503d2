// An archive read buffer over one map section that also hands out the bytes
// of its current piece, so that records can be decoded where they lie.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ostrellib/files/ArchiveReadBuffer.h"

class SectionBuffer : public ostrellib::files::ArchiveReadBuffer {
public:
  using ArchiveReadBuffer::ArchiveReadBuffer;

  // Moves to the offset; false when it lies outside the section.
  bool SeekTo(uint32_t offset) {
    return pubseekpos(static_cast<std::streamoff>(offset)) == std::streampos(static_cast<std::streamoff>(offset));
  }
  // The bytes of the current piece from the read position on.
  const uint8_t* Current() const { return reinterpret_cast<const uint8_t*>(gptr()); }
  size_t Available() const { return static_cast<size_t>(egptr() - gptr()); }
  // Copies up to `count` bytes from the read position on; the number copied.
  size_t Read(void* out, size_t count) {
    return static_cast<size_t>(sgetn(static_cast<char*>(out), static_cast<std::streamsize>(count)));
  }
  // The section's size in bytes; 0 when unknown.
  uint32_t SectionSize() {
    const std::streampos end = pubseekoff(0, std::ios_base::end);
    return end == std::streampos(-1) ? 0 : static_cast<uint32_t>(std::streamoff(end));
  }
};
