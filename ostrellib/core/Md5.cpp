/*
 * Computes an MD5 digest incrementally: Init sets the start state, Update takes bytes in pieces of
 * varying size, and Final closes the message so that the digest can be read raw or as hex. Update
 * keeps an unfinished block in block_ and has Transform fold each full 64 bytes into state_.
 * bitCount_ holds the message length and, through it, the fill level of block_. Final pads by
 * calling Update itself, which changes that count, so a context needs Init before it digests
 * another message.
 */
#include "ostrellib/core/Md5.h"

#include <cstdio>
#include <cstring>

namespace ostrellib::core {
namespace {

// n must lie between 1 and 31: with 0 the right shift would be by 32, which is undefined for a
// 32-bit value. The steps below pass 4 to 23.
inline uint32_t Rotl(uint32_t x, int n) {
  return (x << n) | (x >> (32 - n));
}

// Assembles the word byte by byte, so p needs no alignment and the host's byte order does not
// matter: bytes 01 02 03 04 give 0x04030201. Update relies on this when it passes the caller's own
// pointer on to Transform.
inline uint32_t LoadLe(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

inline void StoreLe(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// Expands to two statements, so it must not be the body of an if or loop without braces. Sums wrap
// modulo 2^32, as MD5 requires.
#define LMV_MD5_STEP(f, a, b, c, d, x, t, s) \
  (a) += f((b), (c), (d)) + (x) + (t);       \
  (a) = Rotl((a), (s)) + (b)

// Picks y's bit where x has a 1 and z's bit where x has a 0, without needing a complement: for
// x=1100, y=1010, z=0110 the result is 1010.
#define LMV_MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
// G's two terms have no bit in common, so they can be added: the half that
// does not need x (the step before's result) is then ready earlier, and the
// addition folds into the step's sum.
#define LMV_MD5_G(x, y, z) (((x) & (z)) + ((y) & ~(z)))
#define LMV_MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define LMV_MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))

} // namespace

void Md5Context::Init() {
  bitCount_ = 0;
  state_[0] = 0x67452301u;
  state_[1] = 0xefcdab89u;
  state_[2] = 0x98badcfeu;
  state_[3] = 0x10325476u;
  // HexDigest takes an empty hex_ as not formatted yet; without this a reused context would return
  // the text of its previous message.
  hex_[0] = '\0';
}

void Md5Context::Transform(const uint8_t* p) {
  // The block is unpacked once because each of the four rounds reads all sixteen words, in a
  // different order.
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) {
    x[i] = LoadLe(p + 4 * i);
  }
  uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];

  // The variables change roles from step to step instead of being moved: each step overwrites its
  // first argument, and the next step takes that result as its second. The steps therefore depend
  // on each other and cannot be reordered.
  LMV_MD5_STEP(LMV_MD5_F, a, b, c, d, x[0], 0xd76aa478, 7);
  LMV_MD5_STEP(LMV_MD5_F, d, a, b, c, x[1], 0xe8c7b756, 12);
  LMV_MD5_STEP(LMV_MD5_F, c, d, a, b, x[2], 0x242070db, 17);
  LMV_MD5_STEP(LMV_MD5_F, b, c, d, a, x[3], 0xc1bdceee, 22);
  LMV_MD5_STEP(LMV_MD5_F, a, b, c, d, x[4], 0xf57c0faf, 7);
  LMV_MD5_STEP(LMV_MD5_F, d, a, b, c, x[5], 0x4787c62a, 12);
  LMV_MD5_STEP(LMV_MD5_F, c, d, a, b, x[6], 0xa8304613, 17);
  LMV_MD5_STEP(LMV_MD5_F, b, c, d, a, x[7], 0xfd469501, 22);
  LMV_MD5_STEP(LMV_MD5_F, a, b, c, d, x[8], 0x698098d8, 7);
  LMV_MD5_STEP(LMV_MD5_F, d, a, b, c, x[9], 0x8b44f7af, 12);
  LMV_MD5_STEP(LMV_MD5_F, c, d, a, b, x[10], 0xffff5bb1, 17);
  LMV_MD5_STEP(LMV_MD5_F, b, c, d, a, x[11], 0x895cd7be, 22);
  LMV_MD5_STEP(LMV_MD5_F, a, b, c, d, x[12], 0x6b901122, 7);
  LMV_MD5_STEP(LMV_MD5_F, d, a, b, c, x[13], 0xfd987193, 12);
  LMV_MD5_STEP(LMV_MD5_F, c, d, a, b, x[14], 0xa679438e, 17);
  LMV_MD5_STEP(LMV_MD5_F, b, c, d, a, x[15], 0x49b40821, 22);

  // From here the word index advances by 5 modulo 16, starting at 1: 1, 6, 11, 0 and so on. The
  // third round starts at 5 and advances by 3, the fourth starts at 0 and advances by 7.
  LMV_MD5_STEP(LMV_MD5_G, a, b, c, d, x[1], 0xf61e2562, 5);
  LMV_MD5_STEP(LMV_MD5_G, d, a, b, c, x[6], 0xc040b340, 9);
  LMV_MD5_STEP(LMV_MD5_G, c, d, a, b, x[11], 0x265e5a51, 14);
  LMV_MD5_STEP(LMV_MD5_G, b, c, d, a, x[0], 0xe9b6c7aa, 20);
  LMV_MD5_STEP(LMV_MD5_G, a, b, c, d, x[5], 0xd62f105d, 5);
  LMV_MD5_STEP(LMV_MD5_G, d, a, b, c, x[10], 0x02441453, 9);
  LMV_MD5_STEP(LMV_MD5_G, c, d, a, b, x[15], 0xd8a1e681, 14);
  LMV_MD5_STEP(LMV_MD5_G, b, c, d, a, x[4], 0xe7d3fbc8, 20);
  LMV_MD5_STEP(LMV_MD5_G, a, b, c, d, x[9], 0x21e1cde6, 5);
  LMV_MD5_STEP(LMV_MD5_G, d, a, b, c, x[14], 0xc33707d6, 9);
  LMV_MD5_STEP(LMV_MD5_G, c, d, a, b, x[3], 0xf4d50d87, 14);
  LMV_MD5_STEP(LMV_MD5_G, b, c, d, a, x[8], 0x455a14ed, 20);
  LMV_MD5_STEP(LMV_MD5_G, a, b, c, d, x[13], 0xa9e3e905, 5);
  LMV_MD5_STEP(LMV_MD5_G, d, a, b, c, x[2], 0xfcefa3f8, 9);
  LMV_MD5_STEP(LMV_MD5_G, c, d, a, b, x[7], 0x676f02d9, 14);
  LMV_MD5_STEP(LMV_MD5_G, b, c, d, a, x[12], 0x8d2a4c8a, 20);

  LMV_MD5_STEP(LMV_MD5_H, a, b, c, d, x[5], 0xfffa3942, 4);
  LMV_MD5_STEP(LMV_MD5_H, d, a, b, c, x[8], 0x8771f681, 11);
  LMV_MD5_STEP(LMV_MD5_H, c, d, a, b, x[11], 0x6d9d6122, 16);
  LMV_MD5_STEP(LMV_MD5_H, b, c, d, a, x[14], 0xfde5380c, 23);
  LMV_MD5_STEP(LMV_MD5_H, a, b, c, d, x[1], 0xa4beea44, 4);
  LMV_MD5_STEP(LMV_MD5_H, d, a, b, c, x[4], 0x4bdecfa9, 11);
  LMV_MD5_STEP(LMV_MD5_H, c, d, a, b, x[7], 0xf6bb4b60, 16);
  LMV_MD5_STEP(LMV_MD5_H, b, c, d, a, x[10], 0xbebfbc70, 23);
  LMV_MD5_STEP(LMV_MD5_H, a, b, c, d, x[13], 0x289b7ec6, 4);
  LMV_MD5_STEP(LMV_MD5_H, d, a, b, c, x[0], 0xeaa127fa, 11);
  LMV_MD5_STEP(LMV_MD5_H, c, d, a, b, x[3], 0xd4ef3085, 16);
  LMV_MD5_STEP(LMV_MD5_H, b, c, d, a, x[6], 0x04881d05, 23);
  LMV_MD5_STEP(LMV_MD5_H, a, b, c, d, x[9], 0xd9d4d039, 4);
  LMV_MD5_STEP(LMV_MD5_H, d, a, b, c, x[12], 0xe6db99e5, 11);
  LMV_MD5_STEP(LMV_MD5_H, c, d, a, b, x[15], 0x1fa27cf8, 16);
  LMV_MD5_STEP(LMV_MD5_H, b, c, d, a, x[2], 0xc4ac5665, 23);

  LMV_MD5_STEP(LMV_MD5_I, a, b, c, d, x[0], 0xf4292244, 6);
  LMV_MD5_STEP(LMV_MD5_I, d, a, b, c, x[7], 0x432aff97, 10);
  LMV_MD5_STEP(LMV_MD5_I, c, d, a, b, x[14], 0xab9423a7, 15);
  LMV_MD5_STEP(LMV_MD5_I, b, c, d, a, x[5], 0xfc93a039, 21);
  LMV_MD5_STEP(LMV_MD5_I, a, b, c, d, x[12], 0x655b59c3, 6);
  LMV_MD5_STEP(LMV_MD5_I, d, a, b, c, x[3], 0x8f0ccc92, 10);
  LMV_MD5_STEP(LMV_MD5_I, c, d, a, b, x[10], 0xffeff47d, 15);
  LMV_MD5_STEP(LMV_MD5_I, b, c, d, a, x[1], 0x85845dd1, 21);
  LMV_MD5_STEP(LMV_MD5_I, a, b, c, d, x[8], 0x6fa87e4f, 6);
  LMV_MD5_STEP(LMV_MD5_I, d, a, b, c, x[15], 0xfe2ce6e0, 10);
  LMV_MD5_STEP(LMV_MD5_I, c, d, a, b, x[6], 0xa3014314, 15);
  LMV_MD5_STEP(LMV_MD5_I, b, c, d, a, x[13], 0x4e0811a1, 21);
  LMV_MD5_STEP(LMV_MD5_I, a, b, c, d, x[4], 0xf7537e82, 6);
  LMV_MD5_STEP(LMV_MD5_I, d, a, b, c, x[11], 0xbd3af235, 10);
  LMV_MD5_STEP(LMV_MD5_I, c, d, a, b, x[2], 0x2ad7d2bb, 15);
  LMV_MD5_STEP(LMV_MD5_I, b, c, d, a, x[9], 0xeb86d391, 21);

  // The block's result is added to the state it started from, which chains the blocks; the
  // addition wraps.
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
}

void Md5Context::Update(const void* data, int32_t length) {
  if (length <= 0) {
    return;
  }
  const auto* bytes = static_cast<const uint8_t*>(data);
  std::size_t remaining = static_cast<std::size_t>(length);
  // Bytes waiting in block_, taken from the count before this call's bytes are added: after 70
  // bytes the count is 560 bits, 560 >> 3 is 70, and 70 & 63 is 6.
  std::size_t used = static_cast<std::size_t>((bitCount_ >> 3) & 63u);
  bitCount_ += static_cast<uint64_t>(remaining) << 3;

  if (used != 0) {
    const std::size_t room = 64 - used;
    if (remaining < room) {
      std::memcpy(block_ + used, bytes, remaining);
      return;
    }
    // Input that exactly fills the block comes here too, so a full block is transformed at once
    // and the fill level stays below 64.
    std::memcpy(block_ + used, bytes, room);
    Transform(block_);
    bytes += room;
    remaining -= room;
  }
  while (remaining >= 64) {
    Transform(bytes);
    bytes += 64;
    remaining -= 64;
  }
  // block_ holds nothing pending here, so the 0 to 63 bytes left over go to its start.
  std::memcpy(block_, bytes, remaining);
}

void Md5Context::Final() {
  uint8_t length[8];
  // Taken before the padding, because the Update calls below raise bitCount_ and the trailer must
  // state the length of the message alone.
  const uint64_t bits = bitCount_;
  for (int i = 0; i < 8; ++i) {
    length[i] = static_cast<uint8_t>(bits >> (8 * i));
  }
  static const uint8_t kPadding[64] = {0x80};
  const std::size_t used = static_cast<std::size_t>((bits >> 3) & 63u);
  // Pads to 56 bytes within a block, leaving 8 for the length, and always adds at least the 0x80
  // byte. With 3 bytes used it adds 53, and 3 + 53 + 8 = 64; with 60 used the length no longer
  // fits, so it adds 60 and the trailer ends at 128.
  const std::size_t padLength = used < 56 ? 56 - used : 120 - used;
  Update(kPadding, static_cast<int32_t>(padLength));
  Update(length, 8);
  for (int i = 0; i < 4; ++i) {
    StoreLe(digest_ + 4 * i, state_[i]);
  }
}

// Formats once and keeps the text, so it must not be called before Final. The pointer refers to
// this object's own buffer.
const char* Md5Context::HexDigest() {
  if (hex_[0] == '\0') {
    const uint8_t* d = digest_;
    std::snprintf(hex_, sizeof hex_, "%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x", d[0],
                  d[1], d[2], d[3], d[4], d[5], d[6], d[7], d[8], d[9], d[10], d[11], d[12], d[13], d[14], d[15]);
  }
  return hex_;
}

} // namespace ostrellib::core
