// Afile: the library's file. A file handle with its path, a 512-byte
// read-ahead buffer for byte-wise reading with a one-byte unget, block reads
// and writes, a 32-bit position, and a running folder enumeration.
//
// Results are booleans; the reason stays in LastError(): 2 no file name,
// 3 open, read, write or position failure (later successes do not clear it).
#pragma once

#include <cstdint>
#include <ios>
#include <memory>

#include "ostrellib/core/Astring.h"
#include "platform/system/FileApi.h"

class Afile {
public:
  static constexpr int kBufferSize = 512;

  enum ErrorCode : int { kErrorNone = 0, kErrorNoName = 2, kErrorIo = 3 };
  enum OpenMode : int { kModeNone = 0, kModeRead = 1, kModeReadWrite = 2, kModeCreate = 3, kModeReadForMapping = 4 };

  Afile();
  explicit Afile(const char* path);
  ~Afile();
  Afile(const Afile&) = delete;
  Afile& operator=(const Afile&) = delete;

  // Opening: a null path uses the stored name. An open file stays open and
  // ignores the path (true); an empty name fails with error 2; a failed open
  // fails with error 3 and leaves the file closed.
  bool OpenRead(const char* path = nullptr);       // existing file, read
  bool OpenReadWrite(const char* path = nullptr);  // read-write, created when missing
  bool Create(const char* path = nullptr);         // read-write, created or truncated
  bool OpenReadMode4(const char* path = nullptr);  // existing file, read (memory mapping)

  // One block read at the file position; *bytesRead (may be null) gets the
  // count read, 0 at the end of the file. Neither uses nor changes the buffer.
  bool Read(void* buffer, int count, int* bytesRead);
  // One block read at `offset`, leaving the file position alone: readers on
  // several threads may share an open file this way (a failure still sets
  // the last error, which they then share too).
  bool ReadAt(uint64_t offset, void* buffer, int count, int* bytesRead);
  // Writes all bytes or fails (a short write is a failure).
  bool Write(const void* buffer, int count);

  // The next byte through the read-ahead buffer; with unget true steps back
  // one byte within the current buffer (always true, nothing stored).
  bool ReadByte(char* out, bool unget = false);
  // Empties the buffer, clears end of file and moves an open file to its start.
  void Rewind();

  // Writes the file's data through to the disk (error 3 on failure).
  bool FlushToDisk();

  // The file position's low 32 bits.
  uint64_t Tell();
  // The size while open (stored); the last known size when closed.
  uint64_t GetSize();
  // origin 0 begin, 1 current, 2 end; the new position's low 32 bits. Another
  // origin returns the offset without moving.
  std::streampos Seek(int64_t offset, int origin);

  // Frees the buffer, ends an enumeration and closes the handle; name and size stay.
  void Close();

  // Folder enumeration: the first call starts it with a pattern
  // ("folder/*.ini", '*' and '?'); each true result puts the entry's path in
  // Name() (the pattern's folder, '/', the entry name) and its size in the
  // size field. False when nothing more is found (the next call starts anew).
  bool FindNext(const char* pattern);
  // Whether the current enumeration entry is a folder (a symbolic link never is).
  bool IsDirectoryEntry() const;
  // The current entry's attributes (platform::FileAttribute bits); 0 when none.
  uint32_t EntryAttributes() const;

  // Closes the file, clears its read-only attribute and deletes it (or the
  // folder of that name, which must be empty). Never follows a symbolic link.
  bool Delete();
  // Deletes everything below the folder, recursively; the folder stays.
  // Symbolic links are deleted, never followed. A null or empty folder name
  // is refused (false): it would name the root of the file system.
  bool DeleteDirectoryContents(const char* folder);
  // Whether the path (null: the stored name) exists, file or folder.
  bool Exists(const char* path = nullptr) const;
  // Whether the stored name is an existing folder.
  bool IsDirectory() const;

  bool IsOpen() const { return handle_ != platform::kInvalidFileHandle; }
  bool IsEndOfFile() const { return endOfFile_; }
  int LastError() const { return lastError_; }
  void ClearLastError() { lastError_ = kErrorNone; }
  // For the file classes built on Afile that have error codes of their own.
  void SetLastError(int code) { lastError_ = code; }
  // The open handle (for mapping the file); kInvalidFileHandle when closed.
  platform::FileHandle Handle() const { return handle_; }
  int OpenModeOfLastAttempt() const { return openMode_; }
  const Astring& Name() const { return name_; }
  void SetName(const char* path) { name_ = path ? path : ""; }
  bool LogErrors() const { return logErrors_; }
  void SetLogErrors(bool on) { logErrors_ = on; }
  uint64_t KnownSize() const { return size_; }
  // Bytes left in the read-ahead buffer (for tests of the read-ahead).
  int BufferedBytes() const { return bufferCount_ - readPosition_; }

private:
  bool Open(const char* path, bool write, platform::FileDisposition disposition, int mode);
  void EndEnumeration();

  int32_t bufferCount_ = 0;
  int32_t readPosition_ = 0;
  int32_t lastError_ = kErrorNone;
  std::unique_ptr<char[]> buffer_;
  bool endOfFile_ = false;
  bool logErrors_ = true;
  platform::FileHandle handle_ = platform::kInvalidFileHandle;
  uint64_t size_ = 0;
  Astring name_;
  int32_t openMode_ = kModeNone;
  std::unique_ptr<platform::FindSearch> search_;
  platform::FindEntry entry_;
  bool hasEntry_ = false;
};
