/*
 * Turns raw bytes into map archives and runs the element, tree and address readers over them. Each
 * entry point takes parameters and layouts from the leading bytes, places the rest in sections,
 * then writes a temporary map and opens it. Inputs that are too short, or whose map is refused,
 * return 0; otherwise the result is a tally of what the readers delivered. The readers point into
 * the opened map, so it has to outlive them.
 */
#include "ostrellib/address/fuzz/MapFuzzInput.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>

#include "ostrellib/address/ARelement.h"
#include "ostrellib/address/AddressIndex.h"
#include "ostrellib/address/ElementReader.h"
#include "ostrellib/address/MapArchive.h"
#include "ostrellib/address/MapSet.h"
#include "ostrellib/address/TreeCursor.h"
#include "ostrellib/files/SharedBlockCache.h"
#include "ostrellib/system/AmemoryManager.h"
#include "tests/maps/MapWriter.h"

using namespace map_writer;

namespace map_fuzz {

namespace {

// The static initialiser runs once per process and leaves an existing block cache in place. The
// memory manager receives the cache's raw pointer before ownership moves to the installed
// instance.
void EnsureMemory() {
  static const bool installed = [] {
    if (ostrellib::files::SharedBlockCache::Instance() == nullptr) {
      auto memory = std::make_unique<ostrellib::system::AmemoryManager>(128u << 20);
      auto cache = std::make_unique<ostrellib::files::SharedBlockCache>(16u << 20);
      memory->SetBlockCache(cache.get());
      ostrellib::files::SharedBlockCache::InstallInstance(std::move(cache));
      ostrellib::system::AmemoryManager::InstallInstance(std::move(memory));
    }
    return true;
  }();
  (void)installed;
}

// The process id separates parallel processes and the serial separates maps within one, so no two
// runs write the same file at once.
std::string FuzzMapPath() {
  static std::atomic<int> serial{0};
  const char* base = std::getenv("TMPDIR");
  return std::string(base != nullptr ? base : "/tmp") + "/lmv_mapfuzz_" + std::to_string(getpid()) + "_" +
         std::to_string(serial++) + ".ost";
}

// Writes and opens the map; null when it does not open. The file goes at once
// (the mapping and the open file keep it readable).
std::unique_ptr<MapArchive> OpenFuzzMap(const MapArchiveWriter& writer) {
  EnsureMemory();
  const std::string path = FuzzMapPath();
  writer.WriteTo(path);
  auto map = std::make_unique<MapArchive>();
  const bool opened = map->Open(path.c_str());
  std::remove(path.c_str());
  return opened ? std::move(map) : nullptr;
}

// Stored or compressed in chunks whose ends fall inside records. Half of
// the inputs are stored: encoding the chunks is most of an input's cost.
SectionLayout LayoutOf(uint8_t byte) {
  switch (byte % 4) {
    case 1: return SectionLayout{true, 61};
    case 2: return SectionLayout{true, 509};
    default: return SectionLayout{};
  }
}

// Clamps both ends so that any range is valid: with size 10, the range 12 to 20 becomes 10 to 10,
// which is empty.
Bytes Slice(const uint8_t* data, size_t size, size_t from, size_t to) {
  from = std::min(from, size);
  to = std::min(std::max(to, from), size);
  return Bytes(data + from, data + to);
}

} // namespace

size_t FuzzGrafInput(const uint8_t* data, size_t size) {
  if (size < 12) {
    return 0;
  }
  MapParams params;
  // The moduli keep the values near their accepted ranges, so most inputs get past opening and
  // reach the readers.
  params.formatVersion = data[1] % 10;
  params.idWidth = data[2] % 34;  // 33: refused
  params.valueWidth = data[3] % 33;
  params.singleValueWidth = data[4] % 33;
  params.valueCountWidth = data[5] % 17;
  params.roadFlag = data[6] & 1;
  params.class7SubKind = data[7];
  params.class13SubKind = uint32_t(data[8]) << 4;
  params.mapTag = data[9];
  // Widening to unsigned before the shift keeps the top bit well defined: a byte of 0x80 gives the
  // lowest 32-bit longitude.
  params.bounds = MapBounds{static_cast<int32_t>(uint32_t(data[10]) << 24), uint32_t(data[11]) << 22, 0, 0};
  const Bytes graf = Slice(data, size, 12, size);
  // The index names a few places in and around the section.
  std::vector<uint32_t> index;
  for (size_t i = 0; i < 16 && i < graf.size(); ++i) {
    // Offsets reach up to 7 bytes past the section. With 20 bytes and a second byte of 10, the
    // entry is (370 + 1) % 28 = 7.
    index.push_back(static_cast<uint32_t>((graf[i] * 37u + i) % (graf.size() + 8)));
  }
  MapArchiveWriter writer(params);
  writer.SetSection(Tag("GRAF"), graf, LayoutOf(data[0]));
  writer.SetSection(Tag("GIDX"), EncodeGidx(index));
  auto map = OpenFuzzMap(writer);
  if (map == nullptr) {
    return 0;
  }
  size_t total = 0;
  auto reader = std::make_unique<ElementReader>();
  // The same reader walks the records twice, with both options on and then off, so the second pass
  // also covers reuse of its state.
  for (int options = 0; options < 2; ++options) {
    reader->shapeOption = static_cast<uint8_t>(options == 0);
    reader->referenceOption = static_cast<uint8_t>(options == 0);
    ostrellib::address::Node node;
    // The range ends 16 bytes past the data, so the reader has to meet the section's end itself;
    // the step limit bounds the walk.
    node.end = static_cast<uint32_t>(graf.size() + 16);
    node.map = map.get();
    reader->SelectMap(node);
    for (int steps = 0; reader->HasMore() && steps < 100000; ++steps) {
      const RawElement& element = reader->GetElement();
      total += element.shape.PointCount() + element.values.size();
      if (!element.malformed) {
        // Only records that decoded fully are copied, first from the reader and then by
        // assignment, to exercise both ways of filling an element.
        const ARelement copy(*reader);
        ARelement second;
        second = copy;
        total += second.shape.size() + (second.GetRoadAttributes() != nullptr) + second.DisplayClass();
      }
      reader->Advance();
    }
  }
  // The ids run past the number of index entries, so lookups without an entry are tried too.
  for (uint32_t id = 0; id <= index.size() + 1; ++id) {
    if (reader->FindElement(id, map.get())) {
      total += ARelement(*reader).references.size() + 1;
    }
  }
  return total;
}

size_t FuzzTreeInput(const uint8_t* data, size_t size) {
  if (size < 2) {
    return 0;
  }
  MapParams params;
  params.categoryCount = data[0] % 34;  // 33: refused
  MapArchiveWriter writer(params);
  writer.SetSection(Tag("TREE"), Slice(data, size, 2, size), LayoutOf(data[1]));
  auto map = OpenFuzzMap(writer);
  if (map == nullptr) {
    return 0;
  }
  size_t visited = 0;
  TreeCursor cursor(map.get());
  do {
    ++visited;
    for (const ostrellib::address::Node* child = cursor.ChildrenBegin(); child != cursor.ChildrenEnd(); ++child) {
      // Children are queued as copies because the next Back overwrites the slots they are read
      // from.
      cursor.Pending().push_back(*child);
    }
  } while (cursor.Back() && visited < 1000000);
  cursor.SetMap(nullptr);
  return visited;
}

size_t FuzzAddressInput(const uint8_t* data, size_t size) {
  if (size < 4) {
    return 0;
  }
  const size_t rest = size - 4;
  // The divisor is one more than the bytes left, so a cut may fall at the very end and leave a
  // section empty. For size 14 with leading bytes 25, 0, 9, 0, cut1 is 4 + 25 % 11 = 7 and cut2 is
  // 7 + 9 % 8 = 8.
  const size_t cut1 = 4 + (rest == 0 ? 0 : (size_t(data[0]) | (size_t(data[1]) << 8)) % (rest + 1));
  const size_t cut2 = cut1 + (size - cut1 == 0 ? 0 : (size_t(data[2]) | (size_t(data[3]) << 8)) % (size - cut1 + 1));
  MapParams params;
  MapArchiveWriter writer(params);
  writer.SetSection(Tag("AIMU"), Slice(data, size, 4, cut1), LayoutOf(data[0]));
  writer.SetSection(Tag("AIST"), Slice(data, size, cut1, cut2), LayoutOf(data[1]));
  writer.SetSection(Tag("AIHN"), Slice(data, size, cut2, size), LayoutOf(data[2]));
  auto map = OpenFuzzMap(writer);
  if (map == nullptr) {
    return 0;
  }
  MapSet maps;
  maps.Add(map.get());
  MapSet* previous = GetMapSet();
  // The process-wide pointer now refers to a local set, so each path from here must restore the
  // previous one before returning.
  SetMapSet(&maps);
  size_t total = 0;
  ostrellib::address::AddressIndex index(8);
  const uint32_t last = static_cast<uint32_t>(std::min<size_t>(size, 1024));
  for (uint32_t id = 0; id <= last; ++id) {
    // The set holds a single map, so at least one of the two tags finds none and takes the
    // lookup's null path.
    for (uint8_t tag : {uint8_t{0}, uint8_t{1}}) {
      for (const char16_t* text : {index.GetMunicipalityName(id, tag), index.GetStreetName(id, tag),
                                   index.GetHouseNumber(static_cast<int32_t>(id), tag)}) {
        total += text != nullptr ? std::char_traits<char16_t>::length(text) : 0;
      }
    }
  }
  // A negative house number is its own text and needs no section, so its length is taken without a
  // null check; last is at least 4, which makes the argument -5 or lower.
  total += std::char_traits<char16_t>::length(index.GetHouseNumber(-static_cast<int32_t>(last) - 1, 0));
  SetMapSet(previous);
  return total;
}

} // namespace map_fuzz
