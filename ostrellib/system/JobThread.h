// A library thread of the thread manager's pool that runs one job at a time.
#pragma once

#include <atomic>
#include <cstdint>

#include "ostrellib/core/IJob.h"
#include "ostrellib/system/Athr.h"

namespace ostrellib::system {

class JobThread : public Athr {
public:
  static constexpr uint32_t kInitialised = 0x80000000u;
  static constexpr uint32_t kStartPosted = 0x80000080u;
  static constexpr uint32_t kRunning = 0x81u;

  bool InitInstance() override;

  // 0 after construction and after a job; the thread is idle while the
  // low byte is 0.
  uint32_t JobState() const { return jobState_.load(std::memory_order_acquire); }
  void SetJobState(uint32_t state) { jobState_.store(state, std::memory_order_release); }
  bool IsIdle() const { return (JobState() & 0xFFu) == 0; }
  core::IJob* CurrentJob() const { return currentJob_.load(std::memory_order_acquire); }
  void SetCurrentJob(core::IJob* job) { currentJob_.store(job, std::memory_order_release); }

private:
  std::atomic<uint32_t> jobState_{0};
  std::atomic<core::IJob*> currentJob_{nullptr};
};

} // namespace ostrellib::system
