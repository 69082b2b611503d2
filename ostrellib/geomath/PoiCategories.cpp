#include "ostrellib/geomath/PoiCategories.h"

#include <cstring>

#include "ostrellib/debug/Log.h"

LMV_DEFINE_LOG_MODULE(g_logPoi, "Poi");

namespace ostrellib::geomath {

void PoiCategories::Set(uint32_t count, std::istream& stream) {
  if (count > sizeof(data_)) {
    // The record names the expression the map data broke, as the engine's
    // assertions do.
    if (g_logPoi.Enabled(debug::kError)) {
      static const debug::LogLocation location(__FILE__, __LINE__, "PoiCategories::Set");
      debug::CommitLogValues(g_logPoi, debug::kError, location, "count <= sizeof(m_data)",
                             count <= sizeof(data_));
    }
    return;
  }
  stream.read(reinterpret_cast<char*>(data_), count);
  const auto read = static_cast<size_t>(stream.gcount());
  std::memset(data_ + read, 0, sizeof(data_) - read);
}

} // namespace ostrellib::geomath
