/*
 * Implements file access on the platform calls: opening, block and byte-wise reading, writing,
 * positioning and listing a folder. The public open methods all end in Open, which sets the handle
 * and resets the read-ahead state; ReadByte then fills its buffer through Read. Block reads,
 * writes and Seek move the file position without emptying that buffer, so switching to them after
 * ReadByte continues from the end of the block read ahead. The name and size fields serve both the
 * open file and the enumeration, and FindNext overwrites them.
 */
#include "ostrellib/files/Afile.h"

#include <string>

#include "ostrellib/debug/Log.h"
#include "platform/system/ErrorCodes.h"

LMV_DEFINE_LOG_MODULE(g_logAfile, "Afile");

namespace {

// The folder part of an enumeration pattern: text up to its last '/', the
// root keeping its '/', nothing for a pattern without a folder.
std::string PatternFolder(const char* pattern) {
  const std::string text(pattern);
  const size_t slash = text.rfind('/');
  if (slash == std::string::npos) {
    return {};
  }
  return slash == 0 ? std::string("/") : text.substr(0, slash);
}

// An empty folder must not gain a slash, or a relative name would become an absolute one; the root
// "/" must not gain a second.
std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) {
    return name;
  }
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

} // namespace

Afile::Afile() = default;

Afile::Afile(const char* path) {
  if (path != nullptr) {
    name_ = path;
  }
}

Afile::~Afile() { Close(); }

bool Afile::Open(const char* path, bool write, platform::FileDisposition disposition, int mode) {
  // Returns before name and mode are stored, so both keep describing the file that is really open.
  if (IsOpen()) {
    return true;
  }
  if ((path != nullptr && *path == '\0') || (path == nullptr && name_.IsEmpty())) {
    lastError_ = kErrorNoName;
    return false;
  }
  // Name and mode are stored before the attempt, so they remain set after a failed open and a
  // later call with a null path retries the same file.
  if (path != nullptr) {
    name_ = path;
  }
  openMode_ = mode;
  handle_ = platform::OpenFile(name_.c_str(), write, disposition);
  if (handle_ == platform::kInvalidFileHandle) {
    lastError_ = kErrorIo;
    return false;
  }
  // Close frees the buffer but leaves these counters and the end-of-file flag alone, so a reopened
  // file depends on this reset.
  readPosition_ = 0;
  bufferCount_ = 0;
  endOfFile_ = false;
  return true;
}

bool Afile::OpenRead(const char* path) {
  return Open(path, false, platform::FileDisposition::kOpenExisting, kModeRead);
}

bool Afile::OpenReadWrite(const char* path) {
  return Open(path, true, platform::FileDisposition::kOpenAlways, kModeReadWrite);
}

bool Afile::Create(const char* path) {
  return Open(path, true, platform::FileDisposition::kCreateAlways, kModeCreate);
}

bool Afile::OpenReadMode4(const char* path) {
  return Open(path, false, platform::FileDisposition::kOpenExisting, kModeReadForMapping);
}

bool Afile::Read(void* buffer, int count, int* bytesRead) {
  if (!IsOpen()) {
    LMV_LOG_IF(logErrors_, g_logAfile, ostrellib::debug::kError, "Read on closed file \"%s\"", name_);
    lastError_ = kErrorIo;
    return false;
  }
  uint32_t done = 0;
  // The sign is tested first, so a negative count never reaches the platform as a huge unsigned
  // one. No system call is made then, which is why the logged error is chosen separately.
  if (count < 0 || !platform::ReadFile(handle_, buffer, static_cast<uint32_t>(count < 0 ? 0 : count), &done)) {
    const unsigned error = count < 0 ? platform::kErrorInvalidParameter : platform::GetLastError();
    LMV_LOG_IF(logErrors_, g_logAfile, ostrellib::debug::kError, "Error reading %i bytes from \"%s\": %u", count,
               name_, error);
    lastError_ = kErrorIo;
    return false;
  }
  if (bytesRead != nullptr) {
    *bytesRead = static_cast<int>(done);
  }
  return true;
}

bool Afile::ReadAt(uint64_t offset, void* buffer, int count, int* bytesRead) {
  if (!IsOpen()) {
    LMV_LOG_IF(logErrors_, g_logAfile, ostrellib::debug::kError, "Read on closed file \"%s\"", name_);
    lastError_ = kErrorIo;
    return false;
  }
  uint32_t done = 0;
  if (count < 0 || !platform::ReadFileAt(handle_, buffer, static_cast<uint32_t>(count), offset, &done)) {
    const unsigned error = count < 0 ? platform::kErrorInvalidParameter : platform::GetLastError();
    LMV_LOG_IF(logErrors_, g_logAfile, ostrellib::debug::kError, "Error reading %i bytes at %llu from \"%s\": %u",
               count, static_cast<unsigned long long>(offset), name_, error);
    lastError_ = kErrorIo;
    return false;
  }
  if (bytesRead != nullptr) {
    *bytesRead = static_cast<int>(done);
  }
  return true;
}

bool Afile::Write(const void* buffer, int count) {
  if (!IsOpen()) {
    LMV_LOG_IF(logErrors_, g_logAfile, ostrellib::debug::kError, "Write on closed file \"%s\"", name_);
    lastError_ = kErrorIo;
    return false;
  }
  uint32_t written = 0;
  const bool ok = count >= 0 && platform::WriteFile(handle_, buffer, static_cast<uint32_t>(count), &written);
  // If 60 of 100 bytes are written the call fails, yet those 60 are in the file and the position
  // has moved.
  if (!ok || written != static_cast<uint32_t>(count)) {
    const unsigned error = count < 0 ? platform::kErrorInvalidParameter : platform::GetLastError();
    LMV_LOG_IF(logErrors_, g_logAfile, ostrellib::debug::kError, "Error writing %i bytes to \"%s\": %u (wrote %u)",
               count, name_, error, written);
    lastError_ = kErrorIo;
    return false;
  }
  return true;
}

bool Afile::ReadByte(char* out, bool unget) {
  // After a successful read the position is at least 1, so one step back is possible even just
  // after a refill. Once the end has been found the buffer is empty and this does nothing.
  if (unget) {
    if (readPosition_ > 0) {
      --readPosition_;
    }
    return true;
  }
  if (endOfFile_) {
    return false;
  }
  if (!buffer_) {
    buffer_ = std::make_unique<char[]>(kBufferSize);
    readPosition_ = 0;
    bufferCount_ = 0;
  }
  // With full reads, a 600-byte file fills the buffer with 512 and then 88 bytes; the 601st call
  // reads 0 and sets the end-of-file flag, which stops further reads until Rewind or a new open.
  if (readPosition_ >= bufferCount_) {
    int got = 0;
    // A failed read leaves the end-of-file flag clear, so callers can tell it from the end and the
    // next call tries again.
    if (!Read(buffer_.get(), kBufferSize, &got)) {
      readPosition_ = 0;
      bufferCount_ = 0;
      return false;
    }
    if (got == 0) {
      readPosition_ = 0;
      bufferCount_ = 0;
      endOfFile_ = true;
      return false;
    }
    bufferCount_ = got;
    readPosition_ = 0;
  }
  *out = buffer_[static_cast<size_t>(readPosition_++)];
  return true;
}

void Afile::Rewind() {
  if (!buffer_) {
    buffer_ = std::make_unique<char[]>(kBufferSize);
  }
  // Buffered bytes must go together with the move: after one ReadByte the file position may
  // already be at 512.
  readPosition_ = 0;
  bufferCount_ = 0;
  endOfFile_ = false;
  if (IsOpen()) {
    platform::SetFilePointer(handle_, 0, platform::SeekOrigin::kBegin);
  }
}

bool Afile::FlushToDisk() {
  if (!IsOpen() || !platform::FlushFile(handle_)) {
    lastError_ = kErrorIo;
    return false;
  }
  return true;
}

uint64_t Afile::Tell() {
  const int64_t position = IsOpen() ? platform::SetFilePointer(handle_, 0, platform::SeekOrigin::kCurrent) : -1;
  const uint32_t low = static_cast<uint32_t>(position);
  // A failed or closed file gives -1, whose low half is this value. The result includes
  // read-ahead, so it can exceed the number of bytes ReadByte has handed out.
  if (low == 0xFFFFFFFFu) {
    lastError_ = kErrorIo;
  }
  return low;
}

uint64_t Afile::GetSize() {
  if (IsOpen()) {
    uint64_t size = 0;
    // If the query fails, the earlier size is returned, which may be that of the last enumeration
    // entry.
    if (platform::GetFileSize(handle_, &size)) {
      size_ = size;
    }
  }
  return size_;
}

std::streampos Afile::Seek(int64_t offset, int origin) {
  platform::SeekOrigin from;
  switch (origin) {
    case 0: from = platform::SeekOrigin::kBegin; break;
    case 1: from = platform::SeekOrigin::kCurrent; break;
    case 2: from = platform::SeekOrigin::kEnd; break;
    default: return std::streampos(static_cast<std::streamoff>(offset));
  }
  const int64_t position = IsOpen() ? platform::SetFilePointer(handle_, offset, from) : -1;
  // Tested before the cut to 32 bits, which would turn -1 into the plausible position 4294967295.
  // The last error is not set here.
  if (position < 0) {
    return std::streampos(std::streamoff(-1));
  }
  return std::streampos(static_cast<std::streamoff>(static_cast<uint32_t>(position)));
}

void Afile::EndEnumeration() {
  search_.reset();
  hasEntry_ = false;
}

void Afile::Close() {
  buffer_.reset();
  EndEnumeration();
  if (IsOpen()) {
    platform::CloseFile(handle_);
    // Marking the handle invalid makes a repeated Close harmless, including the one from the
    // destructor.
    handle_ = platform::kInvalidFileHandle;
  }
}

bool Afile::FindNext(const char* pattern) {
  if (!search_) {
    if (pattern == nullptr) {
      return false;
    }
    name_ = pattern;
    search_ = platform::FindSearch::Start(pattern);
    if (!search_) {
      return false;
    }
  }
  platform::FindEntry entry;
  if (!search_->Next(&entry)) {
    EndEnumeration();
    return false;
  }
  // The entry's path keeps the folder of the path before it (the pattern or the previous entry).
  name_ = JoinPath(PatternFolder(name_.c_str()), entry.name).c_str();
  size_ = entry.size;
  entry_ = std::move(entry);
  hasEntry_ = true;
  return true;
}

bool Afile::IsDirectoryEntry() const {
  return search_ && hasEntry_ && (entry_.attributes & platform::kFileAttributeDirectory) != 0;
}

uint32_t Afile::EntryAttributes() const { return search_ && hasEntry_ ? entry_.attributes : 0; }
