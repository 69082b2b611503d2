// Read-only whole-file views and anonymous memory reservations: what the
// library's memory-mapped files and its memory manager stand on.
// Failures return null or false and set the per-thread last error.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Checks that the open file (a descriptor of the file layer) can be mapped:
// an empty file cannot (1006, the file is invalid), nor one whose size cannot be read.
bool CanMapFile(int fileHandle);
// Maps `size` bytes of the file from offset 0, read-only and shared; null on failure.
const void* MapFileView(int fileHandle, uint64_t size);
// Unmaps a view made by MapFileView with the same size.
bool UnmapFileView(const void* view, uint64_t size);

// Reserves `size` bytes of zeroed, readable and writable memory that is
// backed by pages only when touched; null on failure.
void* ReserveMemory(size_t size);
void ReleaseMemory(void* memory, size_t size);

} // namespace platform
