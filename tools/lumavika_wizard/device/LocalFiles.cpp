#include "tools/lumavika_wizard/device/LocalFiles.h"

#include <filesystem>
#include <memory>

#include "ostrellib/files/Afile.h"
#include "ostrellib/files/FileSystem.h"
#include "platform/system/ErrorCodes.h"
#include "platform/system/FileApi.h"
#include "tools/lumavika_wizard/device/PcPaths.h"

namespace {

// The text before the last separator, empty when there is none after the
// first character.
std::u16string FolderOf(const std::u16string& path) {
  const size_t last = path.find_last_of(u"/\\");
  return last == std::u16string::npos || last == 0 ? std::u16string() : path.substr(0, last);
}

// Creates every folder of a '/'-separated path before its last component
// (failures, such as for folders that exist, are ignored).
void CreateParentFolders(const std::string& path) {
  size_t separator = path.find('/', 1);
  while (separator != std::string::npos) {
    MakeDirectory(path.substr(0, separator).c_str());
    separator = path.find('/', separator + 1);
  }
}

// Two different texts may name one file ("a/b" and "a//b"): creating the
// target would then empty the source.
bool SameFile(const char* a, const char* b) {
  std::error_code ec;
  return std::filesystem::equivalent(std::filesystem::path(a), std::filesystem::path(b), ec) && !ec;
}

} // namespace

bool CopyLocalFile(const std::u16string& source, const std::u16string& target, CopyProgressCallback callback,
                   void* context) {
  const Astring sourcePath(source.c_str());
  Afile in;
  if (!in.OpenRead(sourcePath.c_str())) {
    return false;
  }
  const uint64_t size = in.GetSize();

  std::u16string converted = target;
  for (char16_t& c : converted) {
    if (c == u'\\') {
      c = u'/';
    }
  }
  const Astring targetPath(converted.c_str());
  CreateParentFolders(targetPath.c_str());
  const std::u16string folder = FolderOf(target);

  if (source == target || SameFile(sourcePath.c_str(), targetPath.c_str())) {
    if (callback == nullptr) {
      return true;
    }
    return callback(folder, size, size, size, static_cast<double>(size), context);
  }

  // Not zeroed: every byte is read into before it is written out.
  const std::unique_ptr<char[]> buffer(new char[kLocalCopyBlockSize]);
  platform::SetFileAttributes(targetPath.c_str(), platform::kFileAttributeNormal);
  Afile out;
  if (!out.Create(targetPath.c_str())) {
    return false;
  }
  uint64_t done = 0;
  for (;;) {
    int got = 0;
    // A read error is not the end of the file: the copy would be short.
    if (!in.Read(buffer.get(), static_cast<int>(kLocalCopyBlockSize), &got)) {
      return false;
    }
    if (!out.Write(buffer.get(), got)) {
      return false;
    }
    done += static_cast<uint64_t>(got);
    if (callback != nullptr && !callback(folder, static_cast<uint64_t>(got), done, size, 0.0, context)) {
      return false;
    }
    if (static_cast<uint32_t>(got) < kLocalCopyBlockSize) {
      break;
    }
  }
  in.Close();
  out.Close();
  return true;
}

std::vector<Astring> ListLocalFolder(bool namesOnly, const Astring& folder, const Astring& pattern) {
  const Astring prefix = EnsureTrailingSlash(folder, false);
  std::vector<Astring> names;
  std::unique_ptr<platform::FindSearch> search = platform::FindSearch::Start((prefix + pattern).c_str());
  if (!search) {
    return names;
  }
  platform::FindEntry entry;
  while (search->Next(&entry)) {
    if (entry.name == "." || entry.name == ".." || (entry.attributes & platform::kFileAttributeDirectory) != 0) {
      continue;
    }
    names.push_back(namesOnly ? Astring(entry.name.c_str()) : prefix + entry.name.c_str());
  }
  return names;
}

bool DeleteFolderFiles(const std::u16string& folder) {
  const Astring folderPath(folder.c_str());
  // A folder that is a symbolic link holds nothing of ours: its target's
  // files are left alone (also when the name ends in a separator).
  if (platform::GetLinkAttributes(folderPath.c_str()) == platform::kFileAttributeReparsePoint) {
    return true;
  }
  std::unique_ptr<platform::FindSearch> search = platform::FindSearch::Start((folderPath + "/*").c_str());
  if (!search) {
    // An empty folder has nothing to delete.
    return platform::GetLastError() == platform::kErrorFileNotFound && IsDirectory(folderPath);
  }
  platform::FindEntry entry;
  while (search->Next(&entry)) {
    if (entry.name == "." || entry.name == ".." || (entry.attributes & platform::kFileAttributeDirectory) != 0) {
      continue;
    }
    const Astring path = folderPath + "/" + entry.name.c_str();
    if ((entry.attributes & platform::kFileAttributeReadOnly) != 0) {
      platform::SetFileAttributes(path.c_str(), platform::kFileAttributeNormal);
    }
    if (!platform::DeleteFile(path.c_str())) {
      return false;
    }
  }
  return platform::GetLastError() == platform::kErrorNoMoreFiles;
}
