// Whole-file copies between the PC and the handheld, and the listing of a
// handheld folder.
#include <memory>

#include "ostrellib/files/Afile.h"
#include "platform/rapi/RapiTypes.h"
#include "tools/lumavika_wizard/device/RapiBinding.h"
#include "tools/lumavika_wizard/device/RapiCalls.h"
#include "tools/lumavika_wizard/device/RapiConnector.h"

namespace {

// Creates every folder of a '\'-separated device path, outermost first
// (failures, such as for folders that exist, are ignored), and returns the
// file's folder: the text before its last separator, empty when the path has
// no separator after its first character.
std::u16string CreateDeviceFolders(const std::u16string& path) {
  size_t separator = path.find(u'\\', 1);
  size_t last = std::u16string::npos;
  while (separator != std::u16string::npos) {
    rapicall::CeCreateDirectory(path.substr(0, separator));
    last = separator;
    separator = path.find(u'\\', separator + 1);
  }
  return last == std::u16string::npos ? std::u16string() : path.substr(0, last);
}

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

} // namespace

int RapiConnector::CopyToDevice(const std::u16string& pcSource, const std::u16string& deviceTarget,
                                CopyProgressCallback callback, void* context) const {
  if (!connected) {
    return kCopyToDeviceNotConnected;
  }
  const Astring sourcePath(pcSource.c_str());
  Afile source;
  if (!source.OpenRead(sourcePath.c_str())) {
    return kCopyToDeviceSourceFailed;
  }
  const uint64_t size = source.GetSize();

  std::u16string path = deviceTarget;
  for (char16_t& c : path) {
    if (c == u'/') {
      c = u'\\';
    }
  }
  const std::u16string folder = CreateDeviceFolders(path);

  // A file left read-only by an earlier copy must be replaceable.
  rapicall::CeSetFileAttributes(path, RAPI_FILE_ATTRIBUTE_NORMAL);
  ScopedRapiHandle target(rapicall::CeCreateFile(path, RAPI_GENERIC_WRITE, 0, RAPI_CREATE_ALWAYS,
                                                 RAPI_FILE_ATTRIBUTE_NORMAL));
  if (!target.IsValid()) {
    rapicall::CeGetLastError();
    return kCopyToDeviceCreateFailed;
  }

  const auto buffer = std::make_unique<char[]>(kDeviceCopyBlockSize);
  uint64_t done = 0;
  for (;;) {
    int got = 0;
    // A read error must end the copy: it would otherwise never see the end
    // of the file.
    if (!source.Read(buffer.get(), static_cast<int>(kDeviceCopyBlockSize), &got)) {
      return kCopyToDeviceSourceFailed;
    }
    uint32_t written = 0;
    // A short write (a full storage, a handheld gone mid-block) is a failed copy.
    if (!rapicall::CeWriteFile(target.Get(), buffer.get(), static_cast<uint32_t>(got), &written) ||
        written != static_cast<uint32_t>(got)) {
      return kCopyToDeviceWriteFailed;
    }
    done += written;
    if (callback != nullptr && !callback(folder, written, done, size, 0.0, context)) {
      return kCopyToDeviceCancelled;
    }
    // The last block is the one the end of the file cut short; a size that is
    // a multiple of the block size ends with a block of 0 bytes.
    if (static_cast<uint32_t>(got) < kDeviceCopyBlockSize) {
      break;
    }
  }
  source.Close();
  target.Close();

  const bool keepsWritable = sourcePath.Find("lmvvars.bin") >= 0;
  rapicall::CeSetFileAttributes(path, keepsWritable ? RAPI_FILE_ATTRIBUTE_NORMAL : RAPI_FILE_ATTRIBUTE_READONLY);
  return kCopyToDeviceCopied;
}

bool RapiConnector::CopyFromDevice(const std::u16string& deviceSource, const std::u16string& pcTarget,
                                   CopyProgressCallback callback) const {
  if (!connected) {
    return false;
  }
  ScopedRapiHandle source(rapicall::CeCreateFile(deviceSource, RAPI_GENERIC_READ, RAPI_FILE_SHARE_READ,
                                                 RAPI_OPEN_EXISTING, RAPI_FILE_ATTRIBUTE_NORMAL));
  uint64_t size = 0;
  if (source.IsValid()) {
    size = rapicall::CeGetFileSize(source.Get());
  } else {
    rapicall::CeGetLastError();
  }
  Afile target;
  if (!target.Create(Astring(pcTarget.c_str()).c_str())) {
    return false;
  }
  if (!source.IsValid()) {
    return false;
  }
  const auto buffer = std::make_unique<char[]>(kDeviceCopyBlockSize);
  uint64_t done = 0;
  for (;;) {
    uint32_t got = 0;
    // A failed read is not the end of the file: the copy would be short.
    if (!rapicall::CeReadFile(source.Get(), buffer.get(), kDeviceCopyBlockSize, &got)) {
      return false;
    }
    if (got == 0) {
      break;
    }
    if (!target.Write(buffer.get(), static_cast<int>(got))) {
      return false;
    }
    done += got;
    if (callback != nullptr && !callback(deviceSource, got, done, size, 0.0, nullptr)) {
      return false;
    }
  }
  target.Close();
  source.Close();
  return true;
}

std::vector<Astring> ListDeviceFolder(const std::u16string& folder) {
  std::u16string pattern = folder;
  if (pattern.empty() || !IsSeparator(pattern.back())) {
    pattern += u'/';
  }
  pattern += u'*';
  std::vector<Astring> names;
  RapiFindData entry{};
  ScopedRapiHandle search(rapicall::CeFindFirstFile(pattern, &entry));
  if (!search.IsValid()) {
    return names;
  }
  do {
    entry.fileName[RAPI_MAX_PATH - 1] = u'\0';
    const std::u16string name(entry.fileName);
    if (name == u"." || name == u".." || (entry.attributes & RAPI_FILE_ATTRIBUTE_DIRECTORY) != 0) {
      continue;
    }
    names.emplace_back(name.c_str());
  } while (rapicall::CeFindNextFile(search.Get(), &entry));
  return names;
}

uint32_t GetDeviceFileAttributes(const std::u16string& path) {
  if (GetRapiEntry(kRapiCeGetFileAttributes) != nullptr) {
    return rapicall::CeGetFileAttributes(path);
  }
  // Without the attribute query a search for the path itself finds its entry.
  std::u16string name = path;
  while (!name.empty() && IsSeparator(name.back())) {
    name.pop_back();
  }
  if (name.empty()) {
    return RAPI_INVALID_FILE_ATTRIBUTES;
  }
  RapiFindData entry{};
  ScopedRapiHandle search(rapicall::CeFindFirstFile(name, &entry));
  return search.IsValid() ? entry.attributes : RAPI_INVALID_FILE_ATTRIBUTES;
}
