// MD5 message digests (RFC 1321).
#pragma once

#include <cstdint>

namespace ostrellib::core {

class Md5Context {
public:
  Md5Context() { Init(); }

  void Init();
  // Feeds bytes; every full 64-byte block is transformed.
  void Update(const void* data, int32_t length);
  // Appends the trailer; the digest is then in Digest().
  void Final();
  // The digest as 32 lower-case hexadecimal digits (after Final).
  const char* HexDigest();
  // The 16 digest bytes (after Final).
  const uint8_t* Digest() const { return reinterpret_cast<const uint8_t*>(digest_); }

private:
  void Transform(const uint8_t* block);

  uint64_t bitCount_ = 0;
  uint32_t state_[4] = {};
  uint8_t block_[64] = {};
  uint8_t digest_[16] = {};
  char hex_[33] = {};
};

} // namespace ostrellib::core
