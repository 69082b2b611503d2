// A lockable read stream over an open C file, shared by the archive's file
// entries; the file is closed when the last holder lets go.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>

namespace agent {

class FileStream {
 public:
  // Takes ownership of `file`; measures its size once (leaving the position
  // at the end).
  explicit FileStream(std::FILE* file);
  ~FileStream();
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  uint64_t Size() const { return size_; }
  // Bytes actually read (fewer at the end of the file or on an error).
  size_t Read(void* buffer, size_t count);
  size_t ReadAt(void* buffer, uint64_t position, size_t count);
  bool Seek(uint64_t position);
  uint64_t Tell() const;

  std::recursive_mutex& Mutex() { return mutex_; }

 private:
  std::recursive_mutex mutex_;
  std::FILE* file_;
  uint64_t size_ = 0;
};

} // namespace agent
