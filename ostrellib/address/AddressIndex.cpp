/*
 * Turns an id and a map tag into text, first from a cache and otherwise from the map's name
 * section. Each lookup that needs a map first checks whether the map set has changed and, if so,
 * drops the open section and all cached texts. The reader then walks from the name's last node up
 * to the root and builds the text backwards in the shared buffer, from where it is put into the
 * cache. Negative house numbers skip all this and are written straight into the buffer.
 */
#include "ostrellib/address/AddressIndex.h"

#include <cstdio>

#include "ostrellib/address/MapArchive.h"
#include "ostrellib/address/MapSet.h"
#include "ostrellib/address/Node.h"
#include "ostrellib/debug/Log.h"

LMV_DEFINE_LOG_MODULE(g_logAddressIndex, "AddressIndex");

using ostrellib::debug::kError;

namespace ostrellib::address {

namespace {

// The tag sits above the 32 bits of the id, so equal ids in different maps get different keys: tag
// 2 with id 5 gives 0x200000005.
uint64_t TextKey(uint8_t tag, uint32_t id) {
  return (uint64_t{tag} << 32) + id;
}

} // namespace

const char16_t* NameSectionReader::ReadText(uint8_t tag, uint32_t section, uint32_t position, char16_t* buffer) {
  // The map is looked up every time: a kept pointer could name a map that
  // has been taken out of the set and closed.
  MapArchive* map = MapFromMapSet(tag);
  if (map == nullptr) {
    // Never the previous map's text for a tag that names no map.
    return nullptr;
  }
  if (tag != openTag_ || map != map_ || section != openSection_ || buffer_ == nullptr ||
      buffer_->Archive() == nullptr) {
    const uint32_t id[2] = {section, 0};
    map_ = map;
    openTag_ = tag;
    openSection_ = section;
    buffer_ = std::make_unique<SectionBuffer>();
    // A failed open drops the buffer, so the next call tries again although the tag and section
    // already match.
    if (!buffer_->Open(&map_->Archive(), id)) {
      buffer_.reset();
      return nullptr;
    }
  }
  SectionBuffer& names = *buffer_;
  // The walk meets the end of the name first, so the text is built towards the front from this
  // terminating zero.
  buffer[kBufferUnits - 1] = 0;
  uint32_t written = 0;
  uint32_t at = position;
  for (;;) {
    uint8_t head[2];
    if (!names.SeekTo(at) || names.Read(head, 2) != 2) {
      return nullptr;
    }
    // Type flag 1 marks the root, which holds no text.
    if (Node::NodeType(head[0]).flags[1]) {
      break;
    }
    const uint32_t units = head[1];
    // Checked before anything is copied: with at most 998 units the text starts at index 1 or
    // later and cannot run off the front of the buffer.
    if (written + units > kMaxNameUnits) {
      LMV_LOG(g_logAddressIndex, kError, "A name at %u is longer than %u units", position, kMaxNameUnits);
      return nullptr;
    }
    // The unit count is one byte, so 255 units and the 4-byte parent distance are the most a node
    // can need.
    uint8_t bytes[2 * 255 + 4];
    if (names.Read(bytes, 2 * units + 4) != 2 * units + 4) {
      return nullptr;
    }
    // With "Ring" in the last node and "Nord" in its parent, the first goes to index 999 - 0 - 4 =
    // 995 and the second to 999 - 4 - 4 = 991, giving "NordRing".
    char16_t* start = buffer + (kBufferUnits - 1) - written - units;
    for (uint32_t i = 0; i < units; ++i) {
      start[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    written += units;
    const uint8_t* d = bytes + 2 * units;
    const uint32_t distance = uint32_t(d[0]) | (uint32_t(d[1]) << 8) | (uint32_t(d[2]) << 16) | (uint32_t(d[3]) << 24);
    // The parent must lie before its child. This makes the position shrink with each step, so
    // damaged data can neither loop forever nor wrap below 0.
    if (distance == 0 || distance > at) {
      LMV_LOG(g_logAddressIndex, kError, "A name node at %u has the parent distance %u", at, distance);
      return nullptr;
    }
    at -= distance;
  }
  // A position that is the root itself gives an empty text, not null.
  return buffer + (kBufferUnits - 1) - written;
}

void NameSectionReader::Close() {
  buffer_.reset();
  map_ = nullptr;
  // No 8-bit tag equals -1, so the next read is sure to reopen.
  openTag_ = -1;
  openSection_ = 0;
}

AddressIndex::AddressIndex(int cacheCapacity)
    : streets_(cacheCapacity), municipalities_(cacheCapacity), houseNumbers_(cacheCapacity) {}

// The shared path of all three kinds of text. Misses are not cached, so an id without a text is
// read from the section again each time.
const char16_t* AddressIndex::GetText(TextCache& cache, uint32_t section, uint32_t id, uint8_t tag,
                                      bool blankIsNone) {
  if (id == 0) {
    return nullptr;
  }
  // Must come before the cache is asked, or a text from a map that has been taken out could still
  // be returned.
  FollowMapSet();
  const uint64_t key = TextKey(tag, id);
  if (const char16_t* cached = cache.Get(key)) {
    return cached;
  }
  const char16_t* text = reader_.ReadText(tag, section, id, buffer_);
  if (text == nullptr) {
    return nullptr;
  }
  if (blankIsNone && text[0] == u' ' && text[1] == 0) {
    return nullptr;
  }
  const char16_t* kept = cache.Put(key, text);
  // If the cache did not keep the text, the caller gets the shared buffer, which the next read
  // overwrites.
  return kept != nullptr ? kept : text;
}

void AddressIndex::FollowMapSet() {
  const MapSet* maps = GetMapSet();
  // The change count is compared as well as the address, since the same set object can gain or
  // lose maps.
  if (maps == nullptr || (maps == seenMapSet_ && maps->ChangeCount() == seenChangeCount_)) {
    return;
  }
  seenMapSet_ = maps;
  seenChangeCount_ = maps->ChangeCount();
  reader_.Close();
  streets_.Clear();
  municipalities_.Clear();
  houseNumbers_.Clear();
}

const char16_t* AddressIndex::GetMunicipalityName(uint32_t id, uint8_t tag) {
  // A municipality name of a single space counts as no name; streets and house numbers return such
  // a text as it is.
  return GetText(municipalities_, SectionTag("AIMU"), id, tag, true);
}

const char16_t* AddressIndex::GetStreetName(uint32_t id, uint8_t tag) {
  return GetText(streets_, SectionTag("AIST"), id, tag, false);
}

const char16_t* AddressIndex::GetHouseNumber(int32_t id, uint8_t tag) {
  if (id == 0) {
    return nullptr;
  }
  if (id < 0) {
    char digits[16];
    // The sign bit is only a marker: 0x8000000C gives "12". The largest value has 10 digits, so it
    // fits.
    const int length = std::snprintf(digits, sizeof digits, "%i", static_cast<int>(id & 0x7FFFFFFF));
    // Running up to and including the length copies the terminating zero too.
    for (int i = 0; i <= length; ++i) {
      buffer_[i] = static_cast<char16_t>(digits[i]);
    }
    return buffer_;
  }
  return GetText(houseNumbers_, SectionTag("AIHN"), static_cast<uint32_t>(id), tag, false);
}

} // namespace ostrellib::address
