/*
 * Implements Windows-like file calls on POSIX: each one checks the rules the kernel does not
 * enforce, makes the system call and turns a failure into the thread's last error. Of these calls
 * OpenFile alone resets that error to success, so after the others it means something only when
 * they failed. Handles are plain file descriptors that the caller must close. FindSearch reads a
 * folder completely in Start and then serves the stored entries through Next. The write budget for
 * simulated full disks is shared by all threads.
 */
#include "platform/system/FileApi.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/system/ErrorCodes.h"

namespace platform {
namespace {

// -1 means no limit; 0 or more is the number of bytes that may still be written, over all handles
// and threads together.
std::atomic<int64_t> g_writeBudget{-1};

// Takes errno as an argument, so the caller reads it before another call can change it. The
// constant false lets callers write "return Fail(errno)".
bool Fail(int err) {
  SetLastErrorFromErrno(err);
  return false;
}

bool FailWith(uint32_t code) {
  SetLastError(code);
  return false;
}

// Looks at the owner's bit alone: mode 0464 is read-only although the group may write.
bool IsReadOnlyMode(mode_t mode) { return (mode & S_IWUSR) == 0; }

// A link is reported before its mode is looked at, since its own bits say nothing useful. Normal
// is used only when no other bit applies: a writable file gives 0x80, a writable folder 0x10, a
// read-only folder 0x11.
uint32_t AttributesFromStat(const struct stat& st) {
  uint32_t attributes = 0;
  if (S_ISLNK(st.st_mode)) {
    return kFileAttributeReparsePoint;
  }
  if (S_ISDIR(st.st_mode)) {
    attributes |= kFileAttributeDirectory;
  }
  if (IsReadOnlyMode(st.st_mode)) {
    attributes |= kFileAttributeReadOnly;
  }
  return attributes == 0 ? kFileAttributeNormal : attributes;
}

// lstat resolves a link whose name ends in '/' ("link/" names the target
// folder): whether the name without its trailing separators is a link.
bool IsLinkWithTrailingSeparator(const char* path) {
  const std::string text(path);
  // For "/a/link//" this finds the 'k', and "/a/link" is tested below. A path of slashes alone has
  // no name to test, and one without a trailing slash is left to the caller's own lstat.
  const size_t end = text.find_last_not_of('/');
  if (end == std::string::npos || end + 1 == text.size()) {
    return false;
  }
  struct stat st {};
  return ::lstat(text.substr(0, end + 1).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Leaves bytes outside A to Z alone, whatever the locale, so UTF-8 names are not damaged.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace

FileHandle OpenFile(const char* path, bool write, FileDisposition disposition) {
  if (path == nullptr || *path == '\0') {
    FailWith(kErrorPathNotFound);
    return kInvalidFileHandle;
  }
  if (disposition == FileDisposition::kCreateNew) {
    // Exclusive and without following a link, so that nothing planted at the
    // path can redirect the writes elsewhere.
    const int fd = ::open(path, (write ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    if (fd < 0) {
      // The general table turns EEXIST into 183, but an exclusive create must report 80.
      if (errno == EEXIST) {
        FailWith(kErrorFileExists);
      } else {
        Fail(errno);
      }
      return kInvalidFileHandle;
    }
    // Clears an older code, so a caller who looks at the last error after a successful open finds
    // 0.
    SetLastError(kErrorSuccess);
    return fd;
  }
  struct stat st {};
  // stat follows links, so the checks below apply to the file that would really be opened.
  const bool exists = ::stat(path, &st) == 0;
  // POSIX would let a folder be opened for reading, so it has to be refused here.
  if (exists && S_ISDIR(st.st_mode)) {
    FailWith(kErrorAccessDenied);
    return kInvalidFileHandle;
  }
  // Has to come before the open: with kCreateAlways the open itself would already have emptied the
  // file.
  if (exists && write && IsReadOnlyMode(st.st_mode)) {
    FailWith(kErrorAccessDenied);
    return kInvalidFileHandle;
  }
  int flags = (write ? O_RDWR : O_RDONLY) | O_CLOEXEC;
  if (disposition == FileDisposition::kOpenAlways) {
    flags |= O_CREAT;
  } else if (disposition == FileDisposition::kCreateAlways) {
    flags |= O_CREAT | O_TRUNC;
  }
  // A missing file under kOpenExisting fails here with ENOENT, which becomes 2. For a new file the
  // umask reduces the mode 0666.
  const int fd = ::open(path, flags, 0666);
  if (fd < 0) {
    Fail(errno);
    return kInvalidFileHandle;
  }
  SetLastError(kErrorSuccess);
  return fd;
}

void CloseFile(FileHandle handle) {
  if (handle != kInvalidFileHandle) {
    ::close(handle);
  }
}

namespace {

// Reads until `count` bytes are in, the end of the file, or an error;
// `readOnce(out, want, done)` is one read(2)-like call for the bytes from
// `done` on (-1 with errno, 0 at the end).
template <typename ReadOnce>
bool ReadFully(ReadOnce readOnce, void* buffer, uint32_t count, uint32_t* bytesRead) {
  uint32_t done = 0;
  auto* out = static_cast<char*>(buffer);
  while (done < count) {
    // One call may deliver less than asked, so the loop goes on from where it stopped: of 100
    // bytes, 60 may come first and 40 next.
    const ssize_t n = readOnce(out + done, count - done, done);
    if (n < 0) {
      // A signal interrupted the call before any data came, so it is simply repeated.
      if (errno == EINTR) {
        continue;
      }
      // The bytes that arrived before the error are reported too, as they are already in the
      // buffer.
      if (bytesRead) {
        *bytesRead = done;
      }
      return Fail(errno);
    }
    // The end of the file is no error: the result is true, and the smaller count tells the caller.
    if (n == 0) {
      break;
    }
    done += static_cast<uint32_t>(n);
  }
  if (bytesRead) {
    *bytesRead = done;
  }
  return true;
}

} // namespace

bool ReadFile(FileHandle handle, void* buffer, uint32_t count, uint32_t* bytesRead) {
  return ReadFully([handle](char* out, uint32_t want, uint32_t) { return ::read(handle, out, want); }, buffer, count,
                   bytesRead);
}

bool ReadFileAt(FileHandle handle, void* buffer, uint32_t count, uint64_t offset, uint32_t* bytesRead) {
  return ReadFully(
      [handle, offset](char* out, uint32_t want, uint32_t done) -> ssize_t {
        // An offset above the largest off_t would turn negative in the cast below and make pread
        // fail. Treated as the end of the file, it gives a successful read of 0 bytes.
        if (offset + done > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) {
          return 0;  // beyond any file: the end
        }
        return ::pread(handle, out, want, static_cast<off_t>(offset + done));
      },
      buffer, count, bytesRead);
}

bool WriteFile(FileHandle handle, const void* buffer, uint32_t count, uint32_t* bytesWritten) {
  uint32_t allowed = count;
  bool faulted = false;
  int64_t budget = g_writeBudget.load();
  // Claims a share of the budget before writing, so that parallel writers cannot spend the same
  // bytes twice. When the exchange fails, budget holds the current value and the loop tries again,
  // or ends if the limit was turned off meanwhile. With 100 left and 150 asked, 100 are written,
  // the budget drops to 0 and the call fails with 112; the next non-empty write fails at once.
  while (budget >= 0) {
    const int64_t take = std::min<int64_t>(budget, count);
    if (g_writeBudget.compare_exchange_weak(budget, budget - take)) {
      allowed = static_cast<uint32_t>(take);
      faulted = take < count;
      break;
    }
  }
  uint32_t done = 0;
  const auto* in = static_cast<const char*>(buffer);
  // Loops over partial writes, up to the allowed share and not up to count.
  while (done < allowed) {
    const ssize_t n = ::write(handle, in + done, allowed - done);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      if (bytesWritten) {
        *bytesWritten = done;
      }
      return Fail(errno);
    }
    done += static_cast<uint32_t>(n);
  }
  if (bytesWritten) {
    *bytesWritten = done;
  }
  // Checked after the allowed bytes went out and were counted, so the caller sees a partly written
  // file as on a disk that really fills up.
  if (faulted) {
    return FailWith(kErrorDiskFull);
  }
  return true;
}

int64_t SetFilePointer(FileHandle handle, int64_t distance, SeekOrigin origin) {
  const int whence = origin == SeekOrigin::kBegin ? SEEK_SET : origin == SeekOrigin::kCurrent ? SEEK_CUR : SEEK_END;
  // The distance may be negative. A target before the start of the file fails with EINVAL, which
  // becomes 87, and the position stays where it was.
  const off_t position = ::lseek(handle, static_cast<off_t>(distance), whence);
  if (position < 0) {
    Fail(errno);
    return -1;
  }
  return position;
}

bool GetFileSize(FileHandle handle, uint64_t* size) {
  struct stat st {};
  if (::fstat(handle, &st) != 0) {
    return Fail(errno);
  }
  *size = static_cast<uint64_t>(st.st_size);
  return true;
}

bool SetEndOfFile(FileHandle handle) {
  struct stat st {};
  if (::fstat(handle, &st) != 0) {
    return Fail(errno);
  }
  // The mode is read through the handle, so a file made read-only after it was opened is refused
  // as well.
  if (IsReadOnlyMode(st.st_mode)) {
    return FailWith(kErrorAccessDenied);
  }
  // Moving by 0 from the current position just reads it. A position past the end makes ftruncate
  // lengthen the file with zero bytes.
  const off_t position = ::lseek(handle, 0, SEEK_CUR);
  if (position < 0 || ::ftruncate(handle, position) != 0) {
    return Fail(errno);
  }
  return true;
}

bool FlushFile(FileHandle handle) {
  if (::fsync(handle) != 0) {
    return Fail(errno);
  }
  return true;
}

uint32_t GetFileAttributes(const char* path) {
  struct stat st {};
  if (path == nullptr || *path == '\0' || ::stat(path, &st) != 0) {
    // For a null or empty path stat did not run and errno would be stale, so ENOENT is used
    // instead.
    SetLastErrorFromErrno(path && *path ? errno : ENOENT);
    return kInvalidFileAttributes;
  }
  return AttributesFromStat(st);
}

uint32_t GetLinkAttributes(const char* path) {
  struct stat st {};
  if (path == nullptr || *path == '\0') {
    SetLastErrorFromErrno(ENOENT);
    return kInvalidFileAttributes;
  }
  // Must come before the lstat below, which would follow "link/" and describe the target folder.
  if (IsLinkWithTrailingSeparator(path)) {
    return kFileAttributeReparsePoint;
  }
  if (::lstat(path, &st) != 0) {
    SetLastErrorFromErrno(errno);
    return kInvalidFileAttributes;
  }
  return AttributesFromStat(st);
}

bool SetFileAttributes(const char* path, uint32_t attributes) {
  struct stat st {};
  if (path == nullptr || *path == '\0') {
    return FailWith(kErrorFileNotFound);
  }
  if (IsLinkWithTrailingSeparator(path)) {
    return true;
  }
  if (::lstat(path, &st) != 0) {
    return Fail(errno);
  }
  if (S_ISLNK(st.st_mode)) {
    return true;  // a link has no bits of its own, and its target is none of our business
  }
  // Keeps all permission bits, set-user-ID and the like included, so that only write bits change.
  mode_t mode = st.st_mode & 07777;
  if (attributes & kFileAttributeReadOnly) {
    // Takes the write bit from everyone, while the other branch gives it back to the owner alone:
    // 0664 becomes 0444 and later 0644.
    mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  } else {
    mode |= S_IWUSR;
  }
  // An unchanged mode needs no chmod, so the call also succeeds on a file whose mode the user may
  // not change.
  if (mode != (st.st_mode & 07777) && ::chmod(path, mode) != 0) {
    return Fail(errno);
  }
  return true;
}

bool DeleteFile(const char* path) {
  struct stat st {};
  if (path == nullptr || *path == '\0') {
    return FailWith(kErrorFileNotFound);
  }
  if (::lstat(path, &st) != 0) {
    return Fail(errno);
  }
  if (S_ISDIR(st.st_mode)) {
    return FailWith(kErrorAccessDenied);
  }
  // POSIX asks for write access to the folder and not to the file, so without this check a
  // read-only file would be deleted. The mode of a link does not count.
  if (!S_ISLNK(st.st_mode) && IsReadOnlyMode(st.st_mode)) {
    return FailWith(kErrorAccessDenied);
  }
  if (::unlink(path) != 0) {
    return Fail(errno);
  }
  return true;
}

bool RemoveDirectory(const char* path) {
  struct stat st {};
  if (path == nullptr || *path == '\0') {
    return FailWith(kErrorPathNotFound);
  }
  if (::lstat(path, &st) != 0) {
    return Fail(errno);
  }
  // lstat does not follow a link, so a link to a folder ends here too, with code 3.
  if (!S_ISDIR(st.st_mode)) {
    return Fail(ENOTDIR);
  }
  if (IsReadOnlyMode(st.st_mode)) {
    return FailWith(kErrorAccessDenied);
  }
  // A folder that still has entries fails with ENOTEMPTY, which becomes 145.
  if (::rmdir(path) != 0) {
    return Fail(errno);
  }
  return true;
}

bool CreateDirectory(const char* path) {
  if (path == nullptr || *path == '\0') {
    return FailWith(kErrorPathNotFound);
  }
  if (::mkdir(path, 0777) != 0) {
    // For mkdir ENOENT means that a parent folder is missing. Passing ENOTDIR instead makes the
    // table give 3, path not found, and not 2.
    return Fail(errno == ENOENT ? ENOTDIR : errno);
  }
  return true;
}

bool MoveFile(const char* from, const char* to) {
  if (from == nullptr || to == nullptr || *from == '\0' || *to == '\0') {
    return FailWith(kErrorFileNotFound);
  }
  struct stat st {};
  // Reports a missing source before the destination is looked at. lstat lets a link be moved even
  // when its target is gone.
  if (::lstat(from, &st) != 0) {
    return Fail(errno);
  }
  // Test and move are one step in the kernel, so a destination that appears at the last moment is
  // not overwritten; it gives EEXIST, which becomes 183.
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) {
    return true;
  }
  // These two say that the flag or the call is not supported. A folder moved into itself also
  // gives EINVAL, and the plain rename below then fails the same way.
  if (errno != EINVAL && errno != ENOSYS) {
    return Fail(errno);
  }
  // File systems without the no-replace rename: test first.
  if (::lstat(to, &st) == 0) {
    return FailWith(kErrorAlreadyExists);
  }
  if (::rename(from, to) != 0) {
    return Fail(errno);
  }
  return true;
}

bool ReplaceFile(const char* from, const char* to) {
  if (from == nullptr || to == nullptr || *from == '\0' || *to == '\0') {
    return FailWith(kErrorFileNotFound);
  }
  struct stat st {};
  // A missing destination is no error; the rename then just moves the file.
  if (::lstat(to, &st) == 0) {
    if (S_ISDIR(st.st_mode) || (!S_ISLNK(st.st_mode) && IsReadOnlyMode(st.st_mode))) {
      return FailWith(kErrorAccessDenied);
    }
    // Comes before the rename, so that the mode is set by the time the file takes its final name.
    if (S_ISREG(st.st_mode)) {
      ::chmod(from, st.st_mode & 07777);  // the new file keeps who may read the old one
    }
  }
  if (::rename(from, to) != 0) {
    return Fail(errno);
  }
  return true;
}

bool GetDiskSpace(const char* path, uint64_t* freeBytes, uint64_t* totalBytes) {
  struct statvfs vfs {};
  // A null or empty path stands for the current folder.
  if (::statvfs(path && *path ? path : ".", &vfs) != 0) {
    return Fail(errno);
  }
  // f_bavail leaves out the blocks reserved for root. The cast comes first so that the product is
  // computed in 64 bits.
  if (freeBytes) {
    *freeBytes = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
  }
  if (totalBytes) {
    *totalBytes = static_cast<uint64_t>(vfs.f_blocks) * vfs.f_frsize;
  }
  return true;
}

bool WildcardMatch(const char* pattern, const char* name) {
  // By the general rules this pattern would demand a dot; here it also matches a name like
  // "README".
  if (std::strcmp(pattern, "*.*") == 0) {
    return true;
  }
  // Iterative matcher with back-tracking to the last '*'.
  const char* starPattern = nullptr;
  const char* starName = nullptr;
  while (*name) {
    if (*pattern == '*') {
      // Remembers the place after the '*' and first lets it cover nothing. On a later mismatch it
      // covers one more character and the rest is tried again. With "*.fav" and "a.b.fav" the
      // first dot matches but 'b' is not 'f', so the '*' grows until it covers "a.b".
      starPattern = ++pattern;
      starName = name;
    } else if (*pattern == '?' || (*pattern && LowerAscii(*pattern) == LowerAscii(*name))) {
      ++pattern;
      ++name;
    } else if (starPattern) {
      pattern = starPattern;
      name = ++starName;
    } else {
      return false;
    }
  }
  // The name is used up, and stars left in the pattern can match nothing at all; any other
  // remainder means no match.
  while (*pattern == '*') {
    ++pattern;
  }
  return *pattern == '\0';
}

std::unique_ptr<FindSearch> FindSearch::Start(const char* pattern) {
  if (pattern == nullptr || *pattern == '\0') {
    FailWith(kErrorFileNotFound);
    return nullptr;
  }
  const std::string text(pattern);
  const size_t slash = text.rfind('/');
  // "a/b*" splits into "a" and "b*", and "b*" alone searches ".". For "/b*" the part before the
  // slash is empty, so the root is set below.
  std::string folder = slash == std::string::npos ? std::string(".") : text.substr(0, slash);
  if (slash == 0) {
    folder = "/";
  }
  const std::string namePattern = slash == std::string::npos ? text : text.substr(slash + 1);

  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    FailWith(kErrorPathNotFound);
    return nullptr;
  }
  auto search = std::unique_ptr<FindSearch>(new FindSearch());
  const bool hasWildcard = namePattern.find_first_of("*?") != std::string::npos;
  while (const dirent* d = ::readdir(dir)) {
    const char* name = d->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
      continue;
    }
    // Without a wildcard the name must match exactly, case included: "A.txt" does not find
    // "a.txt", but "A.tx?" does.
    const bool match = hasWildcard ? WildcardMatch(namePattern.c_str(), name) : namePattern == name;
    if (!match) {
      continue;
    }
    std::string full = folder == "/" ? "/" + std::string(name) : folder + "/" + name;
    struct stat st {};
    // lstat describes the entry itself, so a link whose target is missing is still listed, as a
    // reparse point of size 0.
    if (::lstat(full.c_str(), &st) != 0) {
      continue;  // gone while we looked
    }
    FindEntry entry;
    entry.name = name;
    entry.attributes = AttributesFromStat(st);
    entry.size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
    search->entries_.push_back(std::move(entry));
  }
  ::closedir(dir);
  if (search->entries_.empty()) {
    FailWith(kErrorFileNotFound);
    return nullptr;
  }
  // readdir gives no fixed order; sorting makes the listing repeatable.
  std::sort(search->entries_.begin(), search->entries_.end(),
            [](const FindEntry& a, const FindEntry& b) { return a.name < b.name; });
  return search;
}

// Serves the list made by Start, so later changes in the folder do not show. At the end next_
// stays put, and further calls keep failing with 18.
bool FindSearch::Next(FindEntry* entry) {
  if (next_ >= entries_.size()) {
    return FailWith(kErrorNoMoreFiles);
  }
  *entry = entries_[next_++];
  return true;
}

// Replaces what was left of an earlier budget. 0 makes the next non-empty write fail; every
// negative value is stored as -1.
void SetWriteFaultAfterBytes(int64_t bytes) { g_writeBudget.store(bytes < 0 ? -1 : bytes); }

} // namespace platform
