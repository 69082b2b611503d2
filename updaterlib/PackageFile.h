// One file of a package: where it goes, where it comes from, its MD5 digest
// and how far it has got on its way to the target.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace updaterlib {

// The state of a package file (`mode`).
enum FileMode : int32_t {
  kFileNotPresent = 1,
  kFileDownloadStarted = 2,
  kFileDownloaded = 3,
  kFileVerified = 4,
  kFileInstalled = 5,
};

struct PackageFile {
  static constexpr size_t kMd5Size = 16;

  PackageFile() = default;

  std::string GetSourcePath() const { return source_path; }

  // The digest as lower-case hexadecimal digits, two per byte; "" for an
  // empty digest.
  std::string GetMd5Hex() const;
  // Replaces the digest with the bytes of a hexadecimal text. An odd-length
  // text gets a leading '0'; characters that are not hexadecimal digits count
  // as 0. Use IsWellFormedMd5Hex to tell a real checksum text.
  void SetMd5FromHex(const std::string& hex);

  // True when the text is exactly 32 hexadecimal digits.
  static bool IsWellFormedMd5Hex(const std::string& hex);
  // True when the file holds a full 16-byte digest.
  bool HasFullMd5() const { return md5.size() == kMd5Size; }
  // True only when the file holds a full digest and it equals the computed
  // one; a missing, short or long digest never matches.
  bool Md5Matches(const uint8_t (&computed)[kMd5Size]) const;

  std::string file_path;
  std::string target_dir;
  std::vector<uint8_t> md5;
  std::string source_path;
  int32_t mode = kFileNotPresent;
  int32_t id = -1;
  int32_t pkgid = -1;
};

} // namespace updaterlib
