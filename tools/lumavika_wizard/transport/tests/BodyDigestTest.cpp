// The MD5 that a transfer computes from the bytes as it writes them: the
// same digest as the checksum job reading the file afterwards, for sizes
// around the job's and the transfer's block edges; and none for a body that
// did not arrive whole.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "ostrellib/core/AsyncMd5.h"
#include "ostrellib/core/Md5.h"
#include "ostrellib/network/http/HttpStatus.h"
#include "tools/lumavika_wizard/transport/tests/TransferFixture.h"

#include <curl/curl.h>

namespace {

using namespace std::chrono_literals;
using ostrellib::network::http::BodyDigest;
using ostrellib::network::http::kHttpStatusFailed;
namespace fs = std::filesystem;

// Bytes that differ from block to block (a repeated pattern could hide a
// block fed twice or skipped).
std::string Body(size_t size) {
  std::string body(size, '\0');
  uint32_t x = 2463534242u;
  for (char& c : body) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return body;
}

std::string Hex(const uint8_t* digest) {
  std::string hex;
  char pair[3];
  for (int i = 0; i < 16; ++i) {
    std::snprintf(pair, sizeof(pair), "%02x", digest[i]);
    hex += pair;
  }
  return hex;
}

// What the checksum job computes from the file, as the updater runs it.
std::string JobDigest(const std::string& path) {
  ostrellib::core::AsyncMd5 job(nullptr, path.c_str());
  while (job.Step()) {
  }
  EXPECT_EQ(job.Error(), 0u) << path;
  return job.HexDigest();
}

class BodyDigestTest : public TransferFixture {};

TEST_F(BodyDigestTest, TheTransfersDigestIsTheChecksumJobsOfTheFile) {
  const size_t sizes[] = {0, 1, 65535, 65536, 65537, 25u << 20};
  for (size_t size : sizes) {
    SCOPED_TRACE(size);
    const std::string body = Body(size);
    const std::string path = "/digest/" + std::to_string(size);
    server.Serve(path, {.body = body});
    const std::string target = Target("digest.bin");
    const uint64_t id = Add(server.Url(path), target);
    ASSERT_EQ(record->WaitForEnd(id, 20000ms), 200);
    ASSERT_TRUE(census.WaitForNone(5000ms));
    const std::optional<BodyDigest> digest = record->Digest(id);
    ASSERT_TRUE(digest.has_value());
    EXPECT_EQ(digest->bytes, size);
    if (size == 0) {
      // An empty body leaves no file; the updater makes it empty, as it arrived.
      EXPECT_FALSE(fs::exists(target));
      std::ofstream(target, std::ios::binary).close();
    }
    ostrellib::core::Md5Context expected;
    expected.Update(body.data(), static_cast<int32_t>(body.size()));
    expected.Final();
    EXPECT_EQ(Hex(digest->md5), JobDigest(target));
    EXPECT_EQ(Hex(digest->md5), expected.HexDigest());
    fs::remove(target);
  }
}

TEST_F(BodyDigestTest, ABodyCutShortCarriesNoDigestAndLeavesNoFile) {
  const size_t kSize = 2u << 20;
  const std::string body = Body(kSize);
  const size_t cuts[] = {0, 1, 65535, 65536, 1u << 20, kSize - 1};
  for (size_t cut : cuts) {
    SCOPED_TRACE(cut);
    const std::string path = "/cut/" + std::to_string(cut);
    server.Serve(path, {.body = body, .sendOnly = cut});
    const std::string target = Target("cut.bin");
    const uint64_t id = Add(server.Url(path), target);
    EXPECT_EQ(record->WaitForEnd(id, 20000ms), kHttpStatusFailed + CURLE_PARTIAL_FILE);
    ASSERT_TRUE(census.WaitForNone(5000ms));
    EXPECT_FALSE(record->Digest(id).has_value());
    EXPECT_FALSE(fs::exists(target));
  }
}

TEST_F(BodyDigestTest, ACancelledTransferCarriesNoDigest) {
  const std::string target = Target("stalled.bin");
  const uint64_t id = Add(server.Url("/stall"), target);
  ASSERT_TRUE(record->WaitForProgress(id));
  manager->RemoveTask(id);
  EXPECT_EQ(record->WaitForEnd(id), ostrellib::network::http::kHttpStatusCancelled);
  ASSERT_TRUE(census.WaitForNone(5000ms));
  EXPECT_FALSE(record->Digest(id).has_value());
}

} // namespace
