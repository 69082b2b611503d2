// Memory limits and measures for the tests of what the image layer does when
// memory is short: an address-space limit that makes allocations fail (run it
// in a child process, such as a death test's), and the growth of the
// process's peak resident memory over a piece of work.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>

// The address-space limit that makes allocations fail would also starve the
// sanitizers' shadow memory: the cases that set it run in the plain builds
// only.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LMV_SHADOW_MEMORY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define LMV_SHADOW_MEMORY 1
#endif
#endif

namespace ostrellib::graphic::testing {

// The address space the process uses now, in bytes.
inline uint64_t AddressSpaceInUse() {
  std::ifstream statm("/proc/self/statm");
  uint64_t pages = 0;
  statm >> pages;
  return pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

// Limits the process's address space to `bytes` from here on.
inline void LimitAddressSpace(uint64_t bytes) {
  rlimit limit{};
  getrlimit(RLIMIT_AS, &limit);
  limit.rlim_cur = bytes;
  setrlimit(RLIMIT_AS, &limit);
}

// The peak resident memory of the process from construction on: the kernel's
// peak is reset to the memory resident now, so that earlier work does not
// hide what comes after.
class PeakMemoryGrowth {
public:
  PeakMemoryGrowth() {
    std::ofstream clear("/proc/self/clear_refs");
    reset_ = static_cast<bool>(clear << "5" << std::flush);
    start_ = PeakBytes();
  }

  // Whether the peak could be reset (else Bytes() counts from an older peak).
  bool Reset() const { return reset_; }
  // How far the peak has grown beyond the memory resident at construction.
  uint64_t Bytes() const { return PeakBytes() - start_; }

private:
  static uint64_t StatusBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string name;
    for (uint64_t kilobytes = 0; status >> name;) {
      if (name == field + ":" && status >> kilobytes) {
        return kilobytes * 1024;
      }
    }
    return 0;
  }
  static uint64_t PeakBytes() { return StatusBytes("VmHWM"); }

  bool reset_ = false;
  uint64_t start_ = 0;
};

} // namespace ostrellib::graphic::testing
