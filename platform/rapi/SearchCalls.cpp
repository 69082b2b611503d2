// The search entry points: the entries of one folder that match a pattern.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/rapi/CallHelpers.h"
#include "platform/rapi/DeviceError.h"
#include "platform/rapi/EmulatorControl.h"
#include "platform/rapi/HandleTable.h"
#include "platform/rapi/RapiTypes.h"
#include "platform/rapi/Session.h"
#include "platform/rapi/Utf16.h"
#include "platform/system/ErrorCodes.h"

using namespace platform;
using namespace platform::rapi;

namespace {

// Moves the Unix time to the 1601 epoch, scales it to 100-nanosecond ticks and splits the 64-bit
// count into two halves. For example, 1970-01-01 00:00 becomes 116444736000000000 ticks: high
// 0x019DB1DE, low 0xD53E8000.
RapiFileTime FileTime(const struct timespec& t) {
  constexpr uint64_t kSecondsFrom1601To1970 = 11644473600ULL;
  const uint64_t ticks = (static_cast<uint64_t>(t.tv_sec) + kSecondsFrom1601To1970) * 10000000ULL +
                         static_cast<uint64_t>(t.tv_nsec) / 100;
  return RapiFileTime{static_cast<uint32_t>(ticks), static_cast<uint32_t>(ticks >> 32)};
}

// Lets unique_ptr close the directory stream on every return path below.
struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

} // namespace

extern "C" {

// Reads the whole folder at once and keeps the matches in an OpenSearch, so files added or removed
// later do not change what CeFindNextFile returns.
RAPI_API RapiHandle CeFindFirstFile(const RapiChar* pattern, RapiFindData* findData) {
  const std::shared_ptr<const Device> device = Session::Instance().Connected();
  if (!device) {
    return RAPI_INVALID_HANDLE;
  }
  if (findData == nullptr) {
    return FailHandle(kErrorInvalidParameter);
  }
  MappedPath path;
  if (!MapArgument(*device, pattern, true, path)) {
    return RAPI_INVALID_HANDLE;
  }
  if (path.IsRoot()) {
    return FailHandle(kErrorFileNotFound);
  }
  const std::filesystem::path folder = path.host.parent_path();
  struct stat folderStat {};
  // Everything before the last component must exist; the last one is the pattern and need not.
  // With three components, existing must be at least 2.
  if (path.existing + 1 < path.components.size() || stat(folder.c_str(), &folderStat) != 0 ||
      !S_ISDIR(folderStat.st_mode)) {
    return FailHandle(kErrorPathNotFound);
  }
  std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
  if (!dir) {
    return FailHandle(ErrorFromErrno(errno));
  }
  const std::string& match = path.components.back();
  const bool atRoot = path.components.size() == 1;
  std::vector<std::pair<std::string, RapiFindData>> found;
  while (const dirent* e = readdir(dir.get())) {
    // The control file is hidden only directly below the device root; a file of that name in a
    // deeper folder is listed.
    const std::string name = e->d_name;
    if (name == "." || name == ".." || (atRoot && SameName(name, kControlFileName)) ||
        !MatchesPattern(name, match)) {
      continue;
    }
    struct stat st {};
    const std::u16string wide = Utf8ToUtf16(name);
    // An entry that cannot be examined, such as a dangling link, is left out rather than failing
    // the search. The name may have at most 259 units, which leaves room for the terminator that
    // the zeroed record supplies.
    if (stat((folder / name).c_str(), &st) != 0 || wide.size() >= RAPI_MAX_PATH) {
      continue;
    }
    RapiFindData data{};
    data.attributes = AttributesOf(st);
    // struct stat carries no creation time, so the modification time fills both fields.
    data.creationTime = FileTime(st.st_mtim);
    data.lastAccessTime = FileTime(st.st_atim);
    data.lastWriteTime = FileTime(st.st_mtim);
    // The conditional yields a 64-bit value for folders too, which the shift by 32 below needs.
    const auto size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
    data.fileSizeHigh = static_cast<uint32_t>(size >> 32);
    data.fileSizeLow = static_cast<uint32_t>(size);
    std::memcpy(data.fileName, wide.data(), wide.size() * sizeof(RapiChar));
    found.emplace_back(name, data);
  }
  if (found.empty()) {
    return FailHandle(kErrorFileNotFound);
  }
  // readdir promises no order. Sorting by the UTF-8 bytes makes results repeatable, with "B"
  // before "a".
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  auto search = std::make_shared<OpenSearch>();
  for (auto& entry : found) {
    search->entries.push_back(entry.second);
  }
  *findData = search->entries.front();
  const RapiHandle handle = HandleTable::Instance().Add(std::move(search));
  SetDeviceError(kErrorSuccess);
  return handle;
}

RAPI_API RapiBool CeFindNextFile(RapiHandle handle, RapiFindData* findData) {
  if (!Session::Instance().Connected()) {
    return 0;
  }
  // The shared pointer keeps the search alive for this call even if another thread closes the
  // handle meanwhile.
  const std::shared_ptr<OpenSearch> search = HandleTable::Instance().Search(handle);
  if (!search) {
    return Fail(kErrorInvalidHandle);
  }
  if (findData == nullptr) {
    return Fail(kErrorInvalidParameter);
  }
  // The end test and the advance of next happen under one lock, so threads sharing a handle do not
  // receive the same entry twice. At the end next stays put, and further calls report the same
  // error.
  std::lock_guard lock(search->mutex);
  if (search->next >= search->entries.size()) {
    return Fail(kErrorNoMoreFiles);
  }
  *findData = search->entries[search->next++];
  SetDeviceError(kErrorSuccess);
  return 1;
}

} // extern "C"
