// Builds archive bytes for tests.
#pragma once

#include <cstdint>
#include <string>

namespace agent::testing {

// Composes nested archive bytes from tagged entries: a file is 1, name, size and data, a folder is
// 2, name, its entries and 3, and a closing 0 ends the archive.
inline std::string FpakName(const std::string& name) {
  return std::string(1, static_cast<char>(name.size())) + name;
}

inline std::string FpakSize(uint32_t size) {
  std::string bytes;
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(size >> (8 * i)));
  return bytes;
}

inline std::string FpakFile(const std::string& name, const std::string& data) {
  return "\x01" + FpakName(name) + FpakSize(static_cast<uint32_t>(data.size())) + data;
}

inline std::string FpakFolder(const std::string& name, const std::string& body) {
  return "\x02" + FpakName(name) + body + "\x03";
}

// The zero byte is built by count, because a "\0" literal would append nothing.
inline std::string FpakArchiveBytes(const std::string& body) { return body + std::string(1, '\0'); }

} // namespace agent::testing
