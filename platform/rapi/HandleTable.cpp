/*
 * Keeps the open files and searches in one map keyed by a rising number, which callers hold as an
 * opaque handle. Lookups copy a shared_ptr out under mutex_, so a descriptor stays open until both
 * the table and the last user have let go. Callers that check sharing and then act on a file hold
 * OpenLock across both steps; the methods here take just the inner mutex_. Separately, the table's
 * storage write count tells an OpenFile when its remembered room is out of date.
 */
#include "platform/rapi/HandleTable.h"

#include <unistd.h>

namespace platform::rapi {
namespace {

bool Reads(uint32_t access) { return (access & (RAPI_GENERIC_READ | RAPI_GENERIC_ALL)) != 0; }
bool Writes(uint32_t access) { return (access & (RAPI_GENERIC_WRITE | RAPI_GENERIC_ALL)) != 0; }

} // namespace

OpenFile::OpenFile(int fd, dev_t dev, ino_t ino, uint32_t access, uint32_t share, int storage)
    : fd_(fd), dev_(dev), ino_(ino), access_(access), share_(share), storage_(storage) {}

OpenFile::~OpenFile() { ::close(fd_); }

bool OpenFile::CanRead() const { return Reads(access_); }
bool OpenFile::CanWrite() const { return Writes(access_); }

uint64_t OpenFile::StorageRoom(uint64_t size, uint64_t bytes, uint64_t writes,
                               const std::function<uint64_t()>& count) {
  std::lock_guard lock(roomMutex_);
  const uint64_t grown = size > sizeAtCount_ ? size - sizeAtCount_ : 0;
  // Say 1000 bytes of room were counted at size 200. At size 500 with 100 to write, 300 + 100 is
  // within 500, so 1000 - 300 = 700 is returned. At size 600 with 150 to write, 550 exceeds 500
  // and the storage is counted again.
  if (!roomCounted_ || writes != writesSeen_ || grown + bytes > countedRoom_ / 2) {
    countedRoom_ = count();
    sizeAtCount_ = size;
    writesSeen_ = writes;
    roomCounted_ = true;
    return countedRoom_;
  }
  // A file that shrank gave its bytes back to the storage.
  const uint64_t shrunk = size < sizeAtCount_ ? sizeAtCount_ - size : 0;
  return countedRoom_ - grown + shrunk;
}

void OpenFile::WroteToStorage(uint64_t writesBefore) {
  std::lock_guard lock(roomMutex_);
  // Another write counted in between leaves the count behind: the next
  // write counts the storage again.
  if (writesBefore == writesSeen_) {
    // If 7 was seen and this write got 7, the next check expects 8. Had another file taken 7, this
    // one would get 8, keep 7 and recount.
    writesSeen_ = writesBefore + 1;
  }
}

HandleTable& HandleTable::Instance() {
  static HandleTable table;
  return table;
}

RapiHandle HandleTable::AddEntry(Entry entry) {
  std::lock_guard lock(mutex_);
  const uintptr_t id = nextId_++;
  entries_.emplace(id, std::move(entry));
  return reinterpret_cast<RapiHandle>(id);
}

RapiHandle HandleTable::Add(std::shared_ptr<OpenFile> file) { return AddEntry({std::move(file), nullptr}); }

RapiHandle HandleTable::Add(std::shared_ptr<OpenSearch> search) { return AddEntry({nullptr, std::move(search)}); }

HandleTable::Entry HandleTable::Find(RapiHandle handle) {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(reinterpret_cast<uintptr_t>(handle));
  return it == entries_.end() ? Entry{} : it->second;
}

// Gives null for an unknown handle and also for a search handle, whose entry has no file.
std::shared_ptr<OpenFile> HandleTable::File(RapiHandle handle) { return Find(handle).file; }

std::shared_ptr<OpenSearch> HandleTable::Search(RapiHandle handle) { return Find(handle).search; }

bool HandleTable::Close(RapiHandle handle) {
  Entry removed;  // released outside the lock
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(reinterpret_cast<uintptr_t>(handle));
  if (it == entries_.end()) {
    return false;
  }
  removed = std::move(it->second);
  entries_.erase(it);
  return true;
}

void HandleTable::CloseAll() {
  // Declared before the lock, so it is destroyed after the unlock and descriptors are closed
  // without holding mutex_.
  std::map<uintptr_t, Entry> removed;
  std::lock_guard lock(mutex_);
  removed.swap(entries_);
}

bool HandleTable::SharingConflict(dev_t dev, ino_t ino, uint32_t access, uint32_t share) {
  std::lock_guard lock(mutex_);
  for (const auto& [id, entry] : entries_) {
    const OpenFile* f = entry.file.get();
    if (f == nullptr || f->Dev() != dev || f->Ino() != ino) {
      continue;
    }
    // Sharing is checked both ways: the new access against what the open handle shares, and that
    // handle's access against what the new open shares.
    if ((Reads(access) && !(f->Share() & RAPI_FILE_SHARE_READ)) ||
        (Writes(access) && !(f->Share() & RAPI_FILE_SHARE_WRITE)) ||
        (f->CanRead() && !(share & RAPI_FILE_SHARE_READ)) || (f->CanWrite() && !(share & RAPI_FILE_SHARE_WRITE))) {
      return true;
    }
  }
  return false;
}

bool HandleTable::IsOpen(dev_t dev, ino_t ino) {
  std::lock_guard lock(mutex_);
  for (const auto& [id, entry] : entries_) {
    if (entry.file && entry.file->Dev() == dev && entry.file->Ino() == ino) {
      return true;
    }
  }
  return false;
}

} // namespace platform::rapi
