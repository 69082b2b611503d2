#include "updaterlib/VerifiedFiles.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace updaterlib {

bool ReadFileIdentity(const std::string& path, FileIdentity& identity) {
  struct stat info {};
  if (path.empty() || ::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return false;
  }
  identity.size = static_cast<uint64_t>(info.st_size);
  identity.device = static_cast<uint64_t>(info.st_dev);
  identity.inode = static_cast<uint64_t>(info.st_ino);
  identity.modifiedNs = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  identity.changedNs = static_cast<int64_t>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
  return true;
}

namespace {

int64_t CoarseNowNs() {
  timespec now {};
  clock_gettime(CLOCK_REALTIME_COARSE, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// A file's times come from the system's coarse clock: a write in the same
// tick as the last one leaves them as they are. An identity is only worth
// remembering once that tick is over, so that any later write shows; this
// waits for it (one tick, a few milliseconds) and is false when the file
// changed meanwhile or its times lie ahead.
bool SettledIdentity(const std::string& path, const FileIdentity& identity) {
  constexpr int kMaxWaits = 50;
  const int64_t latest = std::max(identity.modifiedNs, identity.changedNs);
  for (int wait = 0; CoarseNowNs() <= latest; ++wait) {
    if (wait == kMaxWaits) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  FileIdentity now;
  return ReadFileIdentity(path, now) && now == identity;
}

} // namespace

VerifiedFiles& VerifiedFiles::Shared() {
  static VerifiedFiles registry;
  return registry;
}

void VerifiedFiles::Remember(const std::string& path, const FileIdentity& identity, const std::vector<uint8_t>& md5) {
  if (!SettledIdentity(path, identity)) {
    Forget(path);
    return;
  }
  std::lock_guard<std::mutex> guard(lock_);
  entries_[path] = Entry{identity, md5};
}

void VerifiedFiles::Forget(const std::string& path) {
  std::lock_guard<std::mutex> guard(lock_);
  entries_.erase(path);
}

bool VerifiedFiles::IsStillVerified(const std::string& path, const std::vector<uint8_t>& md5) {
  FileIdentity now;
  const bool present = ReadFileIdentity(path, now);
  std::lock_guard<std::mutex> guard(lock_);
  auto it = entries_.find(path);
  if (it == entries_.end()) {
    return false;
  }
  if (!present || it->second.identity != now || it->second.md5 != md5 || md5.empty()) {
    entries_.erase(it);
    return false;
  }
  return true;
}

} // namespace updaterlib
