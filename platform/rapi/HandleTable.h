// The open files and searches of the emulated handheld, behind opaque handles.
//
// A handle is a number, never 0 or -1, that is not reused while the library
// is loaded; a stale or foreign handle is refused with "invalid handle".
// Opens of one file check each other's sharing as the handheld does.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/rapi/RapiTypes.h"

namespace platform::rapi {

class OpenFile {
public:
  OpenFile(int fd, dev_t dev, ino_t ino, uint32_t access, uint32_t share, int storage);
  ~OpenFile();
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  int Fd() const { return fd_; }
  dev_t Dev() const { return dev_; }
  ino_t Ino() const { return ino_; }
  bool CanRead() const;
  bool CanWrite() const;
  uint32_t Share() const { return share_; }
  uint32_t Access() const { return access_; }
  int Storage() const { return storage_; }

  // The room left on the file's storage when the file is `size` bytes long
  // and `bytes` more are to be written; `writes` is the table's count of
  // storage writes now. Counting the storage's files (`count`, which gives
  // the room then) walks over all of them, so a copy in small blocks would
  // spend its time counting. A count is therefore reused while only this
  // file has written since (its own growth is taken off the counted room)
  // and it has grown by at most half the room found: each new count is made
  // closer to the end, up to one for every write near a full storage. What
  // a program started on the handheld writes meanwhile is seen at the next
  // count.
  uint64_t StorageRoom(uint64_t size, uint64_t bytes, uint64_t writes, const std::function<uint64_t()>& count);
  // This file wrote to its storage; `writesBefore` is the table's count of
  // storage writes before this one was counted.
  void WroteToStorage(uint64_t writesBefore);

private:
  int fd_;
  dev_t dev_;
  ino_t ino_;
  uint32_t access_;
  uint32_t share_;
  int storage_;
  std::mutex roomMutex_;
  bool roomCounted_ = false;
  uint64_t countedRoom_ = 0;
  uint64_t sizeAtCount_ = 0;
  uint64_t writesSeen_ = 0;  // the table's count of storage writes known to be this file's own
};

struct OpenSearch {
  std::mutex mutex;
  std::vector<RapiFindData> entries;  // the first one was returned by the open
  size_t next = 1;
};

class HandleTable {
public:
  static HandleTable& Instance();

  RapiHandle Add(std::shared_ptr<OpenFile> file);
  RapiHandle Add(std::shared_ptr<OpenSearch> search);
  std::shared_ptr<OpenFile> File(RapiHandle handle);
  std::shared_ptr<OpenSearch> Search(RapiHandle handle);
  // Removes a handle; false when it is not one of ours.
  bool Close(RapiHandle handle);
  void CloseAll();

  // The lock under which an open checks sharing and adds its handle.
  std::mutex& OpenLock() { return openMutex_; }
  // Whether opening the file (dev, ino) with access and share conflicts with
  // an open handle. Call with OpenLock held.
  bool SharingConflict(dev_t dev, ino_t ino, uint32_t access, uint32_t share);
  bool IsOpen(dev_t dev, ino_t ino);

  // Every write or move that may add bytes to a storage is counted; gives
  // the count before this one.
  uint64_t CountStorageWrite() { return storageWrites_.fetch_add(1); }
  uint64_t StorageWrites() const { return storageWrites_.load(); }

private:
  struct Entry {
    std::shared_ptr<OpenFile> file;
    std::shared_ptr<OpenSearch> search;
  };
  RapiHandle AddEntry(Entry entry);
  Entry Find(RapiHandle handle);

  std::mutex openMutex_;
  std::mutex mutex_;
  uintptr_t nextId_ = 0x1000;
  std::map<uintptr_t, Entry> entries_;
  std::atomic<uint64_t> storageWrites_{0};
};

} // namespace platform::rapi
