/*
 * Opens a map archive and turns its property list into parameters that the element and tree
 * readers can rely on. Open closes what was open before, has ReadParameters parse and check the
 * list, and then attaches the routing stream if there is one. ReadParameters works on local copies
 * and assigns the members only after the last check, so a refused list changes none of them. Close
 * puts everything but the provider back to its defaults.
 */
#include "ostrellib/address/MapArchive.h"

#include <cstring>
#include <istream>
#include <iterator>
#include <vector>

#include "ostrellib/debug/Log.h"

LMV_DEFINE_LOG_MODULE(g_logMapArchive, "MapArchive");

using ostrellib::debug::kError;

namespace {

// A parameter entry larger than this is no parameter list.
constexpr uint32_t kMaxParameterBytes = 1u << 20;

// A little-endian value of `width` bytes; a shorter value reads as 0.
uint32_t ReadValue(const std::string& value, size_t width) {
  if (value.size() < width) {
    return 0;
  }
  uint32_t result = 0;
  for (size_t i = 0; i < width; ++i) {
    // The step through uint8_t keeps a char above 0x7F from being sign-extended over the higher
    // bytes. Bytes 34 12 (hex) read as 0x1234; bytes beyond the width are ignored.
    result |= uint32_t(uint8_t(value[i])) << (8 * i);
  }
  return result;
}

} // namespace

bool MapProperties::IsSideFlagSet() const {
  const std::string& value = sideFlag->value;
  return !value.empty() && static_cast<unsigned char>(value[0]) == 1;
}

MapArchive::MapArchive() {
  // The pointers refer to this object's own members, so a memberwise copy would point into its
  // source.
  properties_.code = &codeEntry_;
  properties_.sideFlag = &sideEntry_;
}

MapArchive::~MapArchive() {
  Close();
}

std::array<char, 4> MapArchive::GetCode() const {
  // The last character stays 0, so the array also reads as a C string of at most three letters.
  std::array<char, 4> code = {0, 0, 0, 0};
  const std::string& value = properties_.code->value;
  if (value.size() >= 4) {
    code[0] = value[0];
    code[1] = value[1];
    code[2] = value[2];
  }
  return code;
}

bool MapArchive::Open(const char* path, bool mapped) {
  Close();
  if (!archive_.Open(path, mapped)) {
    LMV_LOG(g_logMapArchive, kError, "Cannot open the map %s", path);
    return false;
  }
  if (!ReadParameters()) {
    LMV_LOG(g_logMapArchive, kError, "The map %s has no usable parameters", path);
    Close();
    return false;
  }
  const uint32_t routingId[2] = {SectionTag("ROUT"), 0};
  auto routing = std::make_unique<ostrellib::files::ArchiveReadBuffer>();
  // Missing routing data is no failure: the buffer is kept only when it opens, and RoutingData
  // otherwise returns null.
  if (routing->Open(&archive_, routingId)) {
    routing_ = std::move(routing);
  }
  open_ = true;
  return true;
}

void MapArchive::Close() {
  // The routing stream reads from archive_, so it goes first.
  routing_.reset();
  archive_.Close();
  parameters_ = MapParameters{};
  codeEntry_ = MapPropertyEntry{};
  sideEntry_ = MapPropertyEntry{};
  properties_.code = &codeEntry_;
  properties_.sideFlag = &sideEntry_;
  name_.clear();
  open_ = false;
}

bool MapArchive::ReadParameters() {
  const uint32_t id[2] = {SectionTag("PROP"), 0};
  ostrellib::files::ArchiveReadBuffer buffer(&archive_, id);
  // The size is checked before the whole entry is read into memory.
  if (buffer.Archive() == nullptr || buffer.Entry().size > kMaxParameterBytes) {
    return false;
  }
  std::istream in(&buffer);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  MapParameters parameters;
  MapPropertyEntry code;
  MapPropertyEntry side;
  std::string name;
  size_t at = 0;
  // An empty list is accepted and leaves the default parameters. One to seven bytes left over
  // after the last record refuse the list.
  while (at < bytes.size()) {
    if (bytes.size() - at < 8) {
      return false;
    }
    const uint32_t key = ReadValue(bytes.substr(at, 4), 4);
    const uint32_t length = ReadValue(bytes.substr(at + 4, 4), 4);
    at += 8;
    // Comparing with what remains avoids at + length, which could wrap where size_t has 32 bits.
    if (length > bytes.size() - at) {
      return false;
    }
    const std::string value = bytes.substr(at, length);
    at += length;
    // Unknown keys are skipped, and a repeated key replaces the earlier value. A bounds value
    // below 16 bytes is the exception: it is ignored and the earlier bounds stay.
    switch (key) {
      case SectionTag("FVER"): parameters.formatVersion = ReadValue(value, 4); break;
      case SectionTag("IDBW"): parameters.idWidth = ReadValue(value, 4); break;
      case SectionTag("VALW"): parameters.valueWidth = ReadValue(value, 4); break;
      case SectionTag("SVLW"): parameters.singleValueWidth = ReadValue(value, 4); break;
      case SectionTag("VCNW"): parameters.valueCountWidth = static_cast<uint16_t>(ReadValue(value, 2)); break;
      case SectionTag("ROAD"): parameters.roadFlag = ReadValue(value, 4); break;
      case SectionTag("SK07"): parameters.class7SubKind = ReadValue(value, 4); break;
      case SectionTag("SK13"): parameters.class13SubKind = ReadValue(value, 4); break;
      case SectionTag("MTAG"): parameters.mapTag = static_cast<uint8_t>(ReadValue(value, 1)); break;
      case SectionTag("CODE"): code = MapPropertyEntry{key, value}; break;
      case SectionTag("BNDS"):
        if (value.size() >= 16) {
          parameters.bounds.lon0 = static_cast<int32_t>(ReadValue(value.substr(0, 4), 4));
          parameters.bounds.lat0 = ReadValue(value.substr(4, 4), 4);
          parameters.bounds.lon1 = static_cast<int32_t>(ReadValue(value.substr(8, 4), 4));
          parameters.bounds.lat1 = ReadValue(value.substr(12, 4), 4);
        }
        break;
      case SectionTag("TREF"): parameters.treeFlag = ReadValue(value, 4); break;
      case SectionTag("CATN"): parameters.categoryCount = ReadValue(value, 4); break;
      case SectionTag("SIDE"): side = MapPropertyEntry{key, value}; break;
      case SectionTag("NAME"): name = value; break;
      default: break;
    }
  }
  // The bit reader takes at most 32 bits at a time, so wider fields could not be read. A 16-bit
  // value count also limits an element to 65535 values.
  if (parameters.idWidth > kMaxBitWidth || parameters.valueWidth > kMaxBitWidth ||
      parameters.singleValueWidth > kMaxBitWidth || parameters.valueCountWidth > kMaxValueCountWidth ||
      parameters.categoryCount > kMaxCategoryCount) {
    LMV_LOG(g_logMapArchive, kError, "Refused map parameters: widths %u %u %u %u, category count %u",
            parameters.idWidth, parameters.valueWidth, parameters.singleValueWidth,
            static_cast<uint32_t>(parameters.valueCountWidth), parameters.categoryCount);
    return false;
  }
  parameters_ = parameters;
  codeEntry_ = code;
  sideEntry_ = side;
  name_ = name;
  return true;
}
