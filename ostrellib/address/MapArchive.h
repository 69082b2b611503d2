// One open map: the map archive (a block archive whose entries are the map's
// sections, addressed by four-letter tags), the map parameters read from its
// "PROP" entry, the property entries that the display engine reads, and a
// stream over the routing data when the map has one.
//
// "PROP" holds records {u32 key, u32 length, value}, the keys four letters
// like section tags. A value shorter than its parameter's width reads as 0.
// A bit width above 32 (above 16 for the value count), or a category count
// above 32, refuses the map: the element and tree readers could not read it.
//
// Threads: opened and closed by its owner; readers on one thread each (every
// reader opens its own buffer over the archive).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "ostrellib/files/ArchiveReadBuffer.h"
#include "ostrellib/files/BlockArchive.h"
#include "ostrellib/geomath/GeoRect.h"

namespace ostrellib::address {
class PoiProvider;
}

// One property entry: a 32-bit field (the key of its "PROP" record), then the
// value bytes.
struct MapPropertyEntry {
  uint32_t field = 0;
  std::string value;
};

// Pointers to the map's property entries; every pointer refers to an entry.
struct MapProperties {
  const MapPropertyEntry* code = nullptr;
  const MapPropertyEntry* sideFlag = nullptr;

  // True when the side flag's value holds at least one byte and its first byte is 1.
  bool IsSideFlagSet() const;
};

// The parameters that the element, tree and address readers use.
struct MapParameters {
  uint32_t formatVersion = 0;     // selects the id and value codings (thresholds 7 and 8)
  uint32_t idWidth = 0;           // bits of an element id
  uint32_t valueWidth = 0;        // bits of the single value below format version 7
  uint32_t singleValueWidth = 0;  // bits of the flagged single value of classes 7 and 13
  uint16_t valueCountWidth = 0;   // bits of the value count from format version 7
  uint32_t roadFlag = 0;          // non-zero: bit 19 of every road's second attribute word
  uint32_t class7SubKind = 0;
  uint32_t class13SubKind = 0;
  uint8_t mapTag = 0;             // byte 2 of every element's kind word; the map's place in the map set
  GeoRect bounds;                 // its south-west corner is the shape origin
  uint32_t treeFlag = 0;          // 1: the map has a "TREE" section
  uint32_t categoryCount = 0;     // bytes per category set of a tree node
};

// The 32-bit id of a four-letter section tag: its letters in memory order.
constexpr uint32_t SectionTag(const char (&tag)[5]) {
  return uint32_t(uint8_t(tag[0])) | (uint32_t(uint8_t(tag[1])) << 8) | (uint32_t(uint8_t(tag[2])) << 16) |
         (uint32_t(uint8_t(tag[3])) << 24);
}

class MapArchive {
public:
  // The widest bit fields the readers take.
  static constexpr uint32_t kMaxBitWidth = 32;
  static constexpr uint32_t kMaxValueCountWidth = 16;
  static constexpr uint32_t kMaxCategoryCount = 32;

  MapArchive();
  ~MapArchive();
  MapArchive(const MapArchive&) = delete;
  MapArchive& operator=(const MapArchive&) = delete;

  // Opens the archive (mapped), reads the parameters and opens the routing
  // data when present. False (logged) when the archive cannot be opened, has
  // no parameters, or its parameters are refused; the map is then closed.
  // Unmapped (`mapped` false) the archive reads through its in-memory copy.
  bool Open(const char* path, bool mapped = true);
  void Close();
  bool IsOpen() const { return open_; }

  // The first three bytes of the code value and a zero byte when the value
  // holds at least four bytes; otherwise four zero bytes (no code).
  std::array<char, 4> GetCode() const;

  ostrellib::files::BlockArchive& Archive() { return archive_; }
  MapProperties& Properties() { return properties_; }
  const MapProperties& Properties() const { return properties_; }
  const MapParameters& Parameters() const { return parameters_; }
  // The map's name ("NAME"; empty when absent).
  const std::string& Name() const { return name_; }
  // The stream over the routing data ("ROUT"); null when the map has none.
  ostrellib::files::ArchiveReadBuffer* RoutingData() { return routing_.get(); }
  // The application's point-of-interest provider of this map (not owned);
  // null for none. Kept across Close and Open.
  ostrellib::address::PoiProvider* GetPoiProvider() const { return poiProvider_; }
  void SetPoiProvider(ostrellib::address::PoiProvider* provider) { poiProvider_ = provider; }

private:
  bool ReadParameters();

  ostrellib::files::BlockArchive archive_;
  MapProperties properties_;
  MapParameters parameters_;
  MapPropertyEntry codeEntry_;
  MapPropertyEntry sideEntry_;
  std::string name_;
  std::unique_ptr<ostrellib::files::ArchiveReadBuffer> routing_;
  ostrellib::address::PoiProvider* poiProvider_ = nullptr;
  bool open_ = false;
};
