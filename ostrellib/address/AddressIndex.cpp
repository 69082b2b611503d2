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

uint64_t TextKey(uint8_t tag, uint32_t id) {
  return (uint64_t{tag} << 32) + id;
}

} // namespace

const char16_t* NameSectionReader::ReadText(uint8_t tag, uint32_t section, uint32_t position, char16_t* buffer) {
  bool newMap = false;
  if (tag != openTag_) {
    map_ = MapFromMapSet(tag);
    openTag_ = tag;
    newMap = true;
  }
  if (map_ == nullptr) {
    // Never the previous map's text for a tag that names no map.
    openSection_ = 0;
    return nullptr;
  }
  if (section != openSection_ || newMap || buffer_.Archive() == nullptr) {
    const uint32_t id[2] = {section, 0};
    openSection_ = section;
    if (!buffer_.Open(&map_->Archive(), id)) {
      return nullptr;
    }
  }
  buffer[kBufferUnits - 1] = 0;
  uint32_t written = 0;
  uint32_t at = position;
  for (;;) {
    uint8_t head[2];
    if (!buffer_.SeekTo(at) || buffer_.Read(head, 2) != 2) {
      return nullptr;
    }
    // Type flag 1 marks the root, which holds no text.
    if (Node::NodeType(head[0]).flags[1]) {
      break;
    }
    const uint32_t units = head[1];
    if (written + units > kMaxNameUnits) {
      LMV_LOG(g_logAddressIndex, kError, "A name at %u is longer than %u units", position, kMaxNameUnits);
      return nullptr;
    }
    uint8_t bytes[2 * 255 + 4];
    if (buffer_.Read(bytes, 2 * units + 4) != 2 * units + 4) {
      return nullptr;
    }
    char16_t* start = buffer + (kBufferUnits - 1) - written - units;
    for (uint32_t i = 0; i < units; ++i) {
      start[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    written += units;
    const uint8_t* d = bytes + 2 * units;
    const uint32_t distance = uint32_t(d[0]) | (uint32_t(d[1]) << 8) | (uint32_t(d[2]) << 16) | (uint32_t(d[3]) << 24);
    if (distance == 0 || distance > at) {
      LMV_LOG(g_logAddressIndex, kError, "A name node at %u has the parent distance %u", at, distance);
      return nullptr;
    }
    at -= distance;
  }
  return buffer + (kBufferUnits - 1) - written;
}

AddressIndex::AddressIndex(int cacheCapacity)
    : streets_(cacheCapacity), municipalities_(cacheCapacity), houseNumbers_(cacheCapacity) {}

const char16_t* AddressIndex::GetText(TextCache& cache, uint32_t section, uint32_t id, uint8_t tag,
                                      bool blankIsNone) {
  if (id == 0) {
    return nullptr;
  }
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
  return kept != nullptr ? kept : text;
}

const char16_t* AddressIndex::GetMunicipalityName(uint32_t id, uint8_t tag) {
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
    const int length = std::snprintf(digits, sizeof digits, "%i", static_cast<int>(id & 0x7FFFFFFF));
    for (int i = 0; i <= length; ++i) {
      buffer_[i] = static_cast<char16_t>(digits[i]);
    }
    return buffer_;
  }
  return GetText(houseNumbers_, SectionTag("AIHN"), static_cast<uint32_t>(id), tag, false);
}

} // namespace ostrellib::address
