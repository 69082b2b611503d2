// The calling thread's CPU time, for benchmarks that time rounds or frames
// themselves: on a machine shared with other work, the time the thread
// waited for its core stays out of the figure, as Google Benchmark's own
// CPU column leaves it out.
#pragma once

#include <time.h>

namespace lmv::bench {

inline double ThreadCpuMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1e3 + double(now.tv_nsec) * 1e-6;
}

}  // namespace lmv::bench
