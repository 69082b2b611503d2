// The platform file layer's write fault for one stretch of a test: once
// `bytes` more bytes have been written, every write fails with "disk full"
// (112), until Off() or the end of the scope, whichever comes first, so that
// a failed assertion never leaves the fault on for the tests after it.
//
//   lmv::testing::ScopedWriteFault diskFull(4000);
//   EXPECT_FALSE(file.Write(...));
//   diskFull.Off();
//
// The fault is process-wide (every thread's writes count): one at a time.
#pragma once

#include <cstdint>

namespace lmv::testing {

class ScopedWriteFault {
public:
  explicit ScopedWriteFault(int64_t bytes);
  ~ScopedWriteFault();
  ScopedWriteFault(const ScopedWriteFault&) = delete;
  ScopedWriteFault& operator=(const ScopedWriteFault&) = delete;

  // Writes succeed again from here on.
  void Off();
};

} // namespace lmv::testing
