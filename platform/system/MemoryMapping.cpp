/*
 * Wraps mmap and munmap for read-only file views and private anonymous memory, and turns a failed
 * mapping into null plus the thread's last error. The caller has to keep the size, since unmapping
 * needs it again.
 */
#include "platform/system/MemoryMapping.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/system/ErrorCodes.h"

namespace platform {

namespace {
constexpr uint32_t kErrorFileInvalid = 1006;
}

bool CanMapFile(int fileHandle) {
  struct stat info {};
  if (fstat(fileHandle, &info) != 0) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  if (info.st_size <= 0) {
    SetLastError(kErrorFileInvalid);
    return false;
  }
  return true;
}

const void* MapFileView(int fileHandle, uint64_t size) {
  // mmap refuses a zero length; checking first gives the same code that CanMapFile sets for an
  // empty file.
  if (size == 0) {
    SetLastError(kErrorFileInvalid);
    return nullptr;
  }
  void* view = mmap(nullptr, size, PROT_READ, MAP_SHARED, fileHandle, 0);
  if (view == MAP_FAILED) {
    SetLastErrorFromErrno(errno);
    return nullptr;
  }
  return view;
}

bool UnmapFileView(const void* view, uint64_t size) {
  if (munmap(const_cast<void*>(view), size) != 0) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  return true;
}

void* ReserveMemory(size_t size) {
  if (size == 0) {
    SetLastError(kErrorInvalidParameter);
    return nullptr;
  }
  // MAP_NORESERVE sets no swap aside for the range, so a large reservation costs little until its
  // pages are written.
  void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (memory == MAP_FAILED) {
    SetLastErrorFromErrno(errno);
    return nullptr;
  }
  return memory;
}

void ReleaseMemory(void* memory, size_t size) {
  if (memory != nullptr) {
    munmap(memory, size);
  }
}

} // namespace platform
