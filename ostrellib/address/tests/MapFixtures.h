// What the map readers' tests share: the process-wide memory and block cache
// that archives read through, maps written by the tests' map writer and
// opened, and the decoded form that an element spec must read back as.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ostrellib/address/MapArchive.h"
#include "ostrellib/address/RawElement.h"
#include "tests/maps/MapWriter.h"
#include "tests/maps/MapMemory.h"

namespace map_fixtures {

// Archives read through the process-wide memory and block cache.
using map_writer::InstallMapMemory;

// Writes the map to a fresh temporary file and opens it; null when it does not open.
std::unique_ptr<MapArchive> OpenWrittenMap(const map_writer::MapArchiveWriter& writer, bool mapped = true);
// The path of a fresh temporary file.
std::string FreshMapPath();

// The parts of a shape as the reader must decode them.
struct ExpectedPart {
  bool rect = false;
  GeoRect bounds;
  std::vector<GeoPoint> points;
};
std::vector<ExpectedPart> ExpectedShape(const map_writer::Shape& shape);

// Checks every field of the decoded element against its spec (gtest failures).
void ExpectDecoded(const RawElement& raw, const map_writer::ElementSpec& spec, const map_writer::MapParams& params,
                   uint32_t offset, const std::string& context);

} // namespace map_fixtures
