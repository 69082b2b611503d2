// A whole file mapped read-only into memory, so that container blocks,
// message catalogues and archives can be read in place.
#pragma once

#include <cstdint>

#include "ostrellib/debug/Log.h"
#include "ostrellib/files/Afile.h"

namespace ostrellib::files {

LMV_DECLARE_LOG_MODULE(g_logMemoryMappedFile);

class MemoryMappedFile : public Afile {
public:
  MemoryMappedFile() = default;
  ~MemoryMappedFile();

  // Maps the whole file (a previous mapping is dropped first). Files of
  // 4 GiB or more are refused: only 32-bit sizes can be described.
  bool Open(const char* path);
  // Unmaps the view, then closes the file.
  void Close();

  const uint8_t* View() const { return view_; }
  uint32_t Size() const { return size_; }
  bool IsMapped() const { return view_ != nullptr; }

private:
  const uint8_t* view_ = nullptr;
  uint32_t size_ = 0;
  bool mapping_ = false;
};

} // namespace ostrellib::files
