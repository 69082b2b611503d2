/*
 * Checks the MD5 class directly against known digests, then the checksum command against the
 * system's md5sum on files of random bytes. The command resolves its path below LMV_DEVICE_ROOT,
 * so that variable has to be set before the first call; it is removed at the end so that it does
 * not reach later tests.
 */
#include "agent/AgentCommands.h"
#include "agent/AgentMd5.h"
#include "platform/wince/TextConversion.h"
#include "platform/wince/tests/ProcessRunner.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

namespace {

std::string Hex(const std::array<uint8_t, 16>& digest) {
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (const uint8_t b : digest) {
    text += kHex[b >> 4];
    text += kHex[b & 15];
  }
  return text;
}

std::string Md5(const std::string& data, size_t piece) {
  agent::AgentMd5 md5;
  // Empty data skips the loop, so Finish runs without an Update. The last piece may be shorter: 80
  // bytes in pieces of 64 give 64 and 16.
  for (size_t i = 0; i < data.size(); i += piece) {
    md5.Update(reinterpret_cast<const uint8_t*>(data.data()) + i, std::min(piece, data.size() - i));
  }
  return Hex(md5.Finish());
}

TEST(AgentMd5, MatchesTheRfc1321Suite) {
  const std::pair<std::string, std::string> suite[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& [message, digest] : suite) {
    // MD5 works on 64-byte blocks, so these sizes leave blocks partly filled, fill them exactly or
    // pass a message whole.
    for (const size_t piece : {size_t{1}, size_t{7}, size_t{64}, size_t{1000}}) {
      EXPECT_EQ(Md5(message, piece), digest) << message << " in pieces of " << piece;
    }
  }
}

TEST(AgentMd5, ChecksumCommandAgreesWithMd5sum) {
  lmv::testing::TempFolder root;
  ::setenv("LMV_DEVICE_ROOT", root.Path().c_str(), 1);
  std::mt19937 random(7);
  // Sizes around the padding boundary and the 10240-byte read blocks.
  for (const size_t size : {size_t{0}, size_t{55}, size_t{56}, size_t{64}, size_t{10240}, size_t{10241}, size_t{70001}}) {
    // With 55 bytes the padding byte and the 8-byte length still fill one block of 64; with 56 a
    // second block is needed.
    std::string data(size, '\0');
    for (char& c : data) c = static_cast<char>(random());
    const std::string name = "file" + std::to_string(size) + ".bin";
    const std::string path = root.Write(name, data);
    agent::AgentString result;
    ASSERT_TRUE(agent::GetMD5FileChecksum(
        {agent::AgentString(u"GetMD5FileChecksum"), agent::AgentString(std::u16string_view(u"\\" + platform::wince::Utf8ToUtf16(name)))},
        result));
    const auto md5sum = platform::wince::testing::RunProcess("/usr/bin/md5sum", {path}, {});
    ASSERT_TRUE(md5sum.started);
    // md5sum prints the 32 hex digits first and the file name after them.
    EXPECT_EQ(platform::wince::Utf16ToUtf8(result.View()), md5sum.standardOutput.substr(0, 32)) << size;
  }
  agent::AgentString result;
  EXPECT_FALSE(agent::GetMD5FileChecksum({agent::AgentString(u"x"), agent::AgentString(u"\\missing")}, result));
  // A lone backslash is the device root itself, a folder, which has no checksum.
  EXPECT_FALSE(agent::GetMD5FileChecksum({agent::AgentString(u"x"), agent::AgentString(u"\\")}, result));
  ::unsetenv("LMV_DEVICE_ROOT");
}

} // namespace
