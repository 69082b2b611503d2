/*
 * Drives the stepwise MD5 job over temporary files and checks its digest, error code, byte count
 * and progress reports. Reference digests come from the md5sum command, run through a pipe, so
 * that tool must be installed. Each job is stepped on the calling thread until Step returns false,
 * and its results are read only after that.
 */
#include "ostrellib/core/AsyncMd5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/system/ErrorCodes.h"
#include "platform/system/Tick.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using ostrellib::core::AsyncMd5;
using ostrellib::core::Event;
using ostrellib::core::ListenerBase;
using ostrellib::core::ProgressMonitorEvent;

// The shared temporary folder, with files of random bytes written into it.
class TempFolder : public lmv::testing::TempFolder {
public:
  // The seed depends on the size alone, so a given size yields the same bytes in every run and a
  // failure can be repeated. Size 1 seeds with 18.
  std::string WriteRandom(const std::string& name, std::size_t size) const {
    std::mt19937 random(static_cast<unsigned>(size) + 17u);
    std::string data(size, '\0');
    for (char& c : data) c = static_cast<char>(random());
    return Write(name, data);
  }
};

// Keeps the first 32 characters of the output, which are the hex digest. A pipe that fails or
// stays silent gives an empty string, which matches no digest. The path is put in single quotes,
// so it must not contain one.
std::string Md5sumOf(const std::string& path) {
  std::string command = "md5sum '" + path + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "";
  char line[128] = {};
  std::string result = fgets(line, sizeof line, pipe) ? std::string(line, 32) : "";
  pclose(pipe);
  return result;
}

struct ProgressLog : ListenerBase {
  void OnProgress(ProgressMonitorEvent* event) { reports.push_back(event->bytesDone); }
  std::vector<uint64_t> reports;
};

// The count includes the last call, the one that returns false, so a job that ends at once counts
// as 1.
int RunToEnd(AsyncMd5& job) {
  int steps = 1;
  while (job.Step()) ++steps;
  return steps;
}

TEST(AsyncMd5, MatchesMd5sumOnRandomFiles) {
  TempFolder folder;
  // The sizes sit on both sides of the read limit: 65,535 bytes take 2 steps, 65,536 take 3 and
  // 10,000,000 take 154.
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{65535}, std::size_t{65536}, std::size_t{10000000}}) {
    const std::string path = folder.WriteRandom("f" + std::to_string(size), size);
    AsyncMd5 job(nullptr, path.c_str());
    const int steps = RunToEnd(job);
    EXPECT_EQ(job.Error(), 0u);
    EXPECT_EQ(job.HexDigest(), Md5sumOf(path)) << size;
    EXPECT_EQ(job.BytesDone(), size);
    // One read of at most 65,535 bytes per step, plus the empty read at the end.
    EXPECT_EQ(steps, static_cast<int>((size + 65534) / 65535) + 1) << size;
  }
}

TEST(AsyncMd5, EmptyFileReportsNoProgressAndTheFirstReadDoes) {
  TempFolder folder;
  ProgressLog log;
  AsyncMd5 empty(nullptr, folder.WriteRandom("empty", 0).c_str());
  empty.Progress().AddListener(&log, &ProgressLog::OnProgress);
  RunToEnd(empty);
  EXPECT_STREQ(empty.HexDigest(), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_TRUE(log.reports.empty());

  AsyncMd5 one(nullptr, folder.WriteRandom("one", 1).c_str());
  one.Progress().AddListener(&log, &ProgressLog::OnProgress);
  RunToEnd(one);
  // The first read reaches the threshold of 1 byte; a report is posted when
  // the tick count, as a signed value, is positive.
  if (static_cast<int32_t>(platform::GetTickCount()) > 0) {
    // Both jobs report to the same log, so a single entry also shows that the empty file added
    // none.
    EXPECT_EQ(log.reports, std::vector<uint64_t>{1});
  }
}

TEST(AsyncMd5, MissingFileEndsWithFileNotFound) {
  TempFolder folder;
  AsyncMd5 job(nullptr, folder.File("absent.bin").c_str());
  EXPECT_FALSE(job.Step());
  EXPECT_EQ(job.Error(), 2u);
}

TEST(AsyncMd5, EmptyPathFailsWithPathNotFound) {
  platform::SetLastError(0);  // no earlier failure may stand in for this one
  // The cast gives both elements the type const char*; a bare nullptr would leave the list without
  // a common type to deduce.
  for (const char* path : {"", static_cast<const char*>(nullptr)}) {
    AsyncMd5 job(nullptr, path);
    EXPECT_FALSE(job.Step());
    EXPECT_EQ(job.Error(), 3u);
    EXPECT_EQ(job.BytesDone(), 0u);
  }
}

// Step returns false for a cancelled job as it does for a failed one; IsCancelled and an error of
// 0 tell the two apart.
TEST(AsyncMd5, CancelBeforeTheFirstStep) {
  TempFolder folder;
  AsyncMd5 job(nullptr, folder.WriteRandom("c", 100).c_str());
  EXPECT_TRUE(job.Cancel());
  EXPECT_FALSE(job.Step());
  EXPECT_TRUE(job.IsCancelled());
  EXPECT_EQ(job.Error(), 0u);
  EXPECT_EQ(job.BytesDone(), 0u);
  EXPECT_EQ(job.GetJobType(), 0x400u);
}

} // namespace
