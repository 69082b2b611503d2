// A file read from front to back, with errors as Win32 codes. A stand-in
// for the library's file class where only sequential reading is needed.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

class SequentialFile {
public:
  SequentialFile() = default;
  ~SequentialFile();
  SequentialFile(const SequentialFile&) = delete;
  SequentialFile& operator=(const SequentialFile&) = delete;

  // False with LastError() (and the thread's last error) set on failure.
  bool Open(const std::string& path);
  // Bytes read (0 at the end), or -1 with LastError() set.
  int32_t Read(void* buffer, int32_t length);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  uint32_t LastError() const { return lastError_; }

private:
  int fd_ = -1;
  uint32_t lastError_ = 0;
};

} // namespace platform
