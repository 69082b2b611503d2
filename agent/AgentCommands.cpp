/*
 * Answers the agent's queries about versions, storage space and checksums. Commands that take a
 * path first map it to a host path, then read the file there and build the reply as text.
 * GetVersions chooses per path among the same three helpers that serve the single-file version
 * commands. The result is assigned once the work has succeeded, so a command that returns false
 * leaves it untouched.
 */
#include "agent/AgentCommands.h"

#include "agent/AgentMd5.h"
#include "agent/FileVersionReader.h"
#include "agent/FpakArchive.h"
#include "platform/wince/DeviceRoot.h"
#include "platform/wince/Process.h"
#include "platform/wince/StorageCards.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace agent {

namespace {

using FilePointer = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// An index past the end yields a shared empty string, so callers need no size check.
const AgentString& Argument(const AgentArguments& arguments, size_t index) {
  static const AgentString kEmpty;
  return index < arguments.size() ? arguments[index] : kEmpty;
}

// Opens a handheld file for binary reading; null for a path outside the
// device root or a file that cannot be opened.
FilePointer OpenHandheldFile(const AgentString& path) {
  const std::optional<std::string> host = platform::wince::MapHandheldPath(path.View());
  if (!host) return FilePointer(nullptr, std::fclose);
  return FilePointer(std::fopen(host->c_str(), "rb"), std::fclose);
}

// Digits come out lowest first and each goes in front: 305 grows as 5, 05, 305. The test follows
// the first pass, so 0 gives "0".
AgentString Decimal(uint64_t value) {
  std::u16string text;
  do {
    text.insert(text.begin(), static_cast<char16_t>(u'0' + value % 10));
    value /= 10;
  } while (value);
  return AgentString(std::u16string_view(text));
}

// The path queried and the name reported can differ: the root is queried with an empty string but
// listed as a backslash. A failed query leaves the list as it was.
bool AddMountPoint(std::vector<AgentMountPoint>& list, const AgentString& queried, const AgentString& name) {
  uint64_t freeBytes = 0;
  uint64_t totalBytes = 0;
  if (!platform::wince::GetDiskFreeSpace(queried.View(), freeBytes, totalBytes)) return false;
  AgentMountPoint point;
  point.name.Assign(name.Data(), name.Length() < AgentMountPoint::kMaxName ? name.Length() : AgentMountPoint::kMaxName);
  point.freeBytes = freeBytes;
  point.totalBytes = totalBytes;
  list.push_back(point);
  return true;
}

bool FileVersionOf(const AgentString& path, AgentString& result) {
  const std::optional<std::string> host = platform::wince::MapHandheldPath(path.View());
  return host && ReadFileVersion(*host, result);
}

// The version is the 8 raw bytes at offset 48, widened to one unit each rather than printed as
// digits. The result may contain zero units, so go by its length.
bool DbVersionOf(const AgentString& path, AgentString& result) {
  const FilePointer file = OpenHandheldFile(path);
  if (!file) return false;
  uint8_t bytes[8];
  // A file too short to hold the version has none.
  if (std::fseek(file.get(), 48, SEEK_SET) != 0 || std::fread(bytes, 1, 8, file.get()) != 8) return false;
  result = WidenSignedBytes(bytes, 8);
  return true;
}

bool FpakVersionOf(const AgentString& path, AgentString& result) {
  FilePointer file = OpenHandheldFile(path);
  if (!file) return false;
  auto stream = std::make_shared<FileStream>(file.release());
  FpakArchive archive;
  archive.Open(stream);
  // The archive's file entries hold their own references, so the file stays open for ReadEntry
  // below.
  stream.reset();
  // The size comes from the archive: an entry of any other size is no
  // version, and reading it whole could take all the memory there is.
  const FpakEntryData entry = archive.GetEntryData(u"/version");
  if (entry.size != 8) return false;
  const AgentBytes bytes = archive.ReadEntry(entry);
  // ReadEntry returns fewer bytes when the read falls short, and widening 8 would then run past
  // them.
  if (bytes.Length() != 8) return false;
  result = WidenSignedBytes(bytes.Data(), 8);
  return true;
}

AgentString LowerCase(const AgentString& text) {
  AgentString lower;
  for (uint32_t i = 0; i < text.Length(); ++i) {
    const char16_t c = text[i];
    lower += (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
  }
  return lower;
}

bool Contains(const AgentString& text, std::u16string_view part) {
  return text.View().find(part) != std::u16string_view::npos;
}

} // namespace

bool GetAgentVersion(const AgentArguments&, AgentString& result) {
  const std::string self = platform::wince::GetModuleFileName();
  return !self.empty() && ReadFileVersion(self, result);
}

bool GetFileVersion(const AgentArguments& arguments, AgentString& result) {
  return FileVersionOf(Argument(arguments, 1), result);
}

bool GetDbVersion(const AgentArguments& arguments, AgentString& result) {
  return DbVersionOf(Argument(arguments, 1), result);
}

bool GetFpakVersion(const AgentArguments& arguments, AgentString& result) {
  return FpakVersionOf(Argument(arguments, 1), result);
}

// The lower-cased copy just selects the reader; the original spelling is opened and reported. The
// extension may stand anywhere in the path, and .fpak is tested first, so a path containing both
// is read as an archive. Empty arguments and files without a version are skipped, and the command
// fails if nothing remains.
bool GetVersions(const AgentArguments& arguments, AgentString& result) {
  AgentString text;
  int count = 0;
  for (size_t i = 1; i < arguments.size(); ++i) {
    const AgentString& path = arguments[i];
    if (path.IsEmpty()) continue;
    const AgentString lower = LowerCase(path);
    AgentString version;
    bool found = false;
    if (Contains(lower, u".fpak")) {
      found = FpakVersionOf(path, version);
    } else if (Contains(lower, u".lmd")) {
      found = DbVersionOf(path, version);
    } else {
      found = FileVersionOf(path, version);
    }
    if (found) {
      text += u"\"";
      text += path;
      text += u"\":";
      text += version;
      text += u";";
      ++count;
    }
  }
  if (count == 0) return false;
  result = text;
  return true;
}

// The root must answer or the whole call fails; a card that does not answer is left out.
bool ListMountPoints(std::vector<AgentMountPoint>& mountPoints) {
  mountPoints.clear();
  if (!AddMountPoint(mountPoints, AgentString(), u"\\")) return false;
  const auto cards = platform::wince::ListStorageCards();
  // An empty list is a valid answer and leaves just the root. The two fixed names are tried when
  // there is no list at all.
  if (cards) {
    for (const platform::wince::StorageCard& card : *cards) {
      if (card.name.empty()) continue;
      const AgentString path = AgentString(u"\\") + AgentString(std::u16string_view(card.name));
      AddMountPoint(mountPoints, path, path + u"\\");
    }
  } else {
    AddMountPoint(mountPoints, u"\\sdmmc", u"\\sdmmc");
    AddMountPoint(mountPoints, u"\\Storage Card", u"\\Storage Card");
  }
  return true;
}

// Free space comes before the total: a root with 1024 of 4096 bytes free gives "\":1024/4096;
bool GetMountPoints(const AgentArguments&, AgentString& result) {
  std::vector<AgentMountPoint> mountPoints;
  if (!ListMountPoints(mountPoints)) return false;
  AgentString text;
  for (const AgentMountPoint& point : mountPoints) {
    text += u"\"";
    text += point.name;
    text += u"\":";
    text += Decimal(point.freeBytes);
    text += u"/";
    text += Decimal(point.totalBytes);
    text += u";";
  }
  result = text;
  return true;
}

bool GetMD5FileChecksum(const AgentArguments& arguments, AgentString& result) {
  const FilePointer file = OpenHandheldFile(Argument(arguments, 1));
  if (!file) return false;
  AgentMd5 md5;
  std::unique_ptr<uint8_t[]> block(new uint8_t[10240]);
  for (;;) {
    const size_t read = std::fread(block.get(), 1, 10240, file.get());
    if (read > 0) md5.Update(block.get(), read);
    // A short block means end of file or an error, and ferror tells which. A file of 20480 bytes
    // takes two full reads and a third that returns 0.
    if (read < 10240) {
      if (std::ferror(file.get())) return false;
      break;
    }
  }
  const auto digest = md5.Finish();
  static constexpr char16_t kHex[] = u"0123456789abcdef";
  AgentString text;
  for (const uint8_t byte : digest) {
    // High half first: 0xA7 becomes "a7".
    text += kHex[byte >> 4];
    text += kHex[byte & 0x0F];
  }
  result = text;
  return true;
}

} // namespace agent
