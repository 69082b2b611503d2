// The open files and searches of the emulated handheld, behind opaque handles.
//
// A handle is a number, never 0 or -1, that is not reused while the library
// is loaded; a stale or foreign handle is refused with "invalid handle".
// Opens of one file check each other's sharing as the handheld does.
#pragma once

#include <sys/types.h>

#include <cstdint>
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

private:
  int fd_;
  dev_t dev_;
  ino_t ino_;
  uint32_t access_;
  uint32_t share_;
  int storage_;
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
};

} // namespace platform::rapi
