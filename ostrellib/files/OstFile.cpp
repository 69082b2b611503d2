/*
 * Reads a container of typed blocks laid back to back and answers lookups by group, name or
 * number. Open checks the file header and takes the block count from it. Each lookup then walks
 * the blocks in file order, and LoadEntry reads one more header whenever the walk passes the part
 * already loaded. Loaded entries go into directory_, and visible named and numbered ones also into
 * entryCache_, both under directoryLock_. Header changes are kept in memory, and Close writes them
 * back only if MarkHeaderChanged was called first.
 */
#include "ostrellib/files/OstFile.h"

#include <algorithm>
#include <cstring>

#include "ostrellib/files/LittleEndian.h"

LMV_DEFINE_LOG_MODULE(g_logOstFile, "OstFile");

using ostrellib::files::ReadLe32;
using ostrellib::files::WriteLe32;

namespace {

// Clears the low eight bits of a type, so 0x105 belongs to group 0x100. The hidden bit survives
// the mask, so a hidden type never equals a plain group constant.
constexpr uint32_t kGroupMask = ~uint32_t{0xFF};

// Bytes of fixed words that each exact type carries before its name (if any).
int FixedFieldBytes(uint32_t type) {
  // These sizes must agree with the words ParseBlockHeader reads for each type, because its length
  // check relies on them. The match is on the exact type: 0x301 falls in group 0x300 but gets 0
  // here, so its words stay zero.
  switch (type) {
    case OstFile::kTypeNamed: return 4;
    case OstFile::kTypeNamedPair: return 8;
    case OstFile::kTypeNumbered: return 20;
    case OstFile::kTypeArchiveData: return 12;
    case OstFile::kTypeValue: return 4;
    case OstFile::kTypeGroupHead: return 8;
    default: return 0;
  }
}

bool HasName(uint32_t type) {
  return type == OstFile::kTypeNamed || type == OstFile::kTypeNamedPair;
}

// For these types word A is a byte count that the parser checks against the block length. In the
// other types word A is not checked that way.
bool HasDataSize(uint32_t type) {
  return type == OstFile::kTypeNamed || type == OstFile::kTypeNumbered || type == OstFile::kTypeArchiveData;
}

} // namespace

bool OstFile::IsSignature(uint32_t type) {
  return type == Signature('m') || type == Signature('f') || type == Signature('i') || type == Signature('s');
}

OstFile::OstFile() = default;

OstFile::~OstFile() {
  Close();
}

// Gives malformed headers and failed header reads or writes the same error code.
void OstFile::Fail() {
  SetLastError(kErrorHeader);
}

bool OstFile::Open(const char* path, bool writable) {
  if (IsOpen()) {
    Close();
  }
  // The current container is closed before the new path is tried, so a failed open does not leave
  // the old one usable.
  if (!(writable ? OpenReadWrite(path) : OpenRead(path))) {
    return false;
  }
  // Must be set before any header is parsed, since ParseBlockHeader compares block ends with it.
  fileSize_ = GetSize();
  OstBlockEntry header;
  if (!ReadBlockHeader(0, &header) || !IsSignature(header.type & ~kTypeHidden)) {
    Fail();
    Afile::Close();
    return false;
  }
  // Every block takes at least a bare header, so a count beyond what the file
  // can hold is malformed. A count within it is still only a claim: the
  // directory grows by the entries actually read, never by this count.
  const uint64_t firstBlock = shortHeader_ ? kShortHeaderSize : kLongHeaderSize;
  // With a long header and a file of 100 bytes, 72 bytes remain after the header, so a count above
  // 6 is refused. A file no longer than its header gives room 0 and may only claim 0 blocks.
  const uint64_t size = fileSize_;
  const uint64_t room = size > firstBlock ? size - firstBlock : 0;
  if (header.wordB > room / 12) {
    Fail();
    Afile::Close();
    return false;
  }
  // Stored as read, including a hidden bit, so FlushHeader writes the same word back.
  signature_ = header.type;
  blockCount_ = header.wordB;
  headerValue32_ = header.wordC;
  // The low half comes first in the file; FlushHeader splits the value in the same order.
  headerValue64_ = uint64_t{header.wordD} | (uint64_t{header.wordE} << 32);
  loaded_ = 0;
  directory_.clear();
  dirty_ = false;
  refused_ = false;
  entryCache_.clear();
  return true;
}

bool OstFile::ReadBlockHeader(uint64_t offset, OstBlockEntry* out) {
  uint8_t bytes[kMaxHeaderBytes];
  int count = 0;
  // A fixed 100 bytes are requested because the field size is not known yet. That covers the
  // largest header parsed here: 12 bytes, two words and an 80-byte name. Near the end of the file
  // fewer bytes may arrive, which is fine as long as the first 12 and the declared fields are
  // among them.
  if (!ReadAt(offset, bytes, kMaxHeaderBytes, &count) || count < 12) {
    Fail();
    return false;
  }
  const uint32_t fieldSize = ReadLe32(bytes + 8);
  if (fieldSize > static_cast<uint32_t>(count - 12)) {
    Fail();
    return false;
  }
  if (!ParseBlockHeader(bytes, count, offset, out)) {
    Fail();
    return false;
  }
  return true;
}

// Fills the entry from raw bytes, and false means the header breaks a rule. Clearing the entry
// first leaves words that a type lacks at zero and the name terminated. For a signature block it
// also sets shortHeader_, which Open and GetEntryOffset use to find the first block.
bool OstFile::ParseBlockHeader(const uint8_t* bytes, int count, uint64_t offset, OstBlockEntry* out) {
  *out = OstBlockEntry{};
  out->type = ReadLe32(bytes);
  out->offset = offset;
  out->length = ReadLe32(bytes + 4);
  out->fieldSize = ReadLe32(bytes + 8);
  const uint32_t type = out->type & ~kTypeHidden;
  const uint8_t* fields = bytes + 12;
  const uint32_t fieldSize = std::min<uint32_t>(out->fieldSize, static_cast<uint32_t>(count - 12));

  if (IsSignature(type)) {
    if (fieldSize < 4) {
      return false;
    }
    // Exactly 4 field bytes means the short form with only a block count. Sizes from 5 to 15 fit
    // neither form and are refused below.
    shortHeader_ = out->fieldSize == 4;
    out->wordB = ReadLe32(fields);
    if (!shortHeader_) {
      if (fieldSize < 16) {
        return false;
      }
      out->wordC = ReadLe32(fields + 4);
      out->wordD = ReadLe32(fields + 8);
      out->wordE = ReadLe32(fields + 12);
    }
    return true;
  }

  // A block must hold its own header and lie inside the file.
  const uint64_t headerBytes = uint64_t{12} + out->fieldSize;
  // The sum is 64-bit, so a large offset plus length cannot wrap past the check. Requiring the
  // length to cover the header also keeps the subtraction in the data check further down from
  // going below zero.
  if (out->length < headerBytes || offset + out->length > fileSize_) {
    return false;
  }
  const uint32_t fixed = static_cast<uint32_t>(FixedFieldBytes(type));
  if (fieldSize < fixed) {
    return false;
  }
  switch (type) {
    case kTypeNamed:
      out->wordA = ReadLe32(fields);
      break;
    case kTypeNamedPair:
      out->wordA = ReadLe32(fields);
      out->wordB = ReadLe32(fields + 4);
      break;
    case kTypeNumbered:
      out->wordA = ReadLe32(fields);
      out->wordB = ReadLe32(fields + 4);
      out->wordC = ReadLe32(fields + 8);
      out->wordD = ReadLe32(fields + 12);
      out->wordE = ReadLe32(fields + 16);
      break;
    case kTypeArchiveData:
      out->wordA = ReadLe32(fields);
      out->wordB = ReadLe32(fields + 4);
      out->wordC = ReadLe32(fields + 8);
      break;
    case kTypeValue:
      out->wordA = ReadLe32(fields);
      break;
    case kTypeGroupHead:
      // This type stores word B before word A; EncodeBlockHeader has to keep the same order.
      out->wordB = ReadLe32(fields);
      out->wordA = ReadLe32(fields + 4);
      break;
    default:
      break;
  }
  if (HasName(type)) {
    // The name must end with its NUL inside the fields and fit the entry.
    const char* name = reinterpret_cast<const char*>(fields + fixed);
    const size_t room = fieldSize - fixed;
    // The search is limited to the field bytes after the fixed words, so an unterminated name is
    // refused instead of being read on into the data.
    const void* nul = std::memchr(name, 0, room);
    if (nul == nullptr) {
      return false;
    }
    const size_t length = static_cast<const char*>(nul) - name;
    // At most 79 characters fit, leaving the last byte of the zeroed array as the terminator that
    // strcmp needs.
    if (length >= OstBlockEntry::kNameSize) {
      return false;
    }
    std::memcpy(out->name, name, length);
  }
  // A data block's data must fit inside the block.
  if (HasDataSize(type) && out->wordA > out->length - headerBytes) {
    return false;
  }
  return true;
}

// Lays out the fields by type, pads them to a multiple of four, then writes the three leading
// words in front. The buffer must have room for kMaxHeaderBytes. The entry is updated to match
// what was written, so the caller can go on using its length.
int OstFile::EncodeBlockHeader(OstBlockEntry& entry, uint8_t* out) const {
  const uint32_t type = entry.type & ~kTypeHidden;
  // Zero filling supplies the name's terminator and the padding bytes, neither of which is written
  // explicitly.
  uint8_t fields[kMaxHeaderBytes - 12] = {};
  uint32_t used = 0;
  auto put = [&](uint32_t value) {
    WriteLe32(fields + used, value);
    used += 4;
  };
  auto putName = [&]() {
    const size_t length = strnlen(entry.name, OstBlockEntry::kNameSize - 1);
    std::memcpy(fields + used, entry.name, length);
    used += static_cast<uint32_t>(length) + 1;
  };
  if (IsSignature(type)) {
    put(entry.wordB);
    put(entry.wordC);
    put(entry.wordD);
    put(entry.wordE);
  } else {
    switch (type) {
      case kTypeNamed: put(entry.wordA); putName(); break;
      case kTypeNamedPair: put(entry.wordA); put(entry.wordB); putName(); break;
      case kTypeNumbered: put(entry.wordA); put(entry.wordB); put(entry.wordC); put(entry.wordD); put(entry.wordE); break;
      case kTypeArchiveData: put(entry.wordA); put(entry.wordB); put(entry.wordC); break;
      case kTypeValue: put(entry.wordA); break;
      case kTypeGroupHead: put(entry.wordB); put(entry.wordA); break;
      default: break;
    }
  }
  // A named block called "abcd" uses 4 + 5 = 9 bytes and is padded to 12.
  const uint32_t fieldSize = (used + 3) & ~3u;
  if (entry.fieldSize != fieldSize) {
    // The length follows the header so that the data part keeps its size: going from 16 to 12
    // field bytes takes 4 off. When the header grows, the unsigned difference wraps and the
    // subtraction adds the right amount.
    entry.length -= entry.fieldSize - fieldSize;
    entry.fieldSize = fieldSize;
  }
  WriteLe32(out, entry.type);
  WriteLe32(out + 4, entry.length);
  WriteLe32(out + 8, entry.fieldSize);
  std::memcpy(out + 12, fields, fieldSize);
  return static_cast<int>(12 + fieldSize);
}

bool OstFile::WriteFileHeader(const uint8_t* bytes, int count) {
  if (Seek(0, 0) < 0 || !Write(bytes, count)) {
    Fail();
    return false;
  }
  return true;
}

bool OstFile::FlushHeader() {
  // Tested before refused_, so a refused file with no pending change can still be closed. With a
  // change pending, refusal makes this fail, and Close then leaves the file open.
  if (!dirty_) {
    return true;
  }
  if (refused_) {
    return false;
  }
  OstBlockEntry header;
  header.type = signature_;
  // The header is written in the long form: 12 bytes plus four words, 28 in all.
  header.length = kLongHeaderSize;
  header.fieldSize = 16;
  header.wordB = blockCount_;
  header.wordC = headerValue32_;
  header.wordD = static_cast<uint32_t>(headerValue64_);
  header.wordE = static_cast<uint32_t>(headerValue64_ >> 32);
  uint8_t bytes[kMaxHeaderBytes];
  const int count = EncodeBlockHeader(header, bytes);
  if (!WriteFileHeader(bytes, count)) {
    return false;
  }
  dirty_ = false;
  return true;
}

bool OstFile::MarkHeaderChanged() {
  // A short header ends at byte 16, so writing 28 bytes would overwrite the first 12 bytes of the
  // first block.
  if (!IsOpen() || shortHeader_) {
    return false;
  }
  dirty_ = true;
  return true;
}

// Changes the values in memory only. MarkHeaderChanged must be called as well for them to reach
// the file.
void OstFile::SetHeaderValues(uint32_t value32, uint64_t value64) {
  headerValue32_ = value32;
  headerValue64_ = value64;
}

bool OstFile::Close() {
  // Runs first because it needs the open file and the header values that are reset below.
  if (!FlushHeader()) {
    return false;
  }
  directory_.clear();
  directory_.shrink_to_fit();
  Afile::Close();
  blockCount_ = loaded_ = 0;
  fileSize_ = 0;
  headerValue64_ = 0;
  headerValue32_ = 0;
  dirty_ = false;
  shortHeader_ = false;
  entryCache_.clear();
  return true;
}

// Blocks have no stored offsets; each one starts where the previous one ends. With a long header
// and a first block of 100 bytes, block 1 is at 128. The previous entry must already be loaded.
uint64_t OstFile::GetEntryOffset(uint32_t index) const {
  if (index == 0) {
    return shortHeader_ ? kShortHeaderSize : kLongHeaderSize;
  }
  const OstBlockEntry& previous = directory_[index - 1];
  return previous.offset + previous.length;
}

// Reads the header of the next unread block. An index past loaded_ is refused because its offset
// depends on the entry before it. The caller must hold directoryLock_.
bool OstFile::LoadEntry(uint32_t index) {
  if (index >= blockCount_ || index > loaded_) {
    return false;
  }
  if (index < loaded_) {
    return true;
  }
  // The directory grows by the entries actually read: the count in the
  // header is only a claim, and a damaged one must not size the memory.
  OstBlockEntry entry;
  if (!ReadBlockHeader(GetEntryOffset(index), &entry)) {
    return false;
  }
  directory_.push_back(entry);
  ++loaded_;
  // Hidden blocks keep their place in directory_, so indexes still count them, but they are left
  // out of the cache.
  if ((entry.type & kTypeHidden) == 0) {
    const uint32_t group = entry.type & kGroupMask;
    if (group == kTypeNamed) {
      // Named blocks share key 0, while numbered blocks are filed under their first id. A numbered
      // block with id 0 lands in the same list, which is why the cached lookups test the group
      // again.
      entryCache_[0].push_back(entry);
    } else if (group == kTypeNumbered) {
      entryCache_[entry.wordB].push_back(entry);
    }
  }
  return true;
}

// Loads headers in order until the given index is present; the caller holds directoryLock_. After
// a failure the entries read so far stay, and the next call tries again at the same block. An
// empty container returns true, so callers must compare the index with blockCount_ themselves.
bool OstFile::LoadDirectoryUpTo(uint32_t index) {
  if (blockCount_ == 0 || index < loaded_) {
    return true;
  }
  if (index >= blockCount_) {
    return false;
  }
  while (loaded_ <= index) {
    if (!LoadEntry(loaded_)) {
      return false;
    }
  }
  return true;
}

uint32_t OstFile::Loaded() const {
  std::lock_guard<std::mutex> guard(directoryLock_);
  return loaded_;
}

bool OstFile::LoadWholeDirectory() {
  if (refused_ || !IsOpen()) {
    return false;
  }
  // The mutex is not recursive, so code holding it may call LoadDirectoryUpTo but not a method
  // that locks it again, such as GetEntry.
  std::lock_guard<std::mutex> guard(directoryLock_);
  return blockCount_ == 0 || LoadDirectoryUpTo(blockCount_ - 1);
}

bool OstFile::MatchesKey(const OstBlockEntry& entry, uint32_t group, const char* name, uint32_t number,
                         bool nullKey) const {
  if ((entry.type & kTypeHidden) != 0 || (entry.type & kGroupMask) != group) {
    return false;
  }
  // A null key accepts the first visible block of the group, and name and number are then not
  // looked at.
  if (nullKey) {
    return true;
  }
  switch (group & kGroupMask) {
    case kTypeNamed:
    case kTypeNamedPair:
      return std::strcmp(entry.name, name) == 0;
    case kTypeNumbered:
      return entry.wordB == number;
    case kTypeArchiveData:
      return entry.wordC == number;
    default:
      return false;
  }
}

// Scans from block 0 and loads headers as it goes, so a match near the front never reads the rest.
// A malformed header before the match ends the search with false. Close leaves blockCount_ at 0,
// so the scan visits nothing afterwards.
bool OstFile::Find(uint32_t group, const char* name, uint32_t number, bool nullKey, int* index) {
  if (!IsOpen()) {
    LMV_LOG_FN(g_logOstFile, ostrellib::debug::kError, "OstFile::FindBlok", "FindBlok on closed file.");
  }
  const uint32_t kind = group & kGroupMask;
  if (kind != kTypeNamed && kind != kTypeNamedPair && kind != kTypeNumbered && kind != kTypeArchiveData &&
      kind != kTypeGroupHead) {
    return false;
  }
  // Group heads have no name or number to compare, so they can only be searched with a null key.
  if (kind == kTypeGroupHead && !nullKey) {
    return false;
  }
  if (refused_) {
    return false;
  }
  std::lock_guard<std::mutex> guard(directoryLock_);
  for (uint32_t i = 0; i < blockCount_; ++i) {
    if (!LoadDirectoryUpTo(i)) {
      return false;
    }
    if (MatchesKey(directory_[i], group, name, number, nullKey)) {
      if (index != nullptr) {
        *index = static_cast<int>(i);
      }
      return true;
    }
  }
  return false;
}

bool OstFile::FindBlok(uint32_t group, const char* name, int* index) {
  const uint32_t kind = group & kGroupMask;
  if (kind == kTypeNumbered || kind == kTypeArchiveData) {
    // These groups have no names, so only the null form, meaning any block, is accepted.
    return name == nullptr && Find(group, nullptr, 0, true, index);
  }
  return Find(group, name, 0, name == nullptr, index);
}

bool OstFile::FindBlok(uint32_t group, uint32_t number, int* index) {
  const uint32_t kind = group & kGroupMask;
  // Turning named groups away here keeps the null name passed below from reaching strcmp in
  // MatchesKey.
  if (kind == kTypeNamed || kind == kTypeNamedPair || kind == kTypeGroupHead) {
    return false;
  }
  return Find(group, nullptr, number, false, index);
}

bool OstFile::FindBlokByIds(uint32_t id1, uint32_t id2, uint32_t id3, int* index) {
  if (refused_) {
    return false;
  }
  std::lock_guard<std::mutex> guard(directoryLock_);
  for (uint32_t i = 0; i < blockCount_; ++i) {
    if (!LoadDirectoryUpTo(i)) {
      return false;
    }
    const OstBlockEntry& entry = directory_[i];
    if ((entry.type & kTypeHidden) == 0 && (entry.type & kGroupMask) == kTypeNumbered && entry.wordB == id1 &&
        entry.wordC == id2 && entry.wordD == id3) {
      if (index != nullptr) {
        *index = static_cast<int>(i);
      }
      return true;
    }
  }
  return false;
}

// Searches only headers that have already been read and loads none itself, so a miss is conclusive
// only after LoadWholeDirectory has succeeded. The result is a copy and stays valid after the lock
// is released.
bool OstFile::FindBlok(const char* name, OstBlockEntry* out) {
  if (!IsOpen()) {
    LMV_LOG_FN(g_logOstFile, ostrellib::debug::kError, "OstFile::FindBlok", "FindBlok on closed file.");
  }
  std::lock_guard<std::mutex> guard(directoryLock_);
  auto found = entryCache_.find(0);
  if (found == entryCache_.end()) {
    return false;
  }
  for (const OstBlockEntry& entry : found->second) {
    if ((entry.type & kGroupMask) == kTypeNamed && (name == nullptr || std::strcmp(entry.name, name) == 0)) {
      if (out != nullptr) {
        *out = entry;
      }
      return true;
    }
  }
  return false;
}

bool OstFile::FindCachedBlokByIds(uint32_t id1, uint32_t id2, uint32_t id3, OstBlockEntry* out) {
  std::lock_guard<std::mutex> guard(directoryLock_);
  auto found = entryCache_.find(id1);
  if (found == entryCache_.end()) {
    return false;
  }
  for (const OstBlockEntry& entry : found->second) {
    if ((entry.type & kGroupMask) == kTypeNumbered && entry.wordB == id1 && entry.wordC == id2 && entry.wordD == id3) {
      if (out != nullptr) {
        *out = entry;
      }
      return true;
    }
  }
  return false;
}

bool OstFile::GetEntry(int index, OstBlockEntry* out) {
  std::lock_guard<std::mutex> guard(directoryLock_);
  // The range test comes before the load, because LoadDirectoryUpTo returns true for an empty
  // container.
  if (refused_ || index < 0 || static_cast<uint32_t>(index) >= blockCount_ ||
      !LoadDirectoryUpTo(static_cast<uint32_t>(index))) {
    return false;
  }
  if (out != nullptr) {
    *out = directory_[index];
  }
  return true;
}

uint64_t OstFile::GetBlockOffset(int index) {
  OstBlockEntry entry;
  // Offset 0 holds the file header, so it can stand for failure.
  return GetEntry(index, &entry) ? entry.offset : 0;
}

uint32_t OstFile::SeekToBlockData(int index) {
  OstBlockEntry entry;
  if (!GetEntry(index, &entry) || entry.offset == 0) {
    return 0;
  }
  // Data starts after the 12 leading bytes and the fields: a block at 28 with 8 field bytes has
  // its data at 48. A result of 0 may also mean that word A itself is 0.
  if (Seek(static_cast<int64_t>(entry.offset + 12 + entry.fieldSize), 0) < 0) {
    return 0;
  }
  return entry.wordA;
}

bool OstFile::GetBlockDataInfo(int index, uint64_t* dataOffset, uint32_t* wordA, uint32_t* wordB) {
  // Outputs are zeroed first, so a failed call leaves no stale values. Each pointer may be null.
  if (dataOffset != nullptr) {
    *dataOffset = 0;
  }
  if (wordA != nullptr) {
    *wordA = 0;
  }
  if (wordB != nullptr) {
    *wordB = 0;
  }
  OstBlockEntry entry;
  if (!GetEntry(index, &entry)) {
    return false;
  }
  if (dataOffset != nullptr) {
    *dataOffset = entry.offset + entry.fieldSize + 12;
  }
  if (wordA != nullptr) {
    *wordA = entry.wordA;
  }
  if (wordB != nullptr) {
    *wordB = entry.wordB;
  }
  return true;
}
