/*
 * Wraps a C file in 64-bit positions and reports failures as 0 or false. No method takes the
 * mutex, so holders sharing the stream must lock it around a seek and its read.
 */
#include "agent/FileStream.h"

#include <limits>

namespace agent {

FileStream::FileStream(std::FILE* file) : file_(file) {
  if (file_ && std::fseek(file_, 0, SEEK_END) == 0) {
    const long end = std::ftell(file_);
    size_ = end > 0 ? static_cast<uint64_t>(end) : 0;
  }
}

FileStream::~FileStream() {
  if (file_) std::fclose(file_);
}

size_t FileStream::Read(void* buffer, size_t count) {
  if (!file_ || count == 0) return 0;
  return std::fread(buffer, 1, count, file_);
}

size_t FileStream::ReadAt(void* buffer, uint64_t position, size_t count) {
  return Seek(position) ? Read(buffer, count) : 0;
}

bool FileStream::Seek(uint64_t position) {
  // Checked before the cast: with a 32-bit long, positions from 2147483648 up are refused.
  if (!file_ || position > static_cast<uint64_t>(std::numeric_limits<long>::max())) return false;
  return std::fseek(file_, static_cast<long>(position), SEEK_SET) == 0;
}

uint64_t FileStream::Tell() const {
  if (!file_) return 0;
  const long position = std::ftell(file_);
  return position > 0 ? static_cast<uint64_t>(position) : 0;
}

} // namespace agent
