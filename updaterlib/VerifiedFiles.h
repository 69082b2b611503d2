// What the updater remembers of each download whose MD5 it verified: the
// file's identity at that moment (size, inode, modification and change
// times in nanoseconds) with the digest it was verified against. The check
// right before a file is installed reads the file again only when its
// identity changed since; a file whose identity is unchanged still holds
// the bytes that were verified (every write changes the change time, also
// one that sets the modification time back).
//
// Remembered for the life of the process only: a file prepared by an
// earlier run of the program is hashed again before it is installed.
//
// Thread model: any thread; every operation takes the registry's lock.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace updaterlib {

struct FileIdentity {
  uint64_t size = 0;
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t modifiedNs = 0;
  int64_t changedNs = 0;

  bool operator==(const FileIdentity& other) const {
    return size == other.size && device == other.device && inode == other.inode &&
           modifiedNs == other.modifiedNs && changedNs == other.changedNs;
  }
  bool operator!=(const FileIdentity& other) const { return !(*this == other); }
};

// The identity of the regular file at the path (links are not followed);
// false when there is none.
bool ReadFileIdentity(const std::string& path, FileIdentity& identity);

class VerifiedFiles {
public:
  // The registry the updater's file tasks share.
  static VerifiedFiles& Shared();

  // The file at the path, with this identity, was found to have this digest.
  void Remember(const std::string& path, const FileIdentity& identity, const std::vector<uint8_t>& md5);
  // The path's file changed, went or was installed: nothing is known of it.
  void Forget(const std::string& path);
  // True when the file at the path is the one remembered for this digest:
  // its identity now is the one recorded when it was verified.
  bool IsStillVerified(const std::string& path, const std::vector<uint8_t>& md5);

private:
  struct Entry {
    FileIdentity identity;
    std::vector<uint8_t> md5;
  };
  std::mutex lock_;
  std::map<std::string, Entry> entries_;
};

} // namespace updaterlib
