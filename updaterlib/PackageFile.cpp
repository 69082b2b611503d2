/*
 * Converts MD5 digests between hexadecimal text and bytes, and compares a stored digest with a
 * computed one. Parsing accepts whatever text it gets, so the strict checks are separate
 * functions.
 */
#include "updaterlib/PackageFile.h"

#include <algorithm>

namespace updaterlib {
namespace {

int NibbleValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

std::string PackageFile::GetMd5Hex() const {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(md5.size() * 2);
  for (uint8_t byte : md5) {
    // The high half comes first: 0xA7 becomes "a7".
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 0x0F]);
  }
  return hex;
}

void PackageFile::SetMd5FromHex(const std::string& hex) {
  // For example, "abc" is read as "0abc" and gives the bytes 0x0A and 0xBC.
  const std::string even = (hex.size() % 2 != 0) ? "0" + hex : hex;
  md5.resize(even.size() / 2);
  for (size_t i = 0; i < md5.size(); ++i) {
    md5[i] = static_cast<uint8_t>((NibbleValue(even[2 * i]) << 4) | NibbleValue(even[2 * i + 1]));
  }
}

bool PackageFile::IsWellFormedMd5Hex(const std::string& hex) {
  return hex.size() == kMd5Size * 2 && std::all_of(hex.begin(), hex.end(), IsHexDigit);
}

bool PackageFile::Md5Matches(const uint8_t (&computed)[kMd5Size]) const {
  // The size test must come first, since std::equal reads as many bytes from computed as md5
  // holds.
  return HasFullMd5() && std::equal(md5.begin(), md5.end(), computed);
}

} // namespace updaterlib
