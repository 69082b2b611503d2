/*
 * Checks the errno mapping, including the fallback code 1 for an errno without an entry, and that
 * threads do not share their last error.
 */
#include "platform/system/ErrorCodes.h"

#include <cerrno>
#include <thread>

#include <gtest/gtest.h>

namespace {

TEST(ErrorCodes, MapsErrnoToWindowsCodes) {
  const struct {
    int err;
    uint32_t code;
  } cases[] = {
      {ENOENT, 2}, {ENOTDIR, 3}, {EACCES, 5}, {EPERM, 5},  {ETXTBSY, 32},
      {EEXIST, 183}, {ENOSPC, 112}, {ENOTEMPTY, 145}, {12345, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::ErrorFromErrno(c.err), c.code) << "errno " << c.err;
  }
}

TEST(ErrorCodes, LastErrorIsPerThread) {
  platform::SetLastErrorFromErrno(ENOENT);
  std::thread other([] {
    // A new thread starts at 0, and its 5 must not replace the 2 set outside.
    EXPECT_EQ(platform::GetLastError(), 0u);
    platform::SetLastError(5);
  });
  other.join();
  EXPECT_EQ(platform::GetLastError(), 2u);
}

} // namespace
