// The file primitives of the library's file layer: open, read, write,
// position, attributes, folders, moving, free space and folder searches.
// Failures return false (or the invalid value) and set the per-thread last
// error to the Windows code a caller would test (ErrorCodes.h).
//
// Read-only is the owner's write bit. Because the kernel ignores write bits
// for root, this layer checks the bit itself before writing to, truncating or
// deleting a file and fails with access denied (5), as Windows would.
// Nothing here follows a symbolic link when deleting or changing attributes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

using FileHandle = int;
constexpr FileHandle kInvalidFileHandle = -1;

enum class FileDisposition {
  kOpenExisting,  // fails when the file is missing
  kOpenAlways,    // creates a missing file, keeps an existing one
  kCreateAlways,  // creates a missing file, truncates an existing one
  kCreateNew,     // creates a file where nothing exists, a symbolic link included (else 80)
};

enum FileAttribute : uint32_t {
  kFileAttributeReadOnly = 0x1,
  kFileAttributeDirectory = 0x10,
  kFileAttributeNormal = 0x80,
  kFileAttributeReparsePoint = 0x400,  // a symbolic link
};
constexpr uint32_t kInvalidFileAttributes = 0xFFFFFFFFu;

enum class SeekOrigin { kBegin, kCurrent, kEnd };

FileHandle OpenFile(const char* path, bool write, FileDisposition disposition);
void CloseFile(FileHandle handle);
// A read of 0 bytes at the end of the file is a success.
bool ReadFile(FileHandle handle, void* buffer, uint32_t count, uint32_t* bytesRead);
// Reads at `offset`, leaving the file position alone: several threads may
// read one handle at once. Fewer bytes than asked only at the end of the file.
bool ReadFileAt(FileHandle handle, void* buffer, uint32_t count, uint64_t offset, uint32_t* bytesRead);
// Writing fewer bytes than asked is a failure (disk full: 112); *bytesWritten says how many went.
bool WriteFile(FileHandle handle, const void* buffer, uint32_t count, uint32_t* bytesWritten);
// Moves the file position; the new position, or -1 on failure.
int64_t SetFilePointer(FileHandle handle, int64_t distance, SeekOrigin origin);
bool GetFileSize(FileHandle handle, uint64_t* size);
// Cuts the file at its current position.
bool SetEndOfFile(FileHandle handle);
// Writes the file's data through to the disk.
bool FlushFile(FileHandle handle);

// Attributes of a path, following a symbolic link; kInvalidFileAttributes when it does not exist.
uint32_t GetFileAttributes(const char* path);
// Attributes of the path itself: a symbolic link is reported as kFileAttributeReparsePoint,
// also when the name ends in '/'.
uint32_t GetLinkAttributes(const char* path);
// Only kFileAttributeReadOnly has an effect (it clears or sets the owner's write bit);
// a symbolic link is left alone (success, its target is not touched), also
// when its name ends in '/'.
bool SetFileAttributes(const char* path, uint32_t attributes);

// Deletes a file or a symbolic link (never its target); fails on folders.
bool DeleteFile(const char* path);
// Removes an empty folder; a symbolic link is not a folder.
bool RemoveDirectory(const char* path);
bool CreateDirectory(const char* path);
// Moves a file or folder; fails with 183 when the destination exists.
bool MoveFile(const char* from, const char* to);
// Moves a file over an existing one in one step (a read-only destination fails with 5).
bool ReplaceFile(const char* from, const char* to);

// Bytes free for the calling user and in all on the file system of the path;
// false when the path cannot be examined.
bool GetDiskSpace(const char* path, uint64_t* freeBytes, uint64_t* totalBytes);

// One entry of a folder search.
struct FindEntry {
  std::string name;  // the entry's own name, without its folder
  uint32_t attributes = 0;
  uint64_t size = 0;
};

// A folder search over a pattern "folder/name-pattern" where the name pattern
// may hold '*' and '?' (ASCII letters match regardless of case, "*.*" matches
// every name). Entries come in byte order of their names, "." and ".." never.
class FindSearch {
public:
  // Null with the last error set when nothing matches (2) or the folder is missing (3).
  static std::unique_ptr<FindSearch> Start(const char* pattern);
  // The next entry; false (last error 18) when the search is done.
  bool Next(FindEntry* entry);

private:
  std::vector<FindEntry> entries_;
  size_t next_ = 0;
};

// Whether a name matches a wildcard pattern ('*', '?', ASCII case ignored).
bool WildcardMatch(const char* pattern, const char* name);

// Test seam: after `bytes` more bytes, every write fails with disk full (112);
// a negative value turns the fault off.
void SetWriteFaultAfterBytes(int64_t bytes);

} // namespace platform
