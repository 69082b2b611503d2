/*
 * Checks Md5Context against known digests and against itself, with the same text fed whole and in
 * pieces. Md5Of runs Init, Update, Final and HexDigest on a fresh context; the last test takes one
 * context through two rounds by hand.
 */
#include "ostrellib/core/Md5.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A chunk of 0 feeds the whole text in one Update. Otherwise the last piece is cut to what is
// left: 80 bytes in sevens make eleven full pieces and one of 3. The returned string is a copy, so
// it outlives the context.
std::string Md5Of(const std::string& text, std::size_t chunk = 0) {
  ostrellib::core::Md5Context context;
  context.Init();
  if (chunk == 0) {
    context.Update(text.data(), static_cast<int32_t>(text.size()));
  } else {
    for (std::size_t at = 0; at < text.size(); at += chunk) {
      const std::size_t n = std::min(chunk, text.size() - at);
      context.Update(text.data() + at, static_cast<int32_t>(n));
    }
  }
  context.Final();
  return context.HexDigest();
}

struct Rfc1321Case {
  const char* input;
  const char* digest;
};

// The test suite of RFC 1321, appendix A.5.
const Rfc1321Case kSuite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(Md5, Rfc1321Suite) {
  for (const Rfc1321Case& c : kSuite) {
    EXPECT_EQ(Md5Of(c.input), c.digest) << c.input;
    EXPECT_EQ(Md5Of(c.input, 7), c.digest) << c.input << " fed in pieces";
  }
}

TEST(Md5, BlockBoundaries) {
  // Lengths around the 56-byte padding limit and the 64-byte block.
  EXPECT_EQ(Md5Of(std::string(55, 'x')), Md5Of(std::string(55, 'x'), 1));
  // Padding takes at least 9 bytes, a marker and the 8-byte length: 55 bytes still fit one block,
  // 56 need a second.
  EXPECT_EQ(Md5Of(std::string(56, 'x'), 3), Md5Of(std::string(56, 'x')));
  // The second Update brings the single byte that completes the block.
  EXPECT_EQ(Md5Of(std::string(64, 'x'), 63), Md5Of(std::string(64, 'x')));
  EXPECT_EQ(Md5Of(std::string(1000, 'a')), "cabe45dcc9ae5b66ba86600cca6b8ba8");
}

TEST(Md5, HexDigestIsStableAndReinitClears) {
  ostrellib::core::Md5Context context;
  context.Init();
  context.Update("abc", 3);
  context.Final();
  const char* first = context.HexDigest();
  EXPECT_STREQ(context.HexDigest(), first);
  // Init must drop the state left by "abc", so the digest expected below is that of the empty
  // text.
  context.Init();
  context.Final();
  EXPECT_STREQ(context.HexDigest(), "d41d8cd98f00b204e9800998ecf8427e");
}

} // namespace
